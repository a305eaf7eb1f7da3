// The files the finish step writes into file handle lines: from --handle and the CSV of --handles, checked.
#pragma once

#include <map>
#include <string>
#include <string_view>

// The file of each handle, by the handle's name in capitals.
using HandleFiles = std::map<std::string, std::string>;

// Whether `c` may stand in a name: a handle's or a variable's (letters,
// digits and _ . @ # $).
bool IsHandleByte(char c);

// `name` as HandleFiles are keyed: its letters in capitals.
std::string HandleKey(std::string_view name);

// "" when `name` can be a handle's name (letters, digits and _ . @ # $) and
// `file` a file's name in a file handle line (not empty, no control
// character, short enough for a card); otherwise why not.
std::string HandleRefusal(std::string_view name, std::string_view file);

// Adds `name` with `file` to `files`: "" or why not (a refusal, or the
// handle named already with another file).
std::string AddHandle(std::string_view name, std::string_view file, HandleFiles& files);

// Adds the rows of `text`, the CSV read from `path`: lines "handle,file"
// ended by LF or CR LF, fields quoted where they must be (a quote in a
// quoted field doubled), blank lines passed over, a first line that reads
// "handle,file" taken for the header. "" or the first fault, as
// "PATH:LINE: what".
std::string AddHandleRows(std::string_view text, const std::string& path, HandleFiles& files);

// Reads the CSV at `path` (at most 16 MiB) into `files`: "" or the fault.
std::string ReadHandleFiles(const std::string& path, HandleFiles& files);
