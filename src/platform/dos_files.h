// DOS file names over the host file system: finding, opening and listing the files a checked name means.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_files.h"

// The error numbers of a failed open, as the dialogue reports them.
enum DosError : int {
  kDosFileNotFound = 53,
  kDosNotAFile = 54,  // a named pipe or a socket, which takes no output
  kDosOtherFailure = 57,
  kDosDiskFull = 61,
  kDosBadFileName = 64,
  kDosPermissionDenied = 70,
  kDosIsDirectory = 75,
  kDosPathNotFound = 76,
};

// A DOS name is an optional drive letter and colon (every drive is the host
// file system), then components separated by "\". A name that begins with
// "\" starts at the host root, any other is relative to `current_dir` (the
// process's current directory when empty). "." and ".." keep their meaning.
// Each component is looked up exactly first, then without regard to letter
// case, taking the first of several matches in byte order.
//
// The routines below return 0 or a DOS error number; after a failure errno
// holds the host's reason.

// The host path of `name`. Every directory on the way must exist; the last
// component must exist too unless `for_create`, when a new one keeps the
// spelling given.
int FindDosFile(const std::string& current_dir, std::string_view name, bool for_create, std::string& host_path);

// Opens an existing file for reading (a directory is refused with 75).
int OpenDosFileForReading(const std::string& current_dir, std::string_view name, LineReader& reader);

// The existence test of an output name, which never waits: 0 when `name`
// finds a file that creating it would overwrite, or a symbolic link to
// nothing (creating it makes the file linked to); 54 for a named pipe or a
// socket; 75 for a directory; otherwise the error number of opening it for
// reading (53 when there is nothing of that name).
int TestDosFileExists(const std::string& current_dir, std::string_view name);

// Creates the file, or empties it if it exists, and opens it for writing.
int CreateDosFile(const std::string& current_dir, std::string_view name, LineWriter& writer);

// True when both names find existing files and these are one file (the same
// device and inode: another path, a link).
bool IsSameDosFile(const std::string& current_dir, std::string_view a, std::string_view b);

// The rows of a listing of the entries that match the last component of
// `pattern` ("*" any run of characters, "?" any one, letter case ignored;
// "*.*" also matches names without a period): the names in columns,
// directories marked, then the free bytes. False when the directory cannot
// be read or nothing matches.
bool ListDosDirectory(const std::string& current_dir, std::string_view pattern, std::vector<std::string>& rows);

// True when `name` matches the wildcard `pattern` as a listing matches it.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// The DOS error number for a host errno value.
int DosErrorNumber(int host_errno);
