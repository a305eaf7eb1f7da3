#include "driver/line_loop.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "commands/inline_data.h"
#include "core/conversion_notes.h"
#include "core/card_layout.h"
#include "core/vocabulary.h"
#include "driver/command_closing.h"
#include "driver/dispatch_table.h"
#include "errors/syntax_errors.h"
#include "output/output_writer.h"
#include "platform/console.h"
#include "platform/interruption.h"
#include "platform/numbers.h"
#include "platform/text_ops.h"
#include "scanner/token_reader.h"

using namespace std::string_view_literals;

namespace {

// A construct that gathers text over its continuation lines (a label with no
// slash, a value with no ")", a literal left open, a condition with no
// relation) holds that text until it closes. No realistic setup comes near
// this length; past it the command is reported and the rest of it copied,
// so that a run's memory stays bounded whatever the setup.
constexpr std::size_t kHeldTextLimit = 131072;

// The fields in which converters gather text across lines. The lines they
// build from it (OUT_LINE, AUX_LINE) are bounded through them: a label
// within the limit may come out twice as long once its apostrophes are
// doubled, and is still converted.
std::array<std::string*, 6> GatheringFields(ConversionState& s) {
  return {&s.cmd.TEXT_ACC,      &s.val.VALUE_SPEC,     &s.expr.OPERAND,
          &s.expr.LEFT_OPERAND, &s.expr.LEAD_PARENS, &s.expr.TRAIL_PARENS};
}

// After a converter has taken a line of a command not yet in error: a
// command that holds too much text is reported, and what it gathered is let
// go. A line adds at most a few hundred characters, so the check on every
// line keeps each field near the limit.
[[gnu::noinline]] void RefuseTooMuchTextHeld(ConversionState& s) {
  const std::array<std::string*, 6> fields = GatheringFields(s);
  std::size_t longest = 0;
  for (const std::string* field : fields) longest = std::max(longest, field->size());
  if (longest <= kHeldTextLimit) return;
  (void)ReportSyntaxError(s, " *** label, value or expression longer than" +
                                 MessageNumber(static_cast<std::int64_t>(kHeldTextLimit)) + " characters ***");
  for (std::string* field : fields) field->clear();
}

void RefuseTooMuchText(ConversionState& s) {
  if (s.loop.CMD_ERRORS > 0) return;
  // The sizes of the fields of GatheringFields or'ed together are at least
  // the largest of them: only above the limit is the largest looked for.
  const std::size_t any = s.cmd.TEXT_ACC.size() | s.val.VALUE_SPEC.size() | s.expr.OPERAND.size() |
                          s.expr.LEFT_OPERAND.size() | s.expr.LEAD_PARENS.size() | s.expr.TRAIL_PARENS.size();
  if (any > kHeldTextLimit) [[unlikely]] RefuseTooMuchTextHeld(s);
}

// The position of the first character of `text` that is not a blank, or
// its length. Continuation lines begin with fifteen blanks: they are
// passed over eight at a time.
std::size_t FirstNonBlank(std::string_view text) {
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, text.data() + i, 8);
    if (eight != kEightBlanks) {
      // The first byte that differs, in memory order.
      const std::uint64_t differ = eight ^ kEightBlanks;
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
      return i + static_cast<std::size_t>(bit / 8);
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

bool IsInlineData(const ConversionState& s) {
  return s.loop.CMD_NO == kReadInputData && s.loop.INPUT_MEDIUM == "CARD"sv;
}

// A temporary command: "temporary" is written and the name moves one column
// to the left, column 15 becoming blank; the line keeps its length.
[[gnu::noinline]] void TakeTemporaryMark(ConversionState& s) {
  WriteFixedLine(s, "temporary");
  // In place: columns 2 to 15 (or to the end of a shorter line) move one to
  // the left and a blank takes the place of the last of them.
  std::string& line = s.loop.CUR_LINE;
  const std::size_t moved = std::min<std::size_t>(line.size(), kCommandField) - 1;
  std::rotate(line.begin(), line.begin() + 1, line.begin() + static_cast<std::ptrdiff_t>(moved) + 1);
  line[moved] = ' ';
}

// The first matching entry in table order wins, and whether the command
// field holds nothing else: both read 16 bytes from the line on, which lie
// inside the line's room (its end mark included), or in a copy.
[[gnu::noinline]] CommandMatch LookUpCommandInCopy(std::string_view line, std::size_t field) {
  char copy[16] = {};
  std::memcpy(copy, line.data(), std::min<std::size_t>(line.size(), sizeof copy));
  return MatchCommandLine(copy, line.size(), field);
}

CommandMatch LookUpCommand(const ConversionState& s) {
  const std::string& line = s.loop.CUR_LINE;
  // The columns of the command field that there are.
  const std::size_t field = std::min<std::size_t>(static_cast<std::size_t>(MinOf(s.loop.LINE_LEN, kCommandField)), line.size());
  if (line.capacity() >= 15) return MatchCommandLine(line.data(), line.size(), field);
  return LookUpCommandInCopy(line, field);
}

// The kinds of line, each in a routine of its own, which the line's first
// look reaches by a jump.
[[gnu::noinline]] void HandleCommandLine(ConversionState& s) {
  FinishCommand(s);
  s.display->ShowCommandName(std::string_view(s.loop.CUR_LINE).substr(0, kCommandField));
  s.loop.CMD_ERRORS = 0;
  // What the command writes begins here, its temporary mark first.
  const std::int64_t first_output_line = NextOutputLine(s);
  if (s.loop.CUR_LINE[0] == '*') TakeTemporaryMark(s);
  const CommandMatch found = LookUpCommand(s);
  s.loop.CMD_NO = found.index;
  if (s.notes) {
    s.notes->CommandBegins(s.loop.LINE_NO, s.loop.CMD_NO, first_output_line, NextOutputLine(s), s.loop.CUR_LINE);
  }
  if (s.loop.CMD_NO == kUnknownCommand) {
    EchoCurrentLine(s);
    return;
  }
  // The columns up to 15 after the name (fewer on a shorter line) must be
  // blank.
  if (!found.field_clean) {
    (void)ReportSyntaxError(s, " *** characters in positions up to 15 after command name ***");
    return;
  }
  TakeSpecification(s);
  (void)DispatchRowOf(s.loop.CMD_NO).first_line(s);
  RefuseTooMuchText(s);
}

[[gnu::noinline]] void HandleContinuationLine(ConversionState& s) {
  if (s.loop.CMD_NO == kNoCommand) {
    CountSyntaxError(s, " *** continuation line w/o command *** NOT HANDLED");
    EchoCurrentLine(s);
    return;
  }
  if (s.loop.CMD_ERRORS > 0 || s.loop.CMD_NO == kUnknownCommand) {
    EchoCurrentLine(s);
    return;
  }
  TakeSpecification(s);
  (void)DispatchRowOf(s.loop.CMD_NO).continuation(s);
  RefuseTooMuchText(s);
}

[[gnu::noinline]] void HandleFaultyContinuationLine(ConversionState& s) {
  FinishCommand(s);
  // The line loop is where an abandoned line ends.
  (void)ReportSyntaxError(s, " *** characters in positions 2 to 15 of continuation line ***");
}

}  // namespace

void HandleLine(ConversionState& s) {
  if (IsInlineData(s)) {
    CopyInlineDataLine(s);
    return;
  }
  // One look for the first character that is not a blank tells blank lines,
  // faulty continuation lines and continuation lines apart.
  const std::size_t first = FirstNonBlank(s.loop.CUR_LINE);
  if (first == s.loop.CUR_LINE.size()) {
    if (IsConvenient(s)) MarkCommandBreak(s);
    return;
  }
  if (first > 0) {
    std::size_t m = static_cast<std::size_t>(MinOf(s.loop.LINE_LEN, kCommandField));
    if (first < m) {
      HandleFaultyContinuationLine(s);
      return;
    }
    HandleContinuationLine(s);
    return;
  }
  HandleCommandLine(s);
}

void RunLineLoop(ConversionState& s) {
  // Room for any line kept, and for the token reader's quick lookup.
  ReserveLineRoom(s.loop);
  if (s.notes) s.input->Watch(kCardColumns, s.notes->MarkedBytes());
  for (;;) {
    KeepTokenOverLine(s);
    if (!s.input->ReadLine(s.loop.CUR_LINE, static_cast<std::size_t>(s.loop.LINE_WIDTH))) break;
    ThrowIfInterrupted();
    ++s.loop.LINE_NO;
    s.display->ShowLineNumber(s.loop.LINE_NO);
    s.loop.LINE_LEN = static_cast<int>(s.loop.CUR_LINE.size());
    if (s.notes) s.notes->LineRead(s.loop.LINE_NO, s.loop.CUR_LINE, s.input->Cut(), s.input->Marked());
    HandleLine(s);
  }
  FinishInput(s);
}
