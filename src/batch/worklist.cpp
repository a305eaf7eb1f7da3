#include "batch/worklist.h"

#include <array>
#include <charconv>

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

void AppendNumber(std::string& out, std::int64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field) {
  const bool formula = LooksLikeFormula(field);
  std::size_t first = 0;
  while (first < field.size() && !kQuoted[static_cast<unsigned char>(field[first])]) ++first;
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
  std::string& rows = rows_.Text();
  rows += setup_field_;
  AppendNumber(rows, error ? input_line : command_line_);
  rows += ',';
  AppendNumber(rows, output_line);
  rows += ',';
  rows += WorkItemKindName(kind);
  rows += ',';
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
