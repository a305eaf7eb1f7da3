#include "driver/dispatch_table.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "commands/data_definition.h"
#include "core/perfect_hash.h"
#include "commands/file_commands.h"
#include "commands/inline_data.h"
#include "commands/text_commands.h"
#include "commands/variable_selection.h"
#include "driver/command_closing.h"
#include "errors/syntax_errors.h"
#include "expressions/arithmetic.h"
#include "expressions/conditions.h"
#include "output/output_writer.h"
#include "values/labels.h"
#include "values/missing_formats.h"
#include "values/value_lists.h"

namespace {

// A name's bytes packed into two 64-bit numbers in memory order, zeros
// after its end, with the mask that keeps as many bytes of a line.
struct PackedName {
  std::uint64_t head = 0, tail = 0;
  std::uint64_t head_mask = 0, tail_mask = 0;
  std::size_t size = 0;
};

constexpr PackedName PackName(std::string_view name) {
  const PackedText bytes = PackText(name);
  const PackedText mask = KeepMask(name.size());
  return {bytes.head, bytes.tail, mask.head, mask.tail, name.size()};
}

// Every name but IF has four characters or more, and their first four tell
// them apart but for two pairs (SAVE FILE and SAVE ARCHIVE, INPUT FORMAT
// and INPUT MEDIUM): a line is looked up by a perfect hash of its first
// four bytes, which leaves at most two names, in table order, to compare.
constexpr std::size_t kShortestHashedName = 4;
constexpr int kSlotBits = 7;

constexpr std::uint32_t FirstFour(std::string_view name) {
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < kShortestHashedName; ++i) {
    const std::uint32_t byte = static_cast<unsigned char>(name[i]);
    key |= byte << (std::endian::native == std::endian::little ? 8 * i : 8 * (3 - i));
  }
  return key;
}

constexpr unsigned SlotOf(std::uint32_t key, std::uint32_t multiplier) { return HashSlot<kSlotBits>(key, multiplier); }

struct FirstFourIndex {
  std::uint32_t multiplier = 0;
  unsigned char entries[1 << kSlotBits][2] = {};
  PackedName packed[kCommandCount + 1] = {};
  // Each name followed by blanks to the end of the command field, and the
  // masks that keep the first n bytes of a line for n up to 15.
  PackedName field[kCommandCount + 1] = {};
  PackedName keep[16] = {};
  constexpr FirstFourIndex() {
    for (int i = 1; i <= kCommandCount; ++i) {
      packed[i] = PackName(kCommandNames[i]);
      std::string_view blanks = "               ";
      for (std::size_t at = 0; at < 15; ++at) {
        const std::uint64_t byte = static_cast<unsigned char>(at < kCommandNames[i].size() ? kCommandNames[i][at] : blanks[at]);
        (at < 8 ? field[i].head : field[i].tail) |= byte << ByteShift(at);
      }
    }
    for (std::size_t n = 0; n < 16; ++n) keep[n] = PackName(std::string_view("               ", n));
    // Names that differ in their first four bytes never share a slot.
    std::uint32_t keys[kCommandCount - 1] = {};
    for (int i = 1, k = 0; i <= kCommandCount; ++i) {
      if (kCommandNames[i].size() >= kShortestHashedName) keys[k++] = FirstFour(kCommandNames[i]);
    }
    multiplier = PerfectMultiplier<kSlotBits>(keys);
    for (int i = 1; i <= kCommandCount; ++i) {
      if (kCommandNames[i].size() < kShortestHashedName) continue;
      unsigned char* slot = entries[SlotOf(FirstFour(kCommandNames[i]), multiplier)];
      slot[slot[0] == 0 ? 0 : 1] = static_cast<unsigned char>(i);
    }
  }
};
constexpr FirstFourIndex kByFirstFour;
// IF is the one name too short for the hash, and no other begins with it.
static_assert([] {
  for (int i = 1; i <= kCommandCount; ++i) {
    const std::string_view name = kCommandNames[i];
    if (name.size() < kShortestHashedName && i != kIf) return false;
    if (i != kIf && name.starts_with(kCommandNames[kIf])) return false;
  }
  return true;
}());
// No more than two names share their first four bytes.
static_assert([] {
  for (int i = 1; i <= kCommandCount; ++i) {
    int sharing = 0;
    for (int j = 1; j <= kCommandCount; ++j) {
      if (kCommandNames[i].size() >= kShortestHashedName && kCommandNames[j].size() >= kShortestHashedName &&
          kCommandNames[i].substr(0, 4) == kCommandNames[j].substr(0, 4)) {
        ++sharing;
      }
    }
    if (sharing > 2) return false;
  }
  return true;
}());
// The packing holds 16 bytes; no name is longer than the command field.
static_assert([] {
  for (std::string_view name : kCommandNames) {
    if (name.size() > 15) return false;
  }
  return true;
}());

// READ INPUT DATA takes no continuation lines of its own: after it every
// line is inline data or a new command (its converter resets CMD_NO). Should
// one arrive all the same, it is copied rather than lost.
Flow NoContinuation(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

}  // namespace

constexpr DispatchRow kDispatchTable[kCommandCount] = {
    {kRunName, StartRunName, RefuseContinuation},
    {kTaskName, StartTaskName, RefuseContinuation},
    {kComment, StartComment, ContinueComment},
    {kGetFile, StartGetFile, RefuseContinuation},
    {kVariableList, StartVariableList, SaveSpecLine},
    {kInputFormat, StartInputFormat, ContinueInputFormat},
    {kDataList, StartDataList, ContinueDataList},
    {kNOfCases, StartNOfCases, RefuseContinuation},
    {kVarLabels, StartVarLabels, ContinueVarLabels},
    {kValueLabels, StartValueLabels, ContinueValueLabels},
    {kIf, StartIf, ContinueIf},
    {kDoIf, StartCondition, ContinueCondition},
    {kElseIf, StartCondition, ContinueCondition},
    {kSelectIf, StartCondition, ContinueCondition},
    {kRejectIf, StartCondition, ContinueCondition},
    {kCompute, StartCompute, ContinueCompute},
    {kRecode, StartValueList, ContinueValueList},
    {kCount, StartValueList, ContinueValueList},
    {kMissingValues, StartValueList, ContinueValueList},
    {kAssignMissing, StartAssignMissing, ContinueSpecList},
    {kInputMedium, StartInputMedium, RefuseContinuation},
    {kFileName, StartFileName, RefuseContinuation},
    {kReadInputData, StartReadInputData, NoContinuation},
    {kSaveFile, StartSaveFile, ContinueSaveFile},
    {kSaveArchive, StartSaveFile, ContinueSaveFile},
    {kKeepVars, StartKeepVars, SaveSpecLine},
    {kDeleteVars, StartDeleteVars, SaveSpecLine},
    {kReorderVars, StartReorderVars, SaveSpecLine},
    {kEdit, StartEdit, RefuseContinuation},
    {kEndRepeat, StartEndRepeat, RefuseContinuation},
    {kNumbered, StartNumbered, RefuseContinuation},
    {kPrintFormats, StartPrintFormats, ContinueSpecList},
};

namespace {

// Every command has its row, in the order of the command table; a missing
// row leaves the last one empty, with command 0.
constexpr bool RowsFollowTheTable() {
  for (int i = 0; i < kCommandCount; ++i) {
    if (kDispatchTable[i].command != i + 1) return false;
  }
  return true;
}
static_assert(RowsFollowTheTable(), "a row of the dispatch table is missing or out of place");

}  // namespace

namespace {

// The first 16 bytes of a line, and the names that its first four leave
// (two slots, 0 after the last name).
struct LineHead {
  std::uint64_t head, tail;
  const unsigned char* names;
};

LineHead HeadOf(const char* line) {
  LineHead h;
  std::uint32_t key;
  std::memcpy(&key, line, sizeof key);
  h.names = kByFirstFour.entries[SlotOf(key, kByFirstFour.multiplier)];
  std::memcpy(&h.head, line, 8);
  std::memcpy(&h.tail, line + 8, 8);
  return h;
}

// The line's bytes that `mask` keeps are those of `pattern`.
bool Matches(const LineHead& h, const PackedName& pattern, const PackedName& mask) {
  return (((h.head ^ pattern.head) & mask.head_mask) | ((h.tail ^ pattern.tail) & mask.tail_mask)) == 0;
}

}  // namespace

int FirstCommandMatching(const char* line, std::size_t size) {
  if (size >= 2 && line[0] == 'I' && line[1] == 'F') return kIf;
  if (size < kShortestHashedName) return kUnknownCommand;
  const LineHead h = HeadOf(line);
  for (int k = 0; k < 2 && h.names[k] != 0; ++k) {
    const PackedName& name = kByFirstFour.packed[h.names[k]];
    if (size >= name.size && Matches(h, name, name)) return h.names[k];
  }
  return kUnknownCommand;
}

bool CommandFieldIsClean(const char* line, std::size_t size, int index) {
  const LineHead h = HeadOf(line);
  return Matches(h, kByFirstFour.field[index], kByFirstFour.keep[size < 15 ? size : 15]);
}

CommandMatch MatchCommandLine(const char* line, std::size_t size, std::size_t field) {
  const int index = FirstCommandMatching(line, size);
  return {index, index == kUnknownCommand || CommandFieldIsClean(line, field, index)};
}

Flow RefuseContinuation(ConversionState& s) {
  FinishCommand(s);
  // File 3 was closed by FinishCommand already.
  return ReportSyntaxError(s, {" *** no continuation line(s) permitted for ", kCommandNames[s.loop.CMD_NO], " ***"});
}
