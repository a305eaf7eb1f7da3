// The start-up dialogue: the banner, the five questions, the opening of the output and the start of the conversion.
#pragma once

#include <string>
#include <string_view>

#include "core/conversion_state.h"

// Every question is asked again until it is answered acceptably. The end of
// the console's input during any question throws FatalError (exit status 2),
// since a question asked again on a closed input would never end. Relative
// file names are taken from `scratch_dir`, the run's current directory.

// Sets up the console (white on blue, cleared) and shows the banner line and
// the information text.
void ShowBanner(ConversionState& s);

// Returns with IN_FILE normalised and file 1 (`*s.input`) open.
void AskInputFile(ConversionState& s);

// Returns with OUT_FILE normalised, naming another file than IN_FILE (by name
// and by device and inode), and either new or allowed to be overwritten.
void AskOutputFile(ConversionState& s);

// Sets OUTPUT_STYLE: Condensed (1 or Enter) or Convenient (2), echoed by name.
void AskOutputStyle(ConversionState& s);

// Sets BLANKS_AS: "sysmis" for an empty answer, else the value trimmed;
// refuses values with quotes.
void AskBlanks(ConversionState& s);

// Sets MISSING_MODE, WRAP_OPEN and WRAP_CLOSE: Missing (M, m or Enter) or
// Ignore (I or i), echoed by name.
void AskMissingMode(ConversionState& s);

// Reads keys until one of `allowed` (Enter is "\r") is pressed and returns
// it; every other key, and every key of two characters, beeps.
std::string ReadAllowedKey(ConversionState& s, std::string_view allowed);

// The whole dialogue on a fresh state whose console, input and output are
// set: ShowBanner and the five questions.
void RunDialogue(ConversionState& s);

// Runs the conversion of file 1 (IN_FILE, open) into file 2 (OUT_FILE,
// created once the scratch directory is locked) on the answers asked; a
// failure to create the output throws FatalError naming the error.
void StartConversion(ConversionState& s);
