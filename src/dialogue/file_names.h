// The file name checker of the dialogue: typed names checked in the DOS manner, listings, open errors.
#pragma once

#include "core/conversion_state.h"

// Shows the hint line that the file prompts complete.
void ShowDirectoryHint(ConversionState& s);

// Checks NAME_WORK, the entry as typed (dialogue group). Sets FILE_STATUS to
// "OK" or to the message of the first rule broken. On "OK" NAME_WORK holds
// the normalised name (trimmed, capitals) and NAME_PART its last component;
// after a message NAME_WORK is the entry trimmed. Sets NAME_LAST_CHECKED
// when the last component was reached.
void CheckFileName(ConversionState& s);

// Checks the one component in NAME_PART and turns its small letters into
// capitals (up to a blank or control character); wildcards are refused
// unless `wildcards_allowed`. Sets FILE_STATUS.
void CheckNamePart(ConversionState& s, bool wildcards_allowed);

// Run right after CheckFileName: an entry whose last component is empty, "."
// or ".." names a directory and becomes a listing request (FILE_STATUS
// "WILDCARD", "*.*" or "\*.*" appended to NAME_WORK). An entry whose check
// stopped before its last component keeps the check's message.
void MapListingEntry(ConversionState& s);

// When NAME_PART holds "*" or "?": FILE_STATUS "WILDCARD" and the entries
// matching NAME_WORK are shown, or "No files " and the pattern when none
// can be listed. Otherwise nothing happens.
void ListDirectory(ConversionState& s);

// Turns the failed open with DOS error number `error_number` into the
// message in FILE_STATUS.
void ReportOpenError(ConversionState& s, int error_number);
