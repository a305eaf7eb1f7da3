/*
 * Turns a set of answers and opened files into one complete conversion and returns its counts.
 * ConvertFile builds a fresh state, locks the scratch directory, has the caller open the output,
 * stores the answers and hands over to RunConversion. That writes the header, then lets the line
 * loop do the rest, and either keeps the output or discards it with the scratch files. The answers
 * must be stored before the header is written, because the header lines depend on them.
 */
#include "driver/conversion.h"

#include "core/vocabulary.h"
#include "driver/line_loop.h"
#include "output/output_writer.h"
#include "platform/console.h"

using namespace std::string_view_literals;

std::string NormaliseBlanksAnswer(std::string_view answer) {
  std::size_t first = answer.find_first_not_of(' ');
  // No character other than a blank was found, which covers the empty answer too. Otherwise "  -9
  // " gives first 2 and last 3, so two characters are kept.
  if (first == std::string_view::npos) return "sysmis";
  std::size_t last = answer.find_last_not_of(' ');
  return std::string(answer.substr(first, last - first + 1));
}

std::string BlanksAnswerRefusal(std::string_view answer) {
  if (answer.find_first_of("'\"") != std::string_view::npos) return "no string values allowed";
  for (std::size_t i = 0; i < answer.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass for codes below 0x20.
    const auto c = static_cast<unsigned char>(answer[i]);
    // The C1 controls as UTF-8 (U+0080 to U+009F, among them the line end
    // NEL) break lines for a reader of UTF-8 as the C0 ones do.
    const bool c1 = c == 0xC2 && i + 1 < answer.size() && static_cast<unsigned char>(answer[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(answer[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) return "no control characters allowed";
  }
  return {};
}

void SetMissingMode(AnswerFields& answers, MissingMode mode) {
  answers.MISSING_MODE = mode;
  const bool ignore = mode == MissingMode::Ignore;
  // Both wraps are assigned in either mode, so a change from Ignore back to Missing leaves no old
  // "value(" behind.
  answers.WRAP_OPEN = ignore ? "value(" : "";
  answers.WRAP_CLOSE = ignore ? ")" : "";
}

std::string_view OutputStyleText(OutputStyle style) {
  switch (style) {
    case OutputStyle::Condensed:
      return "Condensed";
    case OutputStyle::Convenient:
      return "Convenient";
  }
  return {};
}

std::string_view MissingModeText(MissingMode mode) {
  switch (mode) {
    case MissingMode::Missing:
      return "Missing";
    case MissingMode::Ignore:
      return "Ignore";
  }
  return {};
}

void ApplyAnswers(ConversionState& s, const ConversionAnswers& answers) {
  s.answers.OUTPUT_STYLE = answers.output_style;
  s.answers.BLANKS_AS = NormaliseBlanksAnswer(answers.blanks_as);
  SetMissingMode(s.answers, answers.missing_mode);
}

void WriteHeaderLines(ConversionState& s) {
  WriteFixedLine(s, "edit /* remove this line if no syntax errors found by SPSSX");
  WriteFixedLine(s, "unnumbered");
  WriteFixedLine(s, "comment Program " + std::string(kProgramIdentity) + ".");
  // With "sysmis" the header ends here, without a "set blanks" line or advice.
  if (s.answers.BLANKS_AS == "sysmis"sv) {
    s.answers.BLANK_VALUE = "$SYSMIS";
    return;
  }
  s.answers.BLANK_VALUE = s.answers.BLANKS_AS;
  WriteFixedLine(s, "set blanks=" + s.answers.BLANKS_AS);
  // The advice and the line it speaks of are one item.
  const std::string advice = "comment KORVANEL : Specify MISSING VALUES for concerning variables to " + s.answers.BLANKS_AS;
  // A comparison of text, not of numbers: "0.0" takes the other branch.
  if (s.answers.BLANKS_AS == "0"sv) {
    WriteAdviceLines(
        s, {advice, " missing values all (" + s.answers.BLANKS_AS + ") would be overridden by subsequent declarations"});
  } else {
    WriteAdviceLines(
        s, {advice, "missing values all (" + s.answers.BLANKS_AS + ") /* move this line to behind data reading commands"});
  }
}

void RunConversion(ConversionState& s) {
  s.loop.LINE_NO = 0;
  s.out.LINES_OUT = 0;
  s.loop.CMD_NO = kNoCommand;
  s.loop.CMD_ERRORS = 0;
  // Both files are registered by descriptor before the line loop can make a scratch file, so one
  // that bears the name of the setup or the output is refused instead of overwritten.
  s.scratch.Protect(s.input->Descriptor());
  s.scratch.Protect(s.output->Descriptor());
  try {
    s.display->Write("=== Processing input file " + ScreenSafeText(s.dialogue.IN_FILE) + "......please wait and see......");
    s.display->NewLine();
    WriteHeaderLines(s);
    RunLineLoop(s);
  } catch (...) {
    // A run that does not come to its end, whatever stopped it (the screen
    // too, after the last line), leaves nothing of itself behind; the
    // cleanup never throws, so the first cause is what ends the run.
    s.output->DiscardUnfinished();
    s.scratch.RemoveAll();
    throw;
  }
  s.output->KeepFinished();
  s.scratch.Release();
}

ConversionCounts ConvertFile(const ConversionFiles& files, ProgressDisplay& display,
                             const ConversionAnswers& answers, ConversionNotes* notes) {
  ConversionState s;
  // Must come before LockDirectory, which is called in both cases but must not lock a private
  // directory.
  if (files.private_scratch) s.scratch.UsePrivateDirectory();
  s.scratch.LockDirectory(files.scratch_dir);
  LineWriter output;
  files.make_output(output);
  s.display = &display;
  s.input = files.input;
  s.output = &output;
  s.scratch_dir = files.scratch_dir;
  s.notes = notes;
  s.dialogue.IN_FILE = files.input_name;
  s.dialogue.OUT_FILE = files.output_name;
  ApplyAnswers(s, answers);
  RunConversion(s);
  // RunConversion does not reset ERRORS_TOTAL, so this count relies on the state being new for
  // each conversion.
  return {s.loop.LINE_NO, s.out.LINES_OUT, s.closing.ERRORS_TOTAL};
}
