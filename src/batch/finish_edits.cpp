#include "batch/finish_edits.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "core/card_layout.h"
#include "core/vocabulary.h"

namespace {

constexpr std::string_view kEditLine = "edit /* remove this line if no syntax errors found by SPSSX";
constexpr std::string_view kUnnumberedLine = "unnumbered";
constexpr std::string_view kNumberedLine = "numbered";
constexpr std::string_view kHandleLine = "file handle ";
constexpr std::string_view kHandleName = " / name = '";
constexpr std::string_view kDataListLine = "data list ";
constexpr std::string_view kDataListFile = "data list file=";
constexpr std::string_view kBeginData = "begin data";
constexpr std::string_view kEndData = "end data";
constexpr std::string_view kExecute = "Execute /* to recode";
// After NUMBERED the output is packed within 72 columns.
constexpr std::size_t kNumberedColumns = 72;
constexpr std::int64_t kContext = 3;

std::string_view WithoutLineEnd(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// A handle line the conversion writes: "file handle H / name = 'X'".
struct HandleLine {
  std::string_view handle;
  std::string_view name;
};
bool ParseHandleLine(std::string_view line, HandleLine& parsed) {
  if (!line.starts_with(kHandleLine) || !line.ends_with('\'')) return false;
  line.remove_prefix(kHandleLine.size());
  const std::size_t at = line.find(kHandleName);
  if (at == std::string_view::npos || at == 0) return false;
  parsed.handle = line.substr(0, at);
  parsed.name = line.substr(at + kHandleName.size(), line.size() - at - kHandleName.size() - 1);
  return parsed.handle.find(' ') == std::string_view::npos;
}

// The handle of a file handle line, its name on it or on the line after
// it; "" for none.
std::string_view HandleOf(std::string_view line) {
  if (!line.starts_with(kHandleLine)) return {};
  line.remove_prefix(kHandleLine.size());
  return line.substr(0, line.find(' '));
}

// The handle a read line names: "get file=H" or "data list file=H ...";
// "" for none.
std::string_view ReadHandle(std::string_view line) {
  for (std::string_view start : {std::string_view("get file="), std::string_view("data list file=")}) {
    if (!line.starts_with(start)) continue;
    line.remove_prefix(start.size());
    return line.substr(0, line.find(' '));
  }
  return {};
}

// `text` as a string between two `quote`s, each one in it doubled.
std::string Quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

// Whether `text` is one string between quotes, each quote in it doubled.
bool IsOneString(std::string_view text) {
  if (text.size() < 2 || (text[0] != '"' && text[0] != '\'') || text.back() != text[0]) return false;
  const char quote = text[0];
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != quote) continue;
    if (i + 2 >= text.size() || text[i + 1] != quote) return false;
    ++i;
  }
  return true;
}

// The places of `word` in `line` outside quoted strings, standing as a
// word of its own.
std::vector<std::size_t> WordsOutsideQuotes(std::string_view line, std::string_view word) {
  std::vector<std::size_t> found;
  char quote = 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (c != word[0] || line.compare(at, word.size(), word) != 0) continue;
    const bool starts = at == 0 || !IsHandleByte(line[at - 1]);
    const std::size_t end = at + word.size();
    if (starts && (end == line.size() || !IsHandleByte(line[end]))) found.push_back(at);
  }
  return found;
}

// One operand at `at` of `text`: a name or a number, or value(NAME); its
// length, 0 for none.
std::size_t OperandLength(std::string_view text, std::size_t at) {
  constexpr std::string_view kValue = "value(";
  std::size_t end = at;
  if (text.compare(at, kValue.size(), kValue) == 0) {
    end = at + kValue.size();
    const std::size_t close = text.find(')', end);
    if (close == std::string_view::npos || close == end) return 0;
    for (std::size_t i = end; i < close; ++i) {
      if (!IsHandleByte(text[i])) return 0;
    }
    return close + 1 - at;
  }
  while (end < text.size() && IsHandleByte(text[end])) ++end;
  return end - at;
}

// "YRMODA ( Y M D )" at `at` of `line` (the blanks as the conversion wrote
// them, none in a condition) with its commas, or "" where its arguments
// are not three single operands; `end` is set past its closing
// parenthesis.
std::string WithCommas(std::string_view line, std::size_t at, std::size_t& end) {
  std::size_t i = at + 6;  // past YRMODA
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] != '(') return {};
  ++i;
  while (i < line.size() && line[i] == ' ') ++i;
  std::string mended(line.substr(at, i - at));
  for (int n = 0; n < 3; ++n) {
    const std::size_t length = OperandLength(line, i);
    if (length == 0) return {};
    if (n > 0) mended.append(", ");
    mended.append(line.substr(i, length));
    i += length;
    const std::size_t after = i;
    while (i < line.size() && line[i] == ' ') ++i;
    if (n == 2) {
      if (i >= line.size() || line[i] != ')') return {};
      mended.append(line.substr(after, i + 1 - after));
      end = i + 1;
    }
  }
  return mended;
}

// A file's name as a diff's file lines give it, for patch to read back:
// as it is; with a tab after it when it holds a blank; between double
// quotes with C escapes when it holds a quote, a backslash, a control
// character or a byte past ASCII.
std::string DiffName(std::string_view name) {
  const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b >= 0x7f || c == '"' || c == '\\';
  });
  if (plain) return std::string(name) + (name.find(' ') != std::string_view::npos ? "\t" : "");
  std::string quoted = "\"";
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (b < 0x20 || b >= 0x7f) {
      const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                            static_cast<char>('0' + (b & 7)), 0};
      quoted += octal;
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

bool IsExpressionCommand(int command) {
  switch (command) {
    case kCompute:
    case kIf:
    case kDoIf:
    case kElseIf:
    case kSelectIf:
    case kRejectIf:
      return true;
    default:
      return false;
  }
}

bool IsConditionCommand(int command) {
  return command != kCompute && IsExpressionCommand(command);
}

}  // namespace

SetupFinish::SetupFinish(std::string_view text, std::span<const CommandSpan> commands,
                         std::span<const HeldItem> items, const HandleFiles& handles, bool syntax_errors)
    : text_(text), commands_(commands), items_(items), answered_(items.size()), faulty_(commands.size()) {
  for (std::size_t at = 0; at < text_.size();) {
    const std::size_t lf = text_.find('\n', at);
    at = lf == std::string_view::npos ? text_.size() : lf + 1;
    ends_.push_back(at);
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].output_line > 0) by_line_.push_back(i);
  }
  std::stable_sort(by_line_.begin(), by_line_.end(),
                   [&](std::size_t a, std::size_t b) { return items_[a].output_line < items_[b].output_line; });
  for (const HeldItem& item : items_) {
    if (item.kind != WorkKind::SyntaxError || item.output_line <= 0) continue;
    const int span = SpanOf(item.output_line);
    if (span >= 0) faulty_[static_cast<std::size_t>(span)] = true;
  }
  // The reads, not counting lines of inline data that look like one.
  bool in_data = false;
  for (std::int64_t line = 1; line <= ConvertedLines(); ++line) {
    const std::string_view l = WithoutLineEnd(Line(line));
    if (in_data) {
      in_data = l != kEndData;
    } else if (l.starts_with(kBeginData)) {
      in_data = true;
    } else if (l.starts_with(kDataListLine) || l.starts_with("get file")) {
      reads_.push_back(line);
    }
  }
  for (std::size_t s = 0; s < commands_.size(); ++s) {
    if (commands_[s].command != kNumbered) continue;
    for (std::int64_t line = commands_[s].first_output_line; line < SpanEnd(static_cast<int>(s)); ++line) {
      if (WithoutLineEnd(Line(line)) == kNumberedLine) {
        numbered_from_ = line + 1;
        break;
      }
    }
    if (numbered_from_ > 0) break;
  }
  RemoveHeader(syntax_errors);
  MakeDataInline();
  NameHandles(handles);
  AnswerSaveConflicts(handles);
  // The lines are mended before any is moved: a move takes a line as it
  // stands then.
  MendExpressions();
  QuoteTitles();
  MoveDataLists();
  MoveAssignMissing();
  Settle();
}

std::size_t SetupFinish::LineStart(std::int64_t line) const {
  return line <= 1 ? 0 : ends_[static_cast<std::size_t>(line - 2)];
}

std::string_view SetupFinish::Line(std::int64_t line) const {
  if (line < 1 || line > ConvertedLines()) return {};
  const std::size_t start = LineStart(line);
  return text_.substr(start, ends_[static_cast<std::size_t>(line - 1)] - start);
}

std::string_view SetupFinish::Current(std::int64_t line) const {
  const auto e = edits_.find(line);
  if (e != edits_.end() && e->second.replaced) return e->second.replacement;
  return WithoutLineEnd(Line(line));
}

bool SetupFinish::Deleted(std::int64_t line) const {
  const auto e = edits_.find(line);
  return e != edits_.end() && e->second.deleted;
}

void SetupFinish::Replace(std::int64_t line, std::string text) {
  LineEdit& e = edits_[line];
  e.replaced = true;
  e.replacement = std::move(text);
}

void SetupFinish::Delete(std::int64_t line) { edits_[line].deleted = true; }

void SetupFinish::Move(std::span<const std::int64_t> from, std::int64_t to) {
  std::vector<std::string>& before = edits_[to].before;
  for (std::size_t k = 0; k < from.size(); ++k) {
    const std::int64_t line = from[k];
    // What was put before a line inside the run (a handle's name on a
    // continuation line) moves with it; what stands before the run's first
    // line stays where it is.
    if (const auto e = edits_.find(line); k > 0 && e != edits_.end() && !e->second.before.empty()) {
      const auto offset = static_cast<std::int64_t>(before.size());
      for (auto& [moved_line, place] : moved_) {
        if (place.first == line) place = {to, offset + place.second};
      }
      for (std::string& b : e->second.before) before.push_back(std::move(b));
      e->second.before.clear();
    }
    if (Deleted(line)) continue;
    moved_[line] = {to, static_cast<std::int64_t>(before.size())};
    before.emplace_back(Current(line));
    Delete(line);
  }
}

int SetupFinish::SpanOf(std::int64_t line) const {
  const auto after = std::upper_bound(commands_.begin(), commands_.end(), line,
                                      [](std::int64_t l, const CommandSpan& c) { return l < c.first_output_line; });
  return static_cast<int>(after - commands_.begin()) - 1;
}

std::int64_t SetupFinish::SpanEnd(int span) const {
  const std::size_t next = static_cast<std::size_t>(span + 1);
  return next < commands_.size() ? commands_[next].first_output_line : ConvertedLines() + 1;
}

int SetupFinish::CommandOf(std::int64_t line) const {
  const int span = SpanOf(line);
  return span < 0 ? 0 : commands_[static_cast<std::size_t>(span)].command;
}

bool SetupFinish::Clean(int span) const { return span >= 0 && !faulty_[static_cast<std::size_t>(span)]; }

std::size_t SetupFinish::Width(std::int64_t line) const {
  return numbered_from_ > 0 && line >= numbered_from_ ? kNumberedColumns : kCardColumns;
}

const HeldItem* SetupFinish::ItemAt(std::int64_t line, std::string_view code) const {
  auto at = std::lower_bound(by_line_.begin(), by_line_.end(), line,
                             [&](std::size_t i, std::int64_t l) { return items_[i].output_line < l; });
  for (; at != by_line_.end() && items_[*at].output_line == line; ++at) {
    const HeldItem& item = items_[*at];
    if (item.entry != nullptr && item.entry->code == code && !answered_[*at]) return &item;
  }
  return nullptr;
}

void SetupFinish::Answer(const HeldItem* item) {
  if (item != nullptr) answered_[static_cast<std::size_t>(item - items_.data())] = true;
}

void SetupFinish::Apply(std::string_view code, std::int64_t line, std::string text) {
  const int span = SpanOf(line);
  AppliedEdit edit{EntryOfCode(code), span < 0 ? 0 : commands_[static_cast<std::size_t>(span)].input_line, 0,
                   std::move(text)};
  planned_.emplace_back(line, std::move(edit));
}

// The header's first two lines tell SPSS-X to check the syntax only; with
// no syntax error left they go.
void SetupFinish::RemoveHeader(bool syntax_errors) {
  if (syntax_errors || ConvertedLines() < 2 || SpanOf(2) >= 0) return;
  if (WithoutLineEnd(Line(1)) != kEditLine || WithoutLineEnd(Line(2)) != kUnnumberedLine) return;
  Delete(1);
  Delete(2);
  Apply("F01", 1, "the header's edit and unnumbered lines deleted: the setup has no syntax errors");
}

// The DATA LIST before inline data reads them without FILE=; its file
// handle line, written for the file it would read, goes with the advice
// above it.
void SetupFinish::MakeDataInline() {
  for (std::size_t i : by_line_) {
    const HeldItem& begin = items_[i];
    if (begin.entry == nullptr || begin.entry->code != "I09" || answered_[i]) continue;
    const std::int64_t b = begin.output_line;
    std::int64_t d = b - 1;
    bool other = false;
    for (; d >= 1 && !other; --d) {
      const std::string_view line = Current(d);
      if (line.starts_with(kDataListLine)) break;
      other = line.starts_with(kBeginData) || line == kEndData || line.starts_with("get file") ||
              line.starts_with("save outfile");
    }
    const int span = d >= 1 ? SpanOf(d) : -1;
    if (other || !Clean(span) || !Current(d).starts_with(kDataListFile)) continue;
    const int command = commands_[static_cast<std::size_t>(span)].command;
    if (command != kInputFormat && command != CommandIndex::kDataList) continue;
    const std::string_view header = Current(d);
    const std::size_t blank = header.find(' ', kDataListFile.size());
    if (blank == std::string_view::npos) continue;
    const std::string handle(header.substr(kDataListFile.size(), blank - kDataListFile.size()));
    Replace(d, std::string(kDataListLine) + std::string(header.substr(blank + 1)));
    HandleLine parsed;
    if (d > 2 && ParseHandleLine(Current(d - 1), parsed) && parsed.handle == handle) {
      if (const HeldItem* advice = ItemAt(d - 2, "A01")) {
        Delete(d - 2);
        Delete(d - 1);
        Answer(advice);
      }
    }
    Replace(b, std::string(kBeginData));
    answered_[i] = true;
    inline_reads_[b] = d;
    Apply("I09", b, "FILE=" + handle + " deleted from the DATA LIST that reads the inline data" +
                        (Deleted(d - 1) ? ", with its file handle line" : ""));
  }
}

// A ready-made file handle line gets the file the mapping names; a later
// one for the same handle, alike once named, goes.
void SetupFinish::NameHandles(const HandleFiles& handles) {
  std::set<std::string> named;  // the handles named, in capitals
  for (std::size_t i : by_line_) {
    const HeldItem& advice = items_[i];
    if (advice.entry == nullptr || advice.entry->code != "A01" || answered_[i]) continue;
    const std::int64_t h = advice.output_line + 1;
    HandleLine parsed;
    if (Deleted(h) || !ParseHandleLine(Current(h), parsed)) continue;
    const std::string handle = HandleKey(parsed.handle);
    const auto file = handles.find(handle);
    if (file == handles.end()) continue;
    if (named.count(handle) != 0) {
      Delete(advice.output_line);
      Delete(h);
      answered_[i] = true;
      Apply("A01", h, "a second file handle line for " + std::string(parsed.handle) + " deleted");
      continue;
    }
    const std::string name = Quoted(file->second, '\'');
    const std::string one_line = std::string(kHandleLine) + std::string(parsed.handle) + std::string(kHandleName) +
                                 name.substr(1);
    const std::string continued = std::string(kHandleName.substr(0, kHandleName.size() - 1)) + name;
    if (one_line.size() <= Width(h)) {
      Replace(h, one_line);
    } else if (continued.size() <= Width(h)) {
      // Too long for one line: the name on a continuation line.
      Replace(h, std::string(kHandleLine) + std::string(parsed.handle));
      edits_[h + 1].before.push_back(continued);
    } else {
      continue;
    }
    named.insert(handle);
    Delete(advice.output_line);
    answered_[i] = true;
    Apply("A01", h, "the file of handle " + std::string(parsed.handle) + " named: " + file->second);
  }
}

// The warning that a save may overwrite the file read is answered once the
// data are read inline and the saved file is named.
void SetupFinish::AnswerSaveConflicts(const HandleFiles& handles) {
  // What the reads before each save read, gathered once in the order of
  // the lines: the files the mapping names, and whether one read a file it
  // does not name or read inline data.
  std::set<std::int64_t> inline_lists;
  for (const auto& [begin, data_list] : inline_reads_) inline_lists.insert(data_list);
  std::set<std::string> files_read;
  bool unnamed_read = false, inline_read = false;
  auto read = reads_.begin();
  for (std::size_t i : by_line_) {
    const HeldItem& warning = items_[i];
    if (warning.entry == nullptr || warning.entry->code != "W06" || answered_[i]) continue;
    const std::int64_t w = warning.output_line;
    for (; read != reads_.end() && *read < w; ++read) {
      const std::string_view read_handle = ReadHandle(Current(*read));
      if (inline_lists.count(*read) != 0) {
        inline_read = true;
      } else if (!read_handle.empty()) {
        const auto file = handles.find(HandleKey(read_handle));
        if (file == handles.end()) {
          unnamed_read = true;
        } else {
          files_read.insert(file->second);
        }
      }
    }
    // The save's own handle advice follows it; it must have been answered
    // by a name (on the handle's line or on the line after it).
    const std::int64_t advice = w + 1;
    if (!Deleted(advice) || ItemAt(advice, "A01") != nullptr) continue;
    const std::string_view handle = HandleOf(Current(w + 2));
    const auto save_file = handles.find(HandleKey(handle));
    if (handle.empty() || save_file == handles.end()) continue;
    // No file read before the save may be the saved one: each is read
    // inline once finished, or named too, and another file.
    if (unnamed_read || files_read.count(save_file->second) != 0) continue;
    Delete(w);
    answered_[i] = true;
    Apply("W06", w + 2,
          inline_read ? "the data are read inline and the saved file of " + std::string(handle) + " is named"
                      : "the saved file of " + std::string(handle) + " is named, and is no file read");
  }
}

// The DATA LIST made at INPUT FORMAT goes where the VARIABLE LIST stood
// when commands come between; either way both advices go.
void SetupFinish::MoveDataLists() {
  std::vector<std::size_t> saved_lists;  // the VARIABLE LIST advices, by line
  for (std::size_t i : by_line_) {
    if (items_[i].entry != nullptr && items_[i].entry->code == "I04") saved_lists.push_back(i);
  }
  for (std::size_t i : by_line_) {
    const HeldItem& below = items_[i];
    if (below.entry == nullptr || below.entry->code != "I05" || answered_[i]) continue;
    const std::int64_t p = below.output_line;
    const int span = SpanOf(p);
    if (!Clean(span) || commands_[static_cast<std::size_t>(span)].command != kInputFormat) continue;
    // The DATA LIST: its line and those that continue it, up to the blank
    // lines that may end the command.
    std::int64_t end = SpanEnd(span);
    while (end > p && Current(end - 1).empty()) --end;
    std::int64_t d = p + below.lines;
    while (d < end && !Current(d).starts_with(kDataListLine)) ++d;
    if (d >= end) continue;
    bool continued = true;
    for (std::int64_t l = d + 1; l < end; ++l) continued &= Current(l).starts_with(' ');
    if (!continued) continue;
    // The VARIABLE LIST's advice: the last one before, of a clean command.
    const auto after = std::lower_bound(saved_lists.begin(), saved_lists.end(), p, [&](std::size_t j, std::int64_t l) {
      return items_[j].output_line < l;
    });
    if (after == saved_lists.begin() || answered_[*(after - 1)]) continue;
    const HeldItem* kept = &items_[*(after - 1)];
    if (!Clean(SpanOf(kept->output_line))) continue;
    const std::int64_t v = kept->output_line;
    std::vector<std::int64_t> between;
    bool movable = true;
    for (std::int64_t l = v + kept->lines; l < p; ++l) {
      if (Deleted(l)) continue;
      const std::string_view line = Current(l);
      if (between.empty() && line.empty()) continue;  // a blank line is no command
      movable &= !line.starts_with(kHandleLine) && !line.starts_with(kDataListLine) && !line.starts_with("get file") &&
                 !line.starts_with(kBeginData) && line != kEndData && !line.starts_with("save outfile");
      between.push_back(l);
    }
    if (!movable) continue;
    for (std::int64_t l = v; l < v + kept->lines; ++l) Delete(l);
    for (std::int64_t l = p; l < p + below.lines; ++l) Delete(l);
    Answer(kept);
    answered_[i] = true;
    if (between.empty()) {
      Apply("I05", d, "the DATA LIST follows its VARIABLE LIST: both advices deleted");
      continue;
    }
    std::vector<std::int64_t> block;
    for (std::int64_t l = p + below.lines; l < end; ++l) block.push_back(l);
    Move(block, between.front());
    moved_data_lists_[d] = between.front();
    Apply("I05", d, "the DATA LIST moved up to where its VARIABLE LIST stood");
  }
}

// The lines of ASSIGN MISSING between a DATA LIST and its inline data go
// behind end data: their Execute would read the data before BEGIN DATA.
// The commands after them up to begin data go with them, so that every
// transformation keeps its order.
void SetupFinish::MoveAssignMissing() {
  for (const auto& [b, d] : inline_reads_) {
    // The line after end data (blank lines of the command may follow it).
    const std::int64_t span_end = SpanEnd(SpanOf(b));
    std::int64_t data_end = b + 1;
    while (data_end < span_end && Current(data_end) != kEndData) ++data_end;
    if (data_end++ >= span_end) continue;
    // Where the DATA LIST stands in the finished order: moved up, it goes
    // before the line `from`, so an advice on that very line follows it.
    const auto moved = moved_data_lists_.find(d);
    const std::int64_t from = moved != moved_data_lists_.end() ? moved->second : d + 1;
    std::vector<std::int64_t> blocks;  // the first line of each
    std::int64_t block_lines = 0;
    auto at = std::lower_bound(by_line_.begin(), by_line_.end(), from,
                               [&](std::size_t i, std::int64_t l) { return items_[i].output_line < l; });
    for (; at != by_line_.end() && items_[*at].output_line < b; ++at) {
      const HeldItem& advice = items_[*at];
      if (advice.entry == nullptr || advice.entry->code != "I03") continue;
      const int span = SpanOf(advice.output_line);
      if (!Clean(span) || commands_[static_cast<std::size_t>(span)].command != kAssignMissing) continue;
      bool execute = false;
      for (std::int64_t l = advice.output_line; l < SpanEnd(span); ++l) execute |= Current(l).starts_with(kExecute);
      if (!execute) continue;
      blocks.push_back(advice.output_line);
      block_lines += SpanEnd(span) - advice.output_line;
    }
    if (blocks.empty()) continue;
    // What stands between is moved as it is; a syntax error there is left
    // where it stands, and so is the rest.
    std::vector<std::int64_t> run;
    bool clean = true;
    for (std::int64_t l = blocks.front(); l < b; ++l) {
      if (Deleted(l)) continue;
      clean &= Clean(SpanOf(l));
      run.push_back(l);
    }
    if (!clean) continue;
    const std::int64_t others = static_cast<std::int64_t>(run.size()) - block_lines;
    for (std::int64_t first : blocks) {
      Apply("F02", first,
            others > 0 ? "the ASSIGN MISSING lines moved behind end data, with the commands after them"
                       : "the ASSIGN MISSING lines moved behind end data");
    }
    Move(run, data_end);
  }
}

// Constructs an SPSS-X job refuses in expressions and conditions: YRMODA
// without its commas, ARCSIN, SEQNUM.
void SetupFinish::MendExpressions() {
  for (std::size_t s = 0; s < commands_.size(); ++s) {
    const int command = commands_[s].command;
    if (!IsExpressionCommand(command) || faulty_[s]) continue;
    for (std::int64_t l = commands_[s].first_output_line; l < SpanEnd(static_cast<int>(s)); ++l) {
      if (Deleted(l)) continue;
      std::string line(Current(l));
      bool changed = false;
      const std::size_t planned = planned_.size();
      const auto mend = [&](std::string_view word, std::string_view code, auto&& replace) {
        const std::vector<std::size_t> found = WordsOutsideQuotes(line, word);
        for (auto at = found.rbegin(); at != found.rend(); ++at) {
          std::string edited = line;
          if (!replace(edited, *at) || edited.size() > Width(l)) continue;
          line = std::move(edited);
          changed = true;
          Apply(code, l, {});
        }
      };
      mend("YRMODA", "F03", [](std::string& text, std::size_t at) {
        std::size_t end = 0;
        const std::string mended = WithCommas(text, at, end);
        if (mended.empty()) return false;
        text.replace(at, end - at, mended);
        return true;
      });
      mend("ARCSIN", "F04", [](std::string& text, std::size_t at) {
        if (text.compare(at + 6, 2, " (") != 0 && text.compare(at + 6, 1, "(") != 0) return false;
        text.replace(at, 6, "ARSIN");
        return true;
      });
      if (IsConditionCommand(command)) {
        mend("SEQNUM", "F05", [](std::string& text, std::size_t at) {
          text.replace(at, 6, "$CASENUM");
          return true;
        });
      }
      if (!changed) continue;
      // Each mend's row shows the line as it is finished.
      for (std::size_t p = planned; p < planned_.size(); ++p) planned_[p].second.text = line;
      Replace(l, line);
    }
  }
}

// A title or subtitle that holds an apostrophe is written as a string.
void SetupFinish::QuoteTitles() {
  for (std::size_t s = 0; s < commands_.size(); ++s) {
    const int command = commands_[s].command;
    if ((command != kRunName && command != kTaskName) || faulty_[s]) continue;
    const std::int64_t l = commands_[s].first_output_line;
    if (l >= SpanEnd(static_cast<int>(s))) continue;
    const std::string_view word = command == kRunName ? "title " : "subtitle ";
    const std::string_view line = Current(l);
    if (!line.starts_with(word)) continue;
    const std::string_view title = line.substr(word.size());
    if (title.find('\'') == std::string_view::npos || IsOneString(title)) continue;
    const bool plain = title.find('"') == std::string_view::npos;
    const std::string quoted = std::string(word) + Quoted(title, plain ? '"' : '\'');
    if (quoted.size() > Width(l)) continue;
    Replace(l, quoted);
    Apply("F06", l, quoted);
  }
}

// The finished line of every edited line, and where each applied edit
// stands.
void SetupFinish::Settle() {
  std::int64_t shift = 0;
  for (auto& [line, e] : edits_) {
    const std::int64_t at = line + shift + static_cast<std::int64_t>(e.before.size());
    shift += static_cast<std::int64_t>(e.before.size()) - (e.deleted ? 1 : 0);
    shifts_.push_back({line, at, shift});
  }
  std::stable_sort(planned_.begin(), planned_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [line, edit] : planned_) {
    edit.output_line = FinishedLine(line);
    applied_.push_back(std::move(edit));
  }
}

std::int64_t SetupFinish::ShiftBefore(std::int64_t line) const {
  const auto after = std::lower_bound(shifts_.begin(), shifts_.end(), line,
                                      [](const Shift& s, std::int64_t l) { return s.line < l; });
  return after == shifts_.begin() ? 0 : (after - 1)->after;
}

std::int64_t SetupFinish::FinishedLine(std::int64_t line) const {
  if (const auto m = moved_.find(line); m != moved_.end()) {
    // Lines put before a line stand from its place on.
    return m->second.first + ShiftBefore(m->second.first) + m->second.second;
  }
  const auto after = std::upper_bound(shifts_.begin(), shifts_.end(), line,
                                      [](std::int64_t l, const Shift& s) { return l < s.line; });
  if (after == shifts_.begin()) return line;
  const Shift& last = *(after - 1);
  if (last.line == line) return Deleted(line) ? 0 : last.at;
  return line + last.after;
}

std::int64_t SetupFinish::FinishedLines() const {
  return ConvertedLines() + (shifts_.empty() ? 0 : shifts_.back().after);
}

void SetupFinish::AppendDiff(std::string& out, std::string_view name) const {
  if (edits_.empty()) return;
  const std::int64_t lines = ConvertedLines();
  // The hunks: the edited lines, each with its context, joined where the
  // contexts meet. A line with only lines put before it is itself context.
  struct Hunk {
    std::int64_t first, last;  // converted lines shown, context included
  };
  std::vector<Hunk> hunks;
  for (const auto& [line, e] : edits_) {
    const bool changed = line <= lines && (e.deleted || e.replaced);
    const std::int64_t first = std::max<std::int64_t>(1, line - kContext);
    const std::int64_t last = std::min(lines, (changed ? line : line - 1) + kContext);
    if (!hunks.empty() && first <= hunks.back().last + 1) {
      hunks.back().last = std::max(hunks.back().last, last);
    } else {
      hunks.push_back({first, last});
    }
  }
  const std::string file = DiffName(name);
  out.append("--- ").append(file).append("\n+++ ").append(file).append("\n");
  const auto append_line = [&](char mark, std::string_view line) {
    out += mark;
    out.append(line);
    if (!line.ends_with('\n')) out.append("\n\\ No newline at end of file\n");
  };
  for (const Hunk& h : hunks) {
    std::string body;
    std::int64_t old_count = 0, new_count = 0;
    std::string saved;
    saved.swap(out);
    // A run of changed lines shows its old lines, then its new ones.
    std::vector<std::string> added;
    const auto flush = [&] {
      for (const std::string& a : added) append_line('+', a);
      added.clear();
    };
    for (std::int64_t line = h.first; line <= h.last + 1; ++line) {
      const auto e = edits_.find(line);
      if (e != edits_.end()) {
        for (const std::string& b : e->second.before) {
          added.push_back(b + "\r\n");
          ++new_count;
        }
      }
      if (line > h.last) break;
      if (e != edits_.end() && (e->second.deleted || e->second.replaced)) {
        append_line('-', Line(line));
        ++old_count;
        if (e->second.replaced && !e->second.deleted) {
          added.push_back(e->second.replacement + "\r\n");
          ++new_count;
        }
      } else {
        flush();
        append_line(' ', Line(line));
        ++old_count;
        ++new_count;
      }
    }
    flush();
    body.swap(out);
    out.swap(saved);
    // The first line of each side; a side with no line names the line
    // before the hunk.
    const std::int64_t new_start = h.first + ShiftBefore(h.first);
    out.append("@@ -").append(std::to_string(old_count == 0 ? h.first - 1 : h.first));
    if (old_count != 1) out.append(",").append(std::to_string(old_count));
    out.append(" +").append(std::to_string(new_count == 0 ? new_start - 1 : new_start));
    if (new_count != 1) out.append(",").append(std::to_string(new_count));
    out.append(" @@\n").append(body);
  }
}
