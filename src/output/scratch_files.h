// The scratch files: lists parked in file 3 until a later command takes them up.
#pragma once

#include <cstddef>
#include <string>

#include "core/conversion_state.h"

// The file's name: its base name, a full stop and the extension made of
// backtick, tilde and apostrophe ("KEEPVARS.`~'").
std::string ScratchFileName(ScratchName name);
// The file's path in the scratch directory of the run.
const std::string& ScratchPath(ConversionState& s, ScratchName name);

// Creates (or empties) the file as file 3, open for writing; the file open
// before is closed. A failure ends the run (FatalError).
void CreateScratchFile(ConversionState& s, ScratchName name);
// Reads the file back line by line into file 2 (each line through OUT_LINE
// and WriteOutLine), then closes and deletes it.
void CopyScratchFileToOutput(ConversionState& s, ScratchName name);
// Opens the file for reading as file 3 (the file open before is closed) and
// removes its name at once: the open file stays readable, and a list that
// its consumer never reads to the end leaves nothing behind. A failure ends
// the run (FatalError).
void TakeUpScratchFile(ConversionState& s, ScratchName name);
// Copies what is left of file 3, open for reading, into file 2 line by line
// (each through OUT_LINE and WriteOutLine), then closes it.
void CopyOpenScratchFile(ConversionState& s);
// Deletes the file; a file that is not there is no failure.
void DeleteScratchFile(ConversionState& s, ScratchName name);
