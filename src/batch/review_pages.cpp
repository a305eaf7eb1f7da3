/*
 * Renders a setup's review page and the index of a run as HTML, handed to a LineWriter in blocks.
 * A setup's page is one forward walk over two sides: Side reads lines one ahead, and
 * SetupPageWriter cuts the walk into rows at the origin ranges, with item cards placed under their
 * lines. Both sides are read once and in order, so the item lists and the origin ranges are
 * stepped through beside them. PageText's byte count decides when lines, and later cards, stop
 * being shown; what is not shown is still read and counted for the note at the page's end.
 */
#include "batch/review_pages.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "batch/item_catalogue.h"
#include "platform/name_text.h"

namespace {

// The end for a walk without a bound: Side::More compares number + 1 with it, and no line number
// gets that far.
constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::max();
// Past these sizes a setup's page shows no more lines, then no more items;
// what one line or one item adds stays below the room left for it and for
// the end of the page.
constexpr std::size_t kLinesStop = kPageBytes - (1 << 20);
// Lines stop 1 MiB before kPageBytes and items 64 KiB before it, so 960 KiB are kept for cards
// after the lines have stopped.
constexpr std::size_t kItemsStop = kPageBytes - (64 << 10);
constexpr std::size_t kLineRoom = kShownLineBytes * 6 + 512;
// AppendHtml makes at most six bytes of one, for a double quote, hence the factor; the 1024 is for
// what stands around the text.
constexpr std::size_t kItemRoom = kShownItemBytes * 6 + 1024;

constexpr std::string_view kStyle = R"(
body { font-family: sans-serif; margin: 1em; color: #111; background: #fff; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: 2px 6px; vertical-align: top; text-align: left; }
td.number { text-align: right; }
table.side-by-side { width: 100%; table-layout: fixed; }
table.side-by-side td { width: 50%; padding: 0; }
.line { font-family: monospace; white-space: pre-wrap; word-break: break-all; }
.line .no { display: inline-block; min-width: 7ch; margin-right: 1ch; color: #666; text-align: right; }
.line.marked { background: #fff1a8; }
.badge { margin-left: 1ch; padding: 0 4px; font-weight: bold; border-left: 4px solid #888; background: #f3f3f3; }
.item { margin: 2px 4px 4px 8ch; padding: 2px 6px; border-left: 4px solid #888; background: #f3f3f3; }
.item .code { font-family: monospace; font-weight: bold; }
.item .kind { font-style: italic; }
.kind-syntax-error { border-color: #c00; }
.kind-warning { border-color: #e07000; }
.kind-action { border-color: #b05000; }
.kind-information { border-color: #0860c0; }
.from, .cut, .at { margin-left: 1ch; color: #555; font-style: italic; }
.gap, tr.gap td { color: #555; font-style: italic; padding-left: 8ch; }
tr.header td.out { background: #f8f8f8; }
:target { outline: 2px solid #0860c0; }
@media print {
  nav { display: none; }
  body { margin: 0; font-size: 9pt; }
  .line { font-size: 8pt; }
  .line, .item { break-inside: avoid; }
  .line.marked { background: none; font-weight: bold; }
  a { color: inherit; text-decoration: none; }
}
)";

// What is being written of a page: held here and handed to the writer in
// blocks, with the count of bytes the page holds so far.
class PageText {
 public:
  // `out` is held by reference and must outlive this object. Destruction flushes nothing, so a
  // page has to end with Flush.
  explicit PageText(LineWriter& out) : out_(out) {}
  std::string& operator*() { return text_; }
  // Hands the text over once it is a block.
  void Spill() {
    // A block is 64 KiB or more, since callers append a whole line or row first and ask
    // afterwards.
    if (text_.size() >= (1 << 16)) Flush();
  }
  // text_ stays the same string when cleared, so a reference taken through operator* remains good
  // across Flush and Spill; the writers below hold one for a whole method.
  void Flush() {
    out_.Write(text_);
    written_ += text_.size();
    text_.clear();
  }
  // Counts the text handed over and the text still held, so the size limits apply to the whole
  // page, whenever Spill last ran.
  std::size_t Size() const { return written_ + text_.size(); }

 private:
  LineWriter& out_;
  std::string text_;
  std::size_t written_ = 0;
};

void AppendNumber(std::string& out, std::int64_t n) { out += std::to_string(n); }

// `n` and `one`, or `many` when n is not 1.
void AppendCount(std::string& out, std::int64_t n, std::string_view one, std::string_view many) {
  AppendNumber(out, n);
  out += n == 1 ? one : many;
}

// The length of `text`'s first `limit` bytes or fewer, not cutting a UTF-8
// character.
std::size_t CutAt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // Steps back from a continuation byte to the character's first byte. With a limit of 10 and a
  // three-byte character at 8 to 10, the cut goes from 10 to 9 to 8 and leaves the character out.
  // Three steps are enough for the longest character and bound the loss in bytes that are not
  // UTF-8.
  std::size_t cut = limit;
  while (cut > 0 && limit - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// A note of how many bytes a text shown cut leaves out.
void AppendCutNote(std::string& out, std::size_t left_out) {
  out += "<span class=\"cut\">(cut: ";
  AppendNumber(out, static_cast<std::int64_t>(left_out));
  out += " more bytes)</span>";
}

void AppendHead(std::string& out, std::string_view title) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendHtml(out, title);
  out += "</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n";
}

void AppendCell(std::string& out, std::string_view text) {
  out += "<td>";
  AppendHtml(out, text);
  out += "</td>";
}

void AppendNumberCell(std::string& out, std::int64_t n) {
  out += "<td class=\"number\">";
  AppendNumber(out, n);
  out += "</td>";
}

void AppendKindHeadings(std::string& out) {
  for (int k = 0; k < kWorkKindCount; ++k) {
    out += "<th>";
    out += WorkKindName(static_cast<WorkKind>(k));
    out += "</th>";
  }
}

// One side of a setup's page: the lines read one ahead, and the lines of
// it that the items point at.
struct Side {
  // Refers to the page's function and does not copy it, so the SetupPage must outlive the Side.
  explicit Side(const std::function<bool(std::string&)>& lines) : next(lines) {}

  const std::function<bool(std::string&)>& next;
  std::string line;
  bool ahead = false, done = false;
  std::int64_t number = 0;              // the last line taken
  std::vector<std::int64_t> focus;      // the lines items point at, sorted, each once
  std::size_t focus_at = 0;
  std::int64_t gap = 0;                 // lines left out since the last one shown
  std::int64_t left_out = 0;

  // True when line number + 1 exists and comes before `end`.
  bool More(std::int64_t end) {
    // A line at or past `end` is not read here but left for a later row. A line read and not yet
    // taken stays in `line` with `ahead` set, so asking again reads nothing; `done` keeps the
    // source from being called after its end.
    if (number + 1 >= end) return false;
    if (!ahead && !done) {
      ahead = next(line);
      done = !ahead;
    }
    return ahead;
  }
  void Take() {
    // `line` keeps its text until More reads the next one, so the cells can use it after Take.
    ahead = false;
    ++number;
  }
  // Whether line `n` lies within kContextLines of a line an item points at.
  bool NearFocus(std::int64_t n) {
    while (focus_at < focus.size() && focus[focus_at] < n - kContextLines) ++focus_at;
    return focus_at < focus.size() && focus[focus_at] <= n + kContextLines;
  }
  // Whether an item points at a line from `begin` up to `end`.
  bool Holds(std::int64_t begin, std::int64_t end) const {
    // Searches afresh and leaves focus_at alone, because Row asks about a stretch before its lines
    // are walked. `end` is outside: an item at 9 is not held by 5 up to 9.
    auto at = std::lower_bound(focus.begin(), focus.end(), begin);
    return at != focus.end() && *at < end;
  }
};

// Writes one setup's page: the rows of the table are walked in the order of
// the output, each taking its lines from both sides as they come.
class SetupPageWriter {
 public:
  // The sides refer to functions inside `page`, and the lists point into its items, so `page` must
  // stay in place, its items unchanged, until Write is done.
  SetupPageWriter(const SetupPage& page, LineWriter& out)
      : page_(page), text_(out), in_(page.next_input_line), out_(page.next_output_line) {
    // One long side is enough to condense the whole page.
    whole_ = page.lines_read <= kWholePageLines && page.lines_written <= kWholePageLines;
    SortItems();
  }

  void Write();

 private:
  void SortItems();
  void WriteTop();
  // The links to the index and the neighbours, and the table of counts.
  void WriteNavigation();
  void WriteSummary();
  void WriteEnd();
  // One row of class `row_class`: the cards up to `in_end` (not included)
  // beside the output lines up to `out_end`, shown as the page's form and
  // room allow.
  void Row(std::string_view row_class, std::int64_t in_end, std::int64_t out_end);
  void InputCell(bool shown, std::int64_t in_end, std::int64_t row_begin);
  void OutputCell(bool shown, std::int64_t out_end, std::int64_t row_begin);
  bool ShowLine(Side& side, std::int64_t n, std::int64_t row_begin);
  void Line(std::string_view side, std::int64_t n, std::string_view bytes, bool marked, std::int64_t from);
  // `item`, when the page has room for it; `name_output_line`: it says
  // which output line it names.
  void Item(const PageItem& item, bool name_output_line);
  void FlushGap(Side& side);
  void FlushGapRow();

  const SetupPage& page_;
  PageText text_;
  Side in_, out_;
  bool whole_ = true;
  std::vector<const PageItem*> by_input_;   // items beside an input line, by line
  std::vector<const PageItem*> by_output_;  // items of an output line alone, by line
  std::vector<const PageItem*> of_setup_;   // items of no line
  std::vector<const PageItem*> marks_;      // items that name an output line, by line: its marks
  // The next items to place. They move on as the walk passes an item's line, so whatever remains
  // at the end names a line that was not reached.
  std::size_t input_item_ = 0, output_item_ = 0;
  std::size_t range_ = 0;  // the origin range of the output line last taken
  std::int64_t command_ = 0;  // the first line of the row's command
  std::int64_t lines_cut_ = 0, items_not_shown_ = 0;
};

void SetupPageWriter::SortItems() {
  for (const PageItem& item : page_.items) {
    // An item with both lines gets its card at the input line and a mark at the output line, so
    // its card appears once. A line below 1 counts as none.
    if (item.input_line > 0) {
      by_input_.push_back(&item);
      in_.focus.push_back(item.input_line);
    } else if (item.output_line > 0) {
      by_output_.push_back(&item);
    } else {
      of_setup_.push_back(&item);
    }
    if (item.output_line > 0) {
      out_.focus.push_back(item.output_line);
      marks_.push_back(&item);
    }
  }
  auto by = [](auto line) {
    return [line](const PageItem* a, const PageItem* b) { return line(a) < line(b); };
  };
  // Stable, so items of one line keep their order in page_.items. The cells and the badges step
  // through these lists and rely on the order by line.
  std::stable_sort(by_input_.begin(), by_input_.end(), by([](const PageItem* i) { return i->input_line; }));
  std::stable_sort(by_output_.begin(), by_output_.end(), by([](const PageItem* i) { return i->output_line; }));
  std::stable_sort(marks_.begin(), marks_.end(), by([](const PageItem* i) { return i->output_line; }));
  for (auto* focus : {&in_.focus, &out_.focus}) {
    std::sort(focus->begin(), focus->end());
    focus->erase(std::unique(focus->begin(), focus->end()), focus->end());
  }
}

void SetupPageWriter::Write() {
  WriteTop();
  // Take ranges of (first output line, input line) 1,0 then 4,5 then 6,9 then 8,5 then 9,12. The
  // starts are 5, 9 and 12. The header row gets output 1 to 3, and input 1 to 4 stands alone. Then
  // input 5 to 8 goes with output 4 to 5, input 9 to 11 with output 6 to 8, and input from 12 with
  // output from 9.
  const std::vector<OriginRange>& ranges = page_.origins.Ranges();
  std::vector<std::int64_t> starts;
  for (const OriginRange& r : ranges) {
    if (r.input_line > 0) starts.push_back(r.input_line);
  }
  // Ranges follow the output, where an earlier command can come up again, so the starts are sorted
  // and made unique to bound the cards without overlap.
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

  // The header, and the cards before the first command that wrote a line.
  std::size_t r = 0;
  while (r < ranges.size() && ranges[r].input_line <= 0) ++r;
  // An in_end of 0 keeps cards out, as More already finds 1 >= 0; the row after it shuts out the
  // output the same way. With no range of a command, the whole output falls to this row.
  Row("command header", 0, r < ranges.size() ? ranges[r].first_output_line : kNoEnd);
  Row("command", starts.empty() ? kNoEnd : starts[0], 0);
  // Each command's cards beside the ranges that follow, up to one of a later
  // command: a range of an earlier one stays beside the command it follows.
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // The last command's row has no end on either side, so both are read to their end whatever the
    // ranges hold.
    const bool last = k + 1 == starts.size();
    while (r < ranges.size() && (last || ranges[r].input_line <= starts[k])) ++r;
    // Set before Row, because OutputCell compares it with a range's input line to decide whether
    // to note where a line is from.
    command_ = starts[k];
    Row("command", last ? kNoEnd : starts[k + 1], r < ranges.size() ? ranges[r].first_output_line : kNoEnd);
  }
  // Rows hidden after the last shown one have left their counts in the gaps, which must come out
  // while the table is still open.
  FlushGapRow();
  *text_ += "</tbody>\n</table>\n";
  WriteEnd();
  text_.Flush();
}

void SetupPageWriter::WriteNavigation() {
  std::string& t = *text_;
  t += "<nav><a href=\"";
  AppendHtml(t, page_.index);
  t += "\">index</a>";
  // An empty neighbour gets no link at all, while the link to the index is written in any case.
  if (!page_.previous.empty()) {
    t += ' ';
    t += kPreviousLinkOpen;
    AppendHtml(t, page_.previous);
    t += kPreviousLinkClose;
  }
  if (!page_.next.empty()) {
    t += ' ';
    t += kNextLinkOpen;
    AppendHtml(t, page_.next);
    t += kNextLinkClose;
  }
  t += "</nav>\n";
}

void SetupPageWriter::WriteSummary() {
  std::string& t = *text_;
  t += "<h1>";
  AppendHtml(t, page_.setup);
  t += "</h1>\n<table class=\"summary\">\n<tr><th>output</th>";
  AppendCell(t, page_.output.empty() ? "(none)" : page_.output);
  t += "</tr>\n<tr><th>status</th>";
  AppendCell(t, StatusName(page_.status));
  t += "</tr>\n<tr><th>lines read</th>";
  AppendNumberCell(t, page_.lines_read);
  t += "</tr>\n<tr><th>lines written</th>";
  AppendNumberCell(t, page_.lines_written);
  t += "</tr>\n";
  // by_kind is indexed by the kind's number, so names and counts stay paired.
  for (int k = 0; k < kWorkKindCount; ++k) {
    t += "<tr><th>";
    t += WorkKindName(static_cast<WorkKind>(k));
    t += "</th>";
    AppendNumberCell(t, page_.by_kind[k]);
    t += "</tr>\n";
  }
  t += "</table>\n";
}

void SetupPageWriter::WriteTop() {
  std::string& t = *text_;
  AppendHead(t, "Review: " + page_.setup);
  WriteNavigation();
  WriteSummary();
  // These items were not given to the page. Those it was given but has no room for are counted in
  // items_not_shown_ and told of by WriteEnd.
  if (page_.items_left_out > 0) {
    t += "<p class=\"left-out\">";
    AppendCount(t, page_.items_left_out, " more item is", " more items are");
    t += " not on this page; the worklist has them all.</p>\n";
  }
  if (!whole_) {
    t += "<p class=\"condensed\">This setup has more than ";
    AppendNumber(t, kWholePageLines);
    t += " lines: the page shows only the commands with items, each with its first lines and the ";
    AppendNumber(t, kContextLines);
    t += " lines before and after every line an item points at.</p>\n";
  }
  // Items of no line have no row to stand in, so they come before the table and are first to use
  // the room for cards.
  if (!of_setup_.empty()) {
    t += "<div class=\"setup-items\">\n";
    for (const PageItem* item : of_setup_) Item(*item, false);
    t += "</div>\n";
  }
  t += "<table class=\"side-by-side\">\n<thead><tr><th>setup</th><th>output</th></tr></thead>\n<tbody>\n";
}

void SetupPageWriter::WriteEnd() {
  std::string& t = *text_;
  // Items whose line the setup or the output does not reach.
  bool open = false;
  // `open` is shared by both calls, so the two lists stand in one block, opened at the first
  // leftover item and left out when there is none.
  auto rest = [&](std::vector<const PageItem*>& items, std::size_t from) {
    for (std::size_t i = from; i < items.size(); ++i) {
      if (!open) t += "<div class=\"unplaced\">\n<p>Items at lines past the end:</p>\n";
      open = true;
      Item(*items[i], true);
    }
  };
  rest(by_input_, input_item_);
  rest(by_output_, output_item_);
  if (open) t += "</div>\n";
  // Comes after the leftover items, since Item may still add to items_not_shown_ there.
  if (in_.left_out > 0 || out_.left_out > 0 || lines_cut_ > 0 || items_not_shown_ > 0) {
    t += "<p class=\"left-out\">Left out of this page: ";
    AppendNumber(t, in_.left_out);
    t += " lines of the setup and ";
    AppendNumber(t, out_.left_out);
    t += " of the output";
    if (lines_cut_ > 0) {
      t += "; ";
      AppendCount(t, lines_cut_, " line is shown cut", " lines are shown cut");
    }
    if (items_not_shown_ > 0) {
      t += "; ";
      AppendCount(t, items_not_shown_, " item", " items");
      t += ", for the page reached its size limit of ";
      AppendNumber(t, kPageBytes >> 20);
      t += " MiB (the worklist has them all)";
    }
    t += ".</p>\n";
  }
  t += "</body>\n</html>\n";
}

void SetupPageWriter::Row(std::string_view row_class, std::int64_t in_end, std::int64_t out_end) {
  // Taken before the cells move `number` on: they bound the search for items and tell ShowLine
  // where the row starts.
  const std::int64_t in_begin = in_.number + 1, out_begin = out_.number + 1;
  // No row is written when neither side has a line for it. A line that More reads here stays ahead
  // for the cell.
  if (!in_.More(in_end) && !out_.More(out_end)) return;
  const bool has_items = in_.Holds(in_begin, in_end) || out_.Holds(out_begin, out_end);
  bool shown = (whole_ || has_items) && text_.Size() + kLineRoom < kLinesStop;
  // A row with items is opened even after the lines have run out of room, so that its cards can
  // use the space kept for them; ShowLine then refuses its lines.
  if (has_items && text_.Size() + kItemRoom < kItemsStop) shown = true;
  std::string& t = *text_;
  if (shown) {
    FlushGapRow();
    t += "<tr class=\"";
    t += row_class;
    t += "\">";
  }
  // The cells run for a hidden row too: its lines must be read to reach the next row, and its
  // lines and items are counted as not shown.
  InputCell(shown, in_end, in_begin);
  OutputCell(shown, out_end, out_begin);
  if (shown) t += "</tr>\n";
}

bool SetupPageWriter::ShowLine(Side& side, std::int64_t n, std::int64_t row_begin) {
  // Room is tested first and binds whole pages too. In a condensed page, if kContextLines were 3,
  // a row starting at 20 would show 20 to 23 and after that the lines near an item.
  if (text_.Size() + kLineRoom >= kLinesStop) return false;
  return whole_ || n - row_begin <= kContextLines || side.NearFocus(n);
}

void SetupPageWriter::InputCell(bool shown, std::int64_t in_end, std::int64_t row_begin) {
  if (shown) *text_ += "<td class=\"in\">";
  while (in_.More(in_end)) {
    in_.Take();
    const std::int64_t n = in_.number;
    if (shown && ShowLine(in_, n, row_begin)) {
      // The note of lines left out goes where they were, before the next line shown.
      FlushGap(in_);
      Line("in", n, in_.line, false, 0);
    } else {
      ++in_.gap;
      ++in_.left_out;
    }
    // A card follows its line even when that line was left out, with the gap's note before it. In
    // a hidden row the items are counted and passed; otherwise WriteEnd would list them as past
    // the end.
    for (; input_item_ < by_input_.size() && by_input_[input_item_]->input_line <= n; ++input_item_) {
      if (shown) FlushGap(in_);
      if (shown) {
        Item(*by_input_[input_item_], true);
      } else {
        ++items_not_shown_;
      }
    }
    // Done per line, so a long cell does not gather in memory.
    text_.Spill();
  }
  if (shown) {
    // A shown row closes its own gaps, so those FlushGapRow finds come from hidden rows.
    FlushGap(in_);
    *text_ += "</td>";
  }
}

void SetupPageWriter::OutputCell(bool shown, std::int64_t out_end, std::int64_t row_begin) {
  if (shown) *text_ += "<td class=\"out\">";
  const std::vector<OriginRange>& ranges = page_.origins.Ranges();
  while (out_.More(out_end)) {
    out_.Take();
    const std::int64_t n = out_.number;
    while (range_ < ranges.size() && ranges[range_].first_output_line <= n) ++range_;
    // range_ is one past the range holding n, so this is the range OriginMap::Of(n) would give,
    // found without a search per line; null before the first range.
    const OriginRange* origin = range_ > 0 ? &ranges[range_ - 1] : nullptr;
    std::int64_t from = 0;
    if (origin && origin->kept_from != 0) {
      from = origin->kept_from;
    } else if (origin && origin->input_line > 0 && origin->input_line != command_) {
      from = origin->input_line;
    }
    if (shown && ShowLine(out_, n, row_begin)) {
      FlushGap(out_);
      Line("out", n, out_.line, std::binary_search(out_.focus.begin(), out_.focus.end(), n), from);
    } else {
      ++out_.gap;
      ++out_.left_out;
    }
    for (; output_item_ < by_output_.size() && by_output_[output_item_]->output_line <= n; ++output_item_) {
      if (shown) FlushGap(out_);
      if (shown) {
        // The card stands right under its line, so it need not name it.
        Item(*by_output_[output_item_], false);
      } else {
        ++items_not_shown_;
      }
    }
    text_.Spill();
  }
  if (shown) {
    FlushGap(out_);
    *text_ += "</td>";
  }
}

void SetupPageWriter::Line(std::string_view side, std::int64_t n, std::string_view bytes, bool marked,
                           std::int64_t from) {
  std::string& t = *text_;
  // Side and number make the id, as in-12 or out-12, so equal line numbers on the two sides do not
  // clash.
  t += marked ? "<div class=\"line marked\" id=\"" : "<div class=\"line\" id=\"";
  t += side;
  t += '-';
  AppendNumber(t, n);
  t += "\"><span class=\"no\">";
  AppendNumber(t, n);
  t += "</span><span class=\"text\">";
  // Cut before NameText and AppendHtml, so the limit and the count left out are in bytes of the
  // line as read, and no character reference is split.
  const std::size_t cut = CutAt(bytes, kShownLineBytes);
  AppendHtml(t, NameText(bytes.substr(0, cut)));
  t += "</span>";
  if (from != 0) {
    t += "<span class=\"from\">from line ";
    AppendNumber(t, from);
    t += "</span>";
  }
  // An output line an item names carries the item's code, its text on
  // hovering: the item is marked on both sides.
  if (marked && side == "out") {
    auto at = std::lower_bound(marks_.begin(), marks_.end(), n,
                               [](const PageItem* item, std::int64_t line) { return item->output_line < line; });
    // Several items can name one output line, and each adds a badge, in the order of the items.
    for (; at != marks_.end() && (*at)->output_line == n; ++at) {
      t += "<span class=\"badge kind-";
      t += WorkKindName((*at)->kind);
      t += "\" title=\"";
      AppendHtml(t, std::string_view((*at)->text).substr(0, CutAt((*at)->text, kShownBadgeBytes)));
      t += "\">";
      AppendHtml(t, (*at)->code);
      t += "</span>";
    }
  }
  if (cut < bytes.size()) {
    ++lines_cut_;
    AppendCutNote(t, bytes.size() - cut);
  }
  t += "</div>\n";
}

void SetupPageWriter::Item(const PageItem& item, bool name_output_line) {
  // Tested per card, since one row can hold many. The page does not shrink, so once a card is
  // refused the later ones are too.
  if (text_.Size() + kItemRoom >= kItemsStop) {
    ++items_not_shown_;
    return;
  }
  std::string& t = *text_;
  const std::string_view kind = WorkKindName(item.kind);
  t += "<div class=\"item kind-";
  t += kind;
  t += "\" data-code=\"";
  AppendHtml(t, item.code);
  t += "\" data-kind=\"";
  t += kind;
  t += "\"><span class=\"code\">";
  AppendHtml(t, item.code);
  t += "</span> <span class=\"kind\">";
  t += kind;
  t += "</span> <span class=\"text\">";
  const std::size_t cut = CutAt(item.text, kShownItemBytes);
  AppendHtml(t, std::string_view(item.text).substr(0, cut));
  t += "</span>";
  if (cut < item.text.size()) AppendCutNote(t, item.text.size() - cut);
  // A card at an input line, or one past the end, is away from the output line it names, so the
  // number is written out.
  if (name_output_line && item.output_line > 0) {
    t += "<span class=\"at\">output line ";
    AppendNumber(t, item.output_line);
    t += "</span>";
  }
  t += "</div>\n";
}

void SetupPageWriter::FlushGap(Side& side) {
  if (side.gap == 0) return;
  std::string& t = *text_;
  t += "<div class=\"gap\">";
  AppendCount(t, side.gap, " line left out</div>\n", " lines left out</div>\n");
  // left_out is not reset with it: that is the sum for the page's end, while `gap` is what the
  // next note owes.
  side.gap = 0;
}

void SetupPageWriter::FlushGapRow() {
  // With a gap on one side, both cells are still written, the other empty, to keep the table's two
  // columns.
  if (in_.gap == 0 && out_.gap == 0) return;
  *text_ += "<tr class=\"gap\"><td class=\"in\">";
  FlushGap(in_);
  *text_ += "</td><td class=\"out\">";
  FlushGap(out_);
  *text_ += "</td></tr>\n";
}

void AppendSettings(std::string& t, const IndexPage& index) {
  t += "<table id=\"settings\">\n";
  for (const auto& [name, value] : index.settings) {
    t += "<tr><th>";
    AppendHtml(t, name);
    t += "</th>";
    AppendCell(t, value);
    t += "</tr>\n";
  }
  t += "</table>\n";
}

void AppendTotals(std::string& t, const BatchTotals& totals) {
  const std::pair<std::string_view, std::int64_t> rows[] = {
      {"setups", totals.setups},
      {"converted", totals.converted},
      {"checked", totals.checked},
      {"failed", totals.failed},
      {"skipped", totals.skipped},
      {"not run", totals.not_run},
      {"setups with items", totals.with_items},
      {"setups with syntax errors", totals.with_syntax_errors},
      {"setups with action needed", totals.with_action_needed},
      {"setups with warnings", totals.with_warnings},
      {"lines read", totals.lines_read},
      {"lines written", totals.lines_written},
      {WorkKindName(WorkKind::SyntaxError), totals.syntax_errors},
      {WorkKindName(WorkKind::Warning), totals.warnings},
      {WorkKindName(WorkKind::Action), totals.action_needed},
      {WorkKindName(WorkKind::Information), totals.information},
      {WorkKindName(WorkKind::Copied), totals.copied},
  };
  t += "<table id=\"totals\">\n";
  for (const auto& [name, n] : rows) {
    t += "<tr><th>";
    t += name;
    t += "</th>";
    AppendNumberCell(t, n);
    t += "</tr>\n";
  }
  t += "</table>\n";
}

void AppendSetupRow(std::string& t, const IndexRow& row) {
  t += "<tr class=\"setup\"><td>";
  // A setup without a page keeps its row but gets no link.
  if (!row.page.empty()) {
    t += "<a href=\"";
    AppendHtml(t, row.page);
    t += "\">";
  }
  AppendHtml(t, row.setup);
  if (!row.page.empty()) t += "</a>";
  t += "</td>";
  AppendCell(t, row.output);
  t += "<td class=\"status\">";
  t += StatusName(row.status);
  t += "</td>";
  AppendNumberCell(t, row.lines_read);
  AppendNumberCell(t, row.lines_written);
  // The cells follow the order of by_kind, as do the columns of AppendKindHeadings; the two must
  // change together.
  for (std::int64_t n : row.by_kind) AppendNumberCell(t, n);
  t += "<td class=\"message\">";
  AppendHtml(t, row.message);
  t += "</td></tr>\n";
}

void AppendCodes(std::string& t, const IndexPage& index) {
  t += "<h2>Items by code</h2>\n<table id=\"codes\">\n<thead><tr><th>code</th><th>kind</th><th>items</th>"
       "<th>setups</th><th>what it is</th><th>what to do</th></tr></thead>\n<tbody>\n";
  const auto catalogue = Catalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    // Position i is the same entry in the catalogue and in both lists of counts. A list shorter
    // than the catalogue counts as zero, and a code without items gets no row.
    const std::int64_t count = i < index.totals.by_code.size() ? index.totals.by_code[i] : 0;
    if (count == 0) continue;
    const CatalogueEntry& e = catalogue[i];
    t += "<tr class=\"code\" id=\"code-";
    AppendHtml(t, e.code);
    t += "\"><td class=\"code\">";
    AppendHtml(t, e.code);
    t += "</td>";
    AppendCell(t, WorkKindName(e.kind));
    AppendNumberCell(t, count);
    AppendNumberCell(t, i < index.setups_by_code.size() ? index.setups_by_code[i] : 0);
    AppendCell(t, e.summary);
    AppendCell(t, e.edit);
    t += "</tr>\n";
  }
  t += "</tbody>\n</table>\n";
}

void AppendCopied(std::string& t, const IndexPage& index) {
  t += "<h2>Commands copied unchanged</h2>\n<table id=\"copied\">\n<thead><tr><th>command</th><th>copies</th>"
       "<th>setups</th></tr></thead>\n<tbody>\n";
  // The map yields the commands sorted by name, with the copies first in the pair and the setups
  // second.
  for (const auto& [name, counts] : index.copied) {
    t += "<tr class=\"copied\">";
    AppendCell(t, name);
    AppendNumberCell(t, counts.first);
    AppendNumberCell(t, counts.second);
    t += "</tr>\n";
  }
  t += "</tbody>\n</table>\n";
}

}  // namespace

void AppendHtml(std::string& out, std::string_view text) {
  // Start of the run not yet copied. For a<b, the character at 1 first copies "a", then adds its
  // reference and sets `plain` to 2; the append after the loop adds "b". `text` must not view
  // `out`, which may move as it grows.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view reference;
    switch (text[i]) {
      case '&':
        reference = "&amp;";
        break;
      case '<':
        reference = "&lt;";
        break;
      case '>':
        reference = "&gt;";
        break;
      case '"':
        reference = "&quot;";
        break;
      case '\'':
        reference = "&#39;";
        break;
      default:
        continue;
    }
    out.append(text, plain, i - plain);
    out += reference;
    plain = i + 1;
  }
  // When the last byte was replaced, `plain` equals text.size(), which append accepts, adding
  // nothing.
  out.append(text, plain);
}

std::string Html(std::string_view text) {
  std::string out;
  AppendHtml(out, text);
  return out;
}


// Reads the page's line functions to their end, so a second rendering needs a page with fresh
// ones.
void RenderSetupPage(const SetupPage& page, LineWriter& out) { SetupPageWriter(page, out).Write(); }

void RenderIndex(const IndexPage& index, LineWriter& out) {
  PageText text(out);
  std::string& t = *text;
  AppendHead(t, "Review of the run");
  t += "<h1>Review of the run</h1>\n<p class=\"program\">";
  AppendHtml(t, index.program);
  t += "</p>\n";
  AppendSettings(t, index);
  AppendTotals(t, index.totals);
  t += "<h2>Setups</h2>\n<table id=\"setups\">\n<thead><tr><th>input</th><th>output</th><th>status</th>"
       "<th>lines read</th><th>lines written</th>";
  AppendKindHeadings(t);
  t += "<th>message</th></tr></thead>\n<tbody>\n";
  for (const IndexRow& row : index.setups) {
    AppendSetupRow(t, row);
    // The rows grow with the run, so text is handed over as they come. The tables after them wait
    // for the final Flush, without which the last text would be lost.
    text.Spill();
  }
  t += "</tbody>\n</table>\n";
  AppendCodes(t, index);
  AppendCopied(t, index);
  t += "</body>\n</html>\n";
  text.Flush();
}
