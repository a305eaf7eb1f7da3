// GET FILE, SAVE FILE and SAVE ARCHIVE: file handle advice, get and save lines.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// First line of GET FILE: reads the file name into TOKEN and leaves PENDING
// "GetFile"; nothing is written until the command is closed. A reserved
// word in place of the name is reported.
Flow StartGetFile(ConversionState& s);
// Closing of GET FILE: the name read (if any) becomes HANDLE_NAME; the file
// handle advice and "get file=" with HANDLE_NAME are written.
void FinishGetFile(ConversionState& s);

// First line of SAVE FILE and SAVE ARCHIVE: empties SAVE_NAME,
// SAVE_COMPRESSED and TEXT_ACC, sets PENDING "SaveFile" and PHASE 1, and
// scans the line. Continuation lines go on with the scan where PHASE stands:
// COMPRESSED, the file name, then the file label up to the next "/".
Flow StartSaveFile(ConversionState& s);
Flow ContinueSaveFile(ConversionState& s);
// Closing of SAVE FILE: the file label, the name-conflict warning, the file
// handle advice and the save command with the saved KEEP VARS, DELETE VARS
// and REORDER VARS lists attached (their flags cleared, their files deleted).
void FinishSaveFile(ConversionState& s);

// The two advice lines that ask for a file handle: a comment and a file
// handle line naming HANDLE_NAME and INPUT_MEDIUM.
void WriteFileHandleAdvice(ConversionState& s);
