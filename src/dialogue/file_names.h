// The file name checker of the dialogue: typed names checked in the DOS manner, listings, open errors.
#pragma once

#include <string>

#include "core/conversion_state.h"

// Shows the hint line that the file prompts complete.
void ShowDirectoryHint(ConversionState& s);

// Checks NAME_WORK, the entry as typed. Sets FILE_STATUS to Ok or to the
// refusal of the first rule broken. On Ok NAME_WORK holds the normalised
// name (trimmed, capitals) and NAME_PART its last component; after a
// refusal NAME_WORK is the entry trimmed. Sets NAME_LAST_CHECKED when the
// last component was reached.
void CheckFileName(DialogueFields& d);

// Checks the one component in NAME_PART and turns its small letters into
// capitals (up to a blank or control character); wildcards are refused
// unless `wildcards_allowed`. Sets FILE_STATUS.
void CheckNamePart(DialogueFields& d, bool wildcards_allowed);

// Run right after CheckFileName: an entry whose last component is empty, "."
// or ".." names a directory and becomes a listing request (FILE_STATUS
// Wildcard, "*.*" or "\*.*" appended to NAME_WORK). An entry whose check
// stopped before its last component keeps the check's refusal.
void MapListingEntry(DialogueFields& d);

// When NAME_PART holds "*" or "?": FILE_STATUS Wildcard and the entries
// matching NAME_WORK are shown, or "No files " and the pattern when none
// can be listed. Otherwise nothing happens.
void ListDirectory(ConversionState& s);

// Turns the failed open with DOS error number `error_number` into its
// refusal in FILE_STATUS.
void ReportOpenError(DialogueFields& d, int error_number);

// FILE_STATUS as the dialogue shows it: the message of a refusal, or the
// status's own name ("OK", "WILDCARD", "BAD").
std::string FileStatusText(const DialogueFields& d);
