#include "batch/worklist.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/name_text.h"

namespace {

// " *** what is wrong ***" -> "what is wrong".
std::string_view WithoutFrame(std::string_view message) {
  const std::size_t first = message.find_first_not_of(" *");
  if (first == std::string_view::npos) return {};
  const std::size_t last = message.find_last_not_of(" *");
  return message.substr(first, last - first + 1);
}

// The bytes that make a field quoted.
constexpr std::array<bool, 256> kQuoted = [] {
  std::array<bool, 256> quoted{};
  for (unsigned char c : {',', '"', '\r', '\n'}) quoted[c] = true;
  return quoted;
}();

// The word with each byte of `c`.
constexpr std::uint64_t Repeated(unsigned char c) {
  return 0x0101010101010101ULL * c;
}

// Not zero when a byte of `word` is zero.
constexpr std::uint64_t HasZeroByte(std::uint64_t word) {
  return (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
}

// The position of the first byte that makes `field` quoted, or its size:
// eight bytes a step, then the rest one at a time.
std::size_t FirstQuoted(std::string_view field) {
  std::size_t at = 0;
  for (; at + 8 <= field.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, field.data() + at, 8);
    if (HasZeroByte(word ^ Repeated(',')) | HasZeroByte(word ^ Repeated('"')) | HasZeroByte(word ^ Repeated('\r')) |
        HasZeroByte(word ^ Repeated('\n'))) {
      break;
    }
  }
  while (at < field.size() && !kQuoted[static_cast<unsigned char>(field[at])]) ++at;
  return at;
}

// A field a spreadsheet would take for a formula, or one that reads as a
// field so marked: after any apostrophes, "=", "+", "-", "@", a tab or a
// CR; "-" alone names standard input or output and is no formula.
bool LooksLikeFormula(std::string_view field) {
  if (field == "-") return false;
  const std::size_t first = field.find_first_not_of('\'');
  if (first == std::string_view::npos) return false;
  switch (field[first]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return true;
    default:
      return false;
  }
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field) {
  const bool formula = LooksLikeFormula(field);
  const std::size_t first = FirstQuoted(field);
  if (first == field.size()) {
    if (formula) out += '\'';
    out.append(field);
    return;
  }
  out += '"';
  if (formula) out += '\'';
  out.append(field.data(), first);
  for (std::size_t i = first; i < field.size(); ++i) {
    if (field[i] == '"') out += '"';
    out += field[i];
  }
  out += '"';
}

std::string CsvField(std::string_view field) {
  std::string out;
  AppendCsvField(out, field);
  return out;
}

NoteTally::NoteTally(bool keep_items, std::string_view setup, ListSpill* spill)
    : keep_items_(keep_items), rows_(spill) {
  if (!keep_items_) return;
  AppendCsvField(setup_field_, NameText(setup));
  setup_field_ += ',';
}

void NoteTally::Note(NoteKind kind, std::int64_t input_line, std::int64_t output_line, std::string_view text) {
  ++counts_[static_cast<int>(kind)];
  if (!keep_items_) return;
  const bool error = kind == NoteKind::SyntaxError;
  // The row's fields but the last, made in one piece.
  char numbers[48];
  char* end = std::to_chars(numbers, numbers + 24, error ? input_line : command_line_).ptr;
  *end++ = ',';
  end = std::to_chars(end, numbers + sizeof numbers - 1, output_line).ptr;
  *end++ = ',';
  const std::string_view kind_name = WorkItemKindName(kind);
  std::string& rows = rows_.Text();
  const std::size_t at = rows.size();
  const std::size_t n = setup_field_.size() + static_cast<std::size_t>(end - numbers) + kind_name.size() + 1;
  rows.resize_and_overwrite(at + n, [&](char* p, std::size_t) {
    p = std::copy(setup_field_.begin(), setup_field_.end(), p + at);
    p = std::copy(numbers, end, p);
    p = std::copy(kind_name.begin(), kind_name.end(), p);
    *p = ',';
    return at + n;
  });
  AppendCsvField(rows, error ? WithoutFrame(text) : text);
  rows += "\r\n";
  rows_.Grown();
}

std::string_view WorkItemKindName(NoteKind kind) {
  switch (kind) {
    case NoteKind::SyntaxError:
      return "syntax-error";
    case NoteKind::Warning:
      return "warning";
    case NoteKind::Action:
      return "action";
    case NoteKind::Information:
      return "information";
  }
  return "";
}

void WorklistWriter::Open(const std::string& path, mode_t mode) {
  file_.Open(path, "worklist", mode);
  file_.Writer().WriteLine("setup,input_line,output_line,kind,text");
}
