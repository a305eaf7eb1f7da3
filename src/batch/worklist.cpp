#include "batch/worklist.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "batch/sarif_log.h"
#include "core/card_layout.h"
#include "core/vocabulary.h"
#include "platform/name_text.h"

namespace {

// " *** what is wrong ***" -> "what is wrong".
std::string_view WithoutFrame(std::string_view message) {
  const std::size_t first = message.find_first_not_of(" *");
  // A message of nothing but blanks and asterisks gives an empty text; substr would throw on npos.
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
  // The field in runs up to each quote, which is doubled.
  for (std::size_t at = 0;;) {
    const std::size_t quote = field.find('"', at);
    if (quote == std::string_view::npos) {
      out.append(field.substr(at));
      break;
    }
    out.append(field.substr(at, quote + 1 - at));
    out += '"';
    at = quote + 1;
  }
  out += '"';
}

std::string CsvField(std::string_view field) {
  std::string out;
  AppendCsvField(out, field);
  return out;
}

namespace {

// The lists that wait for a later command, in the order of
// NoteTally::list_lines_: the code of the advice that tells one is saved,
// and that of the error when it is left waiting at the end.
constexpr std::string_view kListSavedCodes[4] = {"I04", "I12", "I13", "I14"};
constexpr std::string_view kListWaitingCodes[4] = {"E41", "E42", "E43", "E44"};
// A continuation line without a command, and a faulty continuation line.
constexpr std::string_view kStrayLineCode = "E03";
constexpr std::string_view kFaultyLineCode = "E02";

// The place of a list kept for a later command in that order; -1 for the
// missing values, which their own command writes.
int SavedListIndex(ScratchName list) {
  switch (list) {
    case ScratchName::VarList: return 0;
    case ScratchName::KeepVars: return 1;
    case ScratchName::DropVars: return 2;
    case ScratchName::Reorder: return 3;
    case ScratchName::MisVals: break;
  }
  return -1;
}

// A byte that no card holds: NUL and the control characters but tab, CR,
// LF, form feed and Ctrl-Z, and DEL.
constexpr std::array<bool, 256> kNoCardByte = [] {
  std::array<bool, 256> bad{};
  for (int c = 0; c < 0x20; ++c) bad[static_cast<std::size_t>(c)] = true;
  for (unsigned char c : {'\t', '\r', '\n', '\f', '\x1a'}) bad[c] = false;
  bad[0x7f] = true;
  return bad;
}();

// Printable ASCII without a backslash: 16 bytes a step, then one at a time.
bool IsPlainAscii(std::string_view text) {
  std::size_t at = 0;
#if defined(__SSE2__)
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    // Bytes from 0x80 on are negative, and so not above 0x1F.
    const __m128i plain = _mm_andnot_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(0x7f)), _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))),
        _mm_cmpgt_epi8(block, _mm_set1_epi8(0x1f)));
    if (_mm_movemask_epi8(plain) != 0xFFFF) return false;
  }
#endif
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                     [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; });
}

// The advice's text without the marks the program puts around it: its
// prefix ("comment KORVANEL ::: ", "%$#@!&? KORVANEL !!! ", a command and
// "/* KORVANEL ::: " before it) and the marks after it ("!!!", " :::").
std::string_view AdviceText(std::string_view line) {
  const std::size_t mark = line.find("KORVANEL ");
  if (mark != std::string_view::npos) line.remove_prefix(mark + 9);
  for (std::string_view marker : {":::", "!!!", "!!", "***", "---", ":"}) {
    if (line.starts_with(marker)) {
      line.remove_prefix(marker.size());
      break;
    }
  }
  const std::size_t first = line.find_first_not_of(' ');
  line.remove_prefix(first == std::string_view::npos ? line.size() : first);
  if (line.ends_with(":::")) line.remove_suffix(3);
  if (line.ends_with("!!")) line = line.substr(0, line.find_last_not_of('!') + 1);
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// A line that goes on with the item's text, its blanks around left out.
std::string_view GoingOn(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// The item's lines as one line of text, joined by one blank.
void JoinItemText(std::string& text, NoteKind kind, std::initializer_list<std::string_view> lines) {
  text.clear();
  for (std::string_view line : lines) {
    std::string_view part;
    if (kind == NoteKind::SyntaxError) {
      part = WithoutFrame(line);
    } else {
      part = text.empty() ? AdviceText(line) : GoingOn(line);
    }
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text.append(part);
  }
}

WorkKind KindOf(NoteKind kind) {
  switch (kind) {
    case NoteKind::SyntaxError:
      return WorkKind::SyntaxError;
    case NoteKind::Warning:
      return WorkKind::Warning;
    case NoteKind::Action:
      return WorkKind::Action;
    case NoteKind::Information:
      break;
  }
  return WorkKind::Information;
}

// The first characters of text dropped past the card, which begins with
// one that is not a blank; "..." when there are more.
std::string DroppedExcerpt(std::string_view dropped) {
  constexpr std::size_t kShown = 24;
  dropped = dropped.substr(0, dropped.find_last_not_of(" \t\r\f") + 1);
  if (dropped.size() <= kShown) return std::string(dropped);
  return std::string(dropped.substr(0, kShown)) + "...";
}

// The name of a command not in the table: its command field up to two
// blanks in a row (names hold one, as in "NONPAR CORR"), less a last word
// that holds a specification (a setup written without the field,
// "FREQ GENERAL=A").
std::string_view CommandName(std::string_view line) {
  std::string_view name = line.substr(0, static_cast<std::size_t>(kCommandField));
  name = name.substr(0, name.find("  "));
  const std::size_t spec = name.find_first_of("=/(");
  if (spec != std::string_view::npos) {
    const std::size_t word = name.find_last_of(' ', spec);
    name = name.substr(0, word == std::string_view::npos ? 0 : word);
  }
  return GoingOn(name);
}

void AppendNumberField(std::string& out, std::int64_t n) {
  if (n > 0) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
  }
  out += ',';
}

const CatalogueEntry* const kCopiedEntry = EntryOfCode(kCopiedCode);
const CatalogueEntry* const kLostColumnsEntry = EntryOfCode(kLostColumnsCode);

}  // namespace

const std::array<bool, 256>& NoteTally::MarkedBytes() const { return kNoCardByte; }

NoteTally::NoteTally(const ItemLists& lists, std::string_view setup, std::string_view output, ListSpill* spill)
    : lists_(lists),
      keep_items_(lists.worklist || lists.diagnostics != DiagnosticsForm::None || lists.sarif || lists.page),
      by_code_(Catalogue().size()),
      rows_(spill),
      diagnostics_(spill),
      sarif_(spill) {
  // The header comes before every command.
  if (lists_.origins) origins_.Begin(1, 0);
  if (!keep_items_) return;
  setup_ = NameText(setup);
  setup_bytes_ = setup;
  if (output != "-") {
    output_ = NameText(output);
    output_bytes_ = output;
  }
  AppendCsvField(setup_field_, setup_);
  setup_field_ += ',';
  AppendCsvField(setup_field_, output_);
  setup_field_ += ',';
}

void NoteTally::LineRead(std::int64_t line_no, std::string_view, const LineCut* cut, bool marked) {
  if (marked) [[unlikely]] {
    if (control_lines_++ == 0) first_control_line_ = line_no;
  }
  // Past a card of fewer columns (NUMBERED), those up to the card's end are
  // its sequence field, and are not lost text.
  if (cut == nullptr || cut->last_nonblank <= kCardColumns) return;
  std::string text = "columns " + std::to_string(kCardColumns + 1) + "-" + std::to_string(cut->last_nonblank) +
                     " dropped: '" + DroppedExcerpt(cut->text) + "'";
  Add(WorkKind::Warning, kLostColumnsEntry, line_no, 0, text);
}

void NoteTally::CommandBegins(std::int64_t line_no, int command, std::int64_t first_output_line,
                              std::int64_t output_line, std::string_view line) {
  command_line_ = line_no;
  if (lists_.origins) origins_.Begin(first_output_line, line_no);
  if (lists_.finish) commands_.push_back({line_no, command, first_output_line});
  if (command != kUnknownCommand) return;
  text_.clear();
  if (keep_items_) {
    const std::string_view name = CommandName(line);
    text_.assign(name.empty() ? std::string_view("a line without a command name") : name);
    if (lists_.page) ++copied_names_[NameText(text_)];
    text_ += " copied unchanged; check it against SPSS-X syntax";
  }
  Add(WorkKind::Copied, kCopiedEntry, line_no, output_line, text_);
}

void NoteTally::KeptList(ScratchName list, std::int64_t first_output_line, std::int64_t end_output_line) {
  if (!lists_.origins || first_output_line >= end_output_line) return;
  const int saved = SavedListIndex(list);
  origins_.Begin(first_output_line, command_line_, saved < 0 ? 0 : list_lines_[saved]);
  // What the command writes after the list is its own again.
  origins_.Begin(end_output_line, command_line_);
}

void NoteTally::Note(NoteKind kind, std::int64_t input_line, std::int64_t output_line,
                     std::initializer_list<std::string_view> lines) {
  const WorkKind work_kind = KindOf(kind);
  // Codes, and the cards they name, are only shown by the lists; the
  // origins need the commands that saved the lists.
  const CatalogueEntry* entry =
      lists_.codes || keep_items_ || lists_.origins || lists_.finish ? EntryFor(work_kind, *lines.begin()) : nullptr;
  // An error found while a construct is closed belongs to the card that
  // opened it: the command's first line, or the one that saved the list
  // left waiting; advice belongs to its command.
  std::int64_t line = command_line_;
  if (kind == NoteKind::SyntaxError && !closing_) line = input_line;
  // A line outside any command (a continuation line without one, a
  // faulty line before the first command) is an origin of its own: its
  // report and its copy came from it.
  if (lists_.origins && entry != nullptr &&
      (entry->code == kStrayLineCode || (entry->code == kFaultyLineCode && command_line_ == 0))) {
    origins_.Begin(output_line, input_line);
  }
  for (int i = 0; entry != nullptr && i < 4; ++i) {
    if (entry->code == kListSavedCodes[i]) list_lines_[i] = command_line_;
    if (kind == NoteKind::SyntaxError && closing_ && entry->code == kListWaitingCodes[i]) line = list_lines_[i];
  }
  item_lines_ = static_cast<std::int64_t>(lines.size());
  // An item of one line is its line's text; one of more lines is joined.
  std::string_view text;
  if (keep_items_ && lines.size() == 1) {
    text = kind == NoteKind::SyntaxError ? WithoutFrame(*lines.begin()) : AdviceText(*lines.begin());
  } else if (keep_items_) {
    JoinItemText(text_, kind, lines);
    text = text_;
  }
  Add(work_kind, entry, line, output_line, text);
}

void NoteTally::Finish(std::int64_t lines_read, std::int64_t lines_written) {
  if (lists_.origins) origins_.End(lines_written);
  if (lines_read == 0) Add(WorkKind::Warning, EntryOfCode(kNoLinesCode), 0, 0, "the setup has no line at all");
  if (control_lines_ > 0) {
    const std::string count = std::to_string(control_lines_);
    Add(WorkKind::Warning, EntryOfCode(kControlBytesCode), first_control_line_, 0,
        count + (control_lines_ == 1 ? " line holds" : " lines hold") +
            " bytes that no card holds (NUL or control characters): is it a setup?");
  }
}

void NoteTally::Release(const SetupFinish* finish) {
  releasing_ = true;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const HeldItem& item = held_[i];
    if (finish != nullptr && finish->Answered()[i]) continue;
    const std::int64_t line = finish != nullptr && item.output_line > 0 ? finish->FinishedLine(item.output_line)
                                                                        : item.output_line;
    Add(item.kind, item.entry, item.input_line, line, item.text);
  }
  releasing_ = false;
  held_.clear();
  if (finish == nullptr) return;
  edits_by_code_.assign(Catalogue().size(), 0);
  for (const AppliedEdit& edit : finish->Applied()) {
    ++edits_;
    if (edit.entry != nullptr) ++edits_by_code_[static_cast<std::size_t>(edit.entry - Catalogue().data())];
    if (!lists_.worklist) continue;
    std::string& rows = rows_.Text();
    rows += setup_field_;
    AppendNumberField(rows, edit.input_line);
    AppendNumberField(rows, edit.output_line);
    rows += WorkKindName(WorkKind::Applied);
    rows += ',';
    if (edit.entry != nullptr) rows += edit.entry->code;
    rows += ',';
    if (IsPlainAscii(edit.text)) {
      AppendCsvField(rows, edit.text);
    } else {
      AppendCsvField(rows, NameText(edit.text));
    }
    rows += "\r\n";
    rows_.Grown();
  }
}

void NoteTally::Add(WorkKind kind, const CatalogueEntry* entry, std::int64_t input_line, std::int64_t output_line,
                    std::string_view text) {
  if (lists_.finish && !releasing_) {
    held_.push_back({kind, entry, input_line, output_line, item_lines_, std::string(text)});
    item_lines_ = 1;
    return;
  }
  ++counts_[static_cast<int>(kind)];
  if (entry != nullptr) ++by_code_[static_cast<std::size_t>(entry - Catalogue().data())];
  if (!keep_items_) return;
  // Most texts are printable ASCII, which the name rule keeps as it is.
  std::string_view safe = text;
  if (!IsPlainAscii(text)) {
    safe_.clear();
    AppendNameText(safe_, text);
    safe = safe_;
  }
  const WorkItem item{kind, entry != nullptr ? entry->code : std::string_view(), input_line, output_line, safe};
  if (lists_.worklist) {
    std::string& rows = rows_.Text();
    rows += setup_field_;
    AppendNumberField(rows, input_line);
    AppendNumberField(rows, output_line);
    rows += WorkKindName(kind);
    rows += ',';
    rows += item.code;
    rows += ',';
    AppendCsvField(rows, safe);
    rows += "\r\n";
    rows_.Grown();
  }
  if (lists_.diagnostics != DiagnosticsForm::None) {
    AppendDiagnosticLine(diagnostics_.Text(), lists_.diagnostics, setup_, item);
    diagnostics_.Grown();
  }
  if (lists_.page) {
    if (page_items_.size() < kPageItems) {
      page_items_.push_back({kind, std::string(item.code), input_line, output_line, std::string(safe)});
    } else {
      ++page_items_left_out_;
    }
  }
  if (lists_.sarif) {
    if (results_ > 0) sarif_.Text() += ",\n";
    AppendSarifResult(sarif_.Text(), setup_bytes_, output_bytes_, item);
    sarif_.Grown();
  }
  ++results_;
}

void WorklistWriter::Open(const std::string& path, mode_t mode) {
  file_.Open(path, "worklist", mode);
  file_.Writer().WriteLine("setup,output,input_line,output_line,kind,code,text");
}
