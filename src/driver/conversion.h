// One whole conversion: header lines, the line loop and the end of input.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/conversion_state.h"

class ProgressDisplay;
class ConversionNotes;

// The program's name, version and date, as the banner and the header show them.
inline constexpr const char* kProgramIdentity = "KORVANEL version 0.1, 13 May 1991";

// The three answers of the dialogue: the one value a conversion takes.
struct ConversionAnswers {
  OutputStyle output_style = OutputStyle::Condensed;
  std::string blanks_as = "sysmis";  // "sysmis" or the value of a blank field
  MissingMode missing_mode = MissingMode::Missing;
};

// The answers as the dialogue echoes them and the run report names them:
// "Condensed" or "Convenient", "Missing" or "Ignore".
std::string_view OutputStyleText(OutputStyle style);
std::string_view MissingModeText(MissingMode mode);

// The blanks answer as the run keeps it: an empty or all-blank answer is
// "sysmis"; any other is trimmed of leading and trailing blanks.
std::string NormaliseBlanksAnswer(std::string_view answer);

// Why a blanks answer cannot be taken ("no string values allowed"), or
// empty when it can: a quote would make the value a string, and a control
// character (a code below 32, 127, or U+0080 to U+009F in UTF-8) would
// break or add lines of the output. The dialogue asks again with
// "*** <why>.....re-enter:".
std::string BlanksAnswerRefusal(std::string_view answer);

// Sets MISSING_MODE to `mode`, with the wrapping of operands that goes with
// it: WRAP_OPEN "value(" and WRAP_CLOSE ")" under Ignore, both empty under
// Missing.
void SetMissingMode(AnswerFields& answers, MissingMode mode);

// Sets the answers group from `answers`: OUTPUT_STYLE, BLANKS_AS
// (normalised), MISSING_MODE, WRAP_OPEN and WRAP_CLOSE.
void ApplyAnswers(ConversionState& s, const ConversionAnswers& answers);

// Writes the header lines at the top of file 2 and sets BLANK_VALUE.
void WriteHeaderLines(ConversionState& s);

// Runs the conversion on the open files of `s` (input, output, display,
// scratch directory and answers set): resets the counters, shows the
// processing line, writes the header lines, runs the line loop and the end
// of input, which closes both files. Whatever ends the run before it has
// shown its summary (a file or console failure, FatalError; a signal,
// Interrupted) is thrown on, with the output file the run began and its
// scratch files removed, whatever names led to them.
void RunConversion(ConversionState& s);

// The counts of a conversion that came to its end, as the progress row and
// the summary show them.
struct ConversionCounts {
  std::int64_t lines_read = 0;
  std::int64_t lines_written = 0;
  std::int64_t syntax_errors = 0;
};

// Where one conversion reads, writes and keeps its scratch files.
struct ConversionFiles {
  LineReader* input = nullptr;  // the setup, open; left open
  std::string input_name;       // the setup and the output as the screen
  std::string output_name;      // and the messages name them
  // Opens `output` for writing (a failure throws FatalError); called once
  // the scratch directory is locked, so that a second conversion in the
  // same directory ends before it empties anything.
  std::function<void(LineWriter& output)> make_output;
  std::string scratch_dir;  // "" the current directory
  // scratch_dir is this conversion's alone, removed by the caller after it
  // with what is in it: scratch files are made there only when a content
  // outgrows memory, and the directory is not locked.
  bool private_scratch = false;
};

// The one way into the engine, for the dialogue, the batch and the tests:
// makes the output, sets the answers group from `answers` and runs the
// conversion on a state of its own, showing its messages and progress on
// `display` and telling `notes` (when not null) of every syntax error and
// item of advice. Every failure is thrown on as RunConversion throws it:
// an output that make_output opened by its name is removed, one it
// attached to a descriptor is left for the caller to remove.
ConversionCounts ConvertFile(const ConversionFiles& files, ProgressDisplay& display,
                             const ConversionAnswers& answers, ConversionNotes* notes = nullptr);
