/*
 * Renders setup pages and the index into a temporary file, reads the bytes back and checks them by
 * plain text search. Written supplies the HTML, and Ids, Between, Parts and Cells cut it into line
 * numbers, rows and cells by exact markup, so a change of class names, quoting or attribute order
 * in the pages fails here too. Setups are built in memory, with lambdas as line readers and with
 * origins and items filled by hand. Rendering uses up those readers even through a const
 * SetupPage, so a page serves one rendering and each test builds its own.
 */
#include "batch/review_pages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "batch/item_catalogue.h"

namespace {

// What `render` writes through a LineWriter.
template <typename Render>
std::string Written(Render render) {
  std::FILE* f = std::tmpfile();
  {
    // The writer works on the descriptor, beside the stream's own buffer, and is closed within
    // this block so that all its bytes are in the file before the size is asked for.
    LineWriter writer;
    writer.Attach(::fileno(f), "page");
    render(writer);
    writer.Close();
  }
  // The stream shares its offset with the descriptor, so ftell gives the end of what the writer
  // wrote, which is the length of the page.
  std::string bytes(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  // Trimmed to what was really read, so that a short read leaves no NUL bytes at the end to
  // confuse the searches.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  return bytes;
}

// A reader of `lines`, one at each call.
std::function<bool(std::string&)> LinesOf(std::vector<std::string> lines) {
  // The closure owns the lines and its position, so copies of the function advance separately. At
  // the end it returns false at every further call and leaves `line` as it was.
  return [lines = std::move(lines), at = std::size_t{0}](std::string& line) mutable {
    if (at == lines.size()) return false;
    line = lines[at++];
    return true;
  };
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  // The search goes on after the whole match, so overlapping matches count once. `what` must not
  // be empty, or the position would never advance.
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The numbers N of the ids `prefix`N in `html`, in order.
std::vector<std::int64_t> Ids(std::string_view html, std::string_view prefix) {
  std::vector<std::int64_t> ids;
  // The opening quote is part of the pattern, so the prefix has to start the id: "in-" does not
  // match within some longer name.
  const std::string open = "id=\"" + std::string(prefix);
  for (auto at = html.find(open); at != std::string_view::npos; at = html.find(open, at + 1)) {
    // Twenty characters hold the longest 64-bit number with its sign. stoll stops at the closing
    // quote, so `id="in-12">` gives 12, and it throws if no number follows the prefix.
    ids.push_back(std::stoll(std::string(html.substr(at + open.size(), 20))));
  }
  return ids;
}

// The text between `open` and the `close` after it, from `from` on ("" none).
std::string_view Between(std::string_view text, std::string_view open, std::string_view close,
                         std::size_t from = 0) {
  auto begin = text.find(open, from);
  if (begin == std::string_view::npos) return {};
  begin += open.size();
  // Without a `close` the find gives npos, the length becomes huge and substr returns the rest of
  // the text. The result is a view into `text`, which must outlive it.
  return text.substr(begin, text.find(close, begin) - begin);
}

// The parts of `text` that each begin with `open`, to the next one.
std::vector<std::string_view> Parts(std::string_view text, std::string_view open) {
  std::vector<std::string_view> parts;
  for (auto at = text.find(open); at != std::string_view::npos;) {
    auto next = text.find(open, at + 1);
    // What stands before the first `open` is dropped, and the last part runs to the end of `text`.
    // Callers that need an exact last row pass in one table and not the whole page.
    parts.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    at = next;
  }
  return parts;
}

// The text of each cell of a table row, tags removed.
std::vector<std::string> Cells(std::string_view row) {
  std::vector<std::string> cells;
  for (std::string_view cell : Parts(row, "<td")) {
    cell = cell.substr(0, cell.find("</td>"));
    std::string text;
    bool in_tag = false;
    for (char c : cell) {
      // The order of these three tests keeps both brackets out: "<" sets the flag before the
      // append and ">" clears it after. Character references are not decoded, so expected cells
      // are written with &lt; and the like.
      if (c == '<') in_tag = true;
      if (!in_tag) text += c;
      if (c == '>') in_tag = false;
    }
    cells.push_back(text);
  }
  return cells;
}

// What every page must be: whole, self-contained, printable, with no script.
void ExpectSelfContained(std::string_view html) {
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(std::string_view::npos, html.find("<meta charset=\"utf-8\">"));
  EXPECT_FALSE(Between(html, "<title>", "</title>").empty());
  EXPECT_NE(std::string_view::npos, html.find("@media print"));
  EXPECT_EQ(std::string_view::npos, html.find("<script"));
  EXPECT_EQ(std::string_view::npos, html.find("<link"));
  EXPECT_EQ(std::string_view::npos, html.find(" src="));
  // Bars absolute and scheme-relative addresses alike. It searches shown text too, so a setup
  // tested with this function must not have two slashes in a row in its cards, names or messages.
  EXPECT_EQ(std::string_view::npos, html.find("//")) << "nothing fetched from elsewhere";
  EXPECT_TRUE(html.ends_with("</html>\n"));
}

// The case of "&amp;" pins that an ampersand is escaped even where the input already looks like a
// reference; otherwise the page would show a different text from the card.
TEST(ReviewPages, HtmlEscapesEveryCharacterOfMarkup) {
  const struct {
    std::string_view text, html;
  } cases[] = {
      {"plain text", "plain text"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a & b", "a &amp; b"},
      {"\"quoted\" 'and'", "&quot;quoted&quot; &#39;and&#39;"},
      {"&amp;", "&amp;amp;"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.html, Html(c.text)) << c.text;
}

// A small setup with every kind of item, a kept list and hostile cards.
SetupPage SmallSetup() {
  SetupPage page;
  page.setup = "d/<b>s.sps";
  page.output = "d/S.SPX";
  page.lines_read = 9;
  page.lines_written = 8;
  page.by_kind[0] = 1;
  page.next_input_line = LinesOf({
      "TITLE          <script>alert(1)</script>",  // 1
      "RUN NAME       'A & B'",                     // 2
      "VARIABLE LIST  A,B",                         // 3: writes nothing itself
      "INPUT FORMAT   FIXED(2F1.0)",                // 4
      "COMPUTE        X = A",                       // 5
      "               + B",                         // 6
      "FREQUENCIES    GENERAL=ALL",                 // 7
      "\xff\x01 bytes",                             // 8
      std::string(100000, 'X'),                     // 9
  });
  page.next_output_line = LinesOf({
      "* the header",                              // 1
      "TITLE '<script>alert(1)</script>'.",        // 2
      "SUBTITLE 'A & B'.",                         // 3
      "DATA LIST FIXED",                           // 4
      "  /A 1 B 2.",                               // 5: the kept list
      "COMPUTE X = A + B.",                        // 6: written when line 7 closed it
      "FREQUENCIES GENERAL=ALL.",                  // 7
      "\xff out",                                  // 8
  });
  page.origins.Begin(1, 0);
  page.origins.Begin(2, 1);
  page.origins.Begin(3, 2);
  page.origins.Begin(4, 4);
  page.origins.Begin(5, 4, 3);
  page.origins.Begin(6, 5);
  page.origins.Begin(7, 7);
  page.origins.Begin(8, 8);
  // After the kind and code come the input line and the output line, where 0 means none on that
  // side. The six items cover both sides, one side alone and neither, which decides where an item
  // is placed.
  page.items = {
      {WorkKind::Warning, "W01", 2, 0, "RUN NAME is a <b>subtitle</b> now"},
      {WorkKind::Action, "A01", 4, 5, "check the list's columns"},
      {WorkKind::SyntaxError, "E01", 6, 6, "a bad \"operand\""},
      {WorkKind::Information, "I01", 0, 3, "a line of the output alone"},
      {WorkKind::Copied, "C01", 7, 7, "FREQUENCIES copied unchanged"},
      {WorkKind::Warning, "W08", 0, 0, "hardly a setup"},
  };
  page.previous = "setup-1.html";
  page.next = "setup-3.html";
  return page;
}

TEST(ReviewPages, ASetupPageShowsEachCommandsCardsBesideTheLinesTheyBecame) {
  const SetupPage page = SmallSetup();
  const std::string html = Written([&](LineWriter& w) { RenderSetupPage(page, w); });
  ExpectSelfContained(html);
  // The 9 and 8 lines are far below kWholePageLines, so all are shown. Comparing the whole
  // sequence also catches a line shown twice or out of order.
  EXPECT_EQ((std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}), Ids(html, "in-"));
  EXPECT_EQ((std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}), Ids(html, "out-"));

  const std::string_view table = Between(html, "<table class=\"side-by-side\">", "</table>");
  // The pattern leaves out the closing quote so that a row with a further class beside "command"
  // is found as well.
  const std::vector<std::string_view> rows = Parts(table, "<tr class=\"command");
  const struct {
    std::vector<std::int64_t> in, out;
  } expected[] = {
      {{}, {1}}, {{1}, {2}}, {{2, 3}, {3}}, {{4}, {4, 5}}, {{5, 6}, {6}}, {{7}, {7}}, {{8, 9}, {8}},
  };
  // Must stop the test on a mismatch, because the loop below uses the row's number as an index
  // into `expected`.
  ASSERT_EQ(std::size(expected), rows.size()) << table;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(expected[r].in, Ids(Between(rows[r], "<td class=\"in\">", "</td>"), "in-")) << rows[r];
    EXPECT_EQ(expected[r].out, Ids(Between(rows[r], "<td class=\"out\">", "</td>"), "out-")) << rows[r];
  }
  EXPECT_NE(std::string_view::npos, rows[0].find("header")) << "the header's row is told apart";
  EXPECT_NE(std::string_view::npos, Between(rows[3], "id=\"out-5\"", "</div>").find("from line 3"))
      << "a kept list's line names the command it came from";
  EXPECT_EQ(std::string_view::npos, Between(rows[3], "id=\"out-4\"", "</div>").find("from line"));

  // Every text escaped; the raw bytes of lines shown by the lists' rule.
  EXPECT_NE(std::string::npos, html.find("&lt;script&gt;alert(1)&lt;/script&gt;"));
  EXPECT_NE(std::string::npos, html.find("&#39;A &amp; B&#39;"));
  EXPECT_NE(std::string::npos, html.find("d/&lt;b&gt;s.sps"));
  EXPECT_NE(std::string::npos, html.find("\\xFF\\x01 bytes"));
  EXPECT_NE(std::string::npos, html.find("\\xFF out"));
  // One X more than the limit is enough to prove the cut: the card has 100000 of them, and any run
  // of 401 would be found.
  EXPECT_EQ(std::string::npos, html.find(std::string(kShownLineBytes + 1, 'X'))) << "a long line is shown cut";
  EXPECT_NE(std::string::npos, Between(html, "id=\"in-9\"", "</div>").find("cut"));

  EXPECT_NE(std::string::npos, html.find("<a rel=\"prev\" href=\"setup-1.html\">"));
  EXPECT_NE(std::string::npos, html.find("<a rel=\"next\" href=\"setup-3.html\">"));
  EXPECT_NE(std::string::npos, html.find("href=\"index.html\""));
}

TEST(ReviewPages, EachItemIsMarkedOnceBesideItsLineAndTheOutputLineItNamesIsMarked) {
  const SetupPage page = SmallSetup();
  const std::string html = Written([&](LineWriter& w) { RenderSetupPage(page, w); });
  // The space after "item" is deliberate: an item element has a second class, and names that
  // merely begin with "item" are not counted.
  EXPECT_EQ(page.items.size(), Count(html, "class=\"item ")) << html;
  // Where each item must stand: after its line, before the next element's line.
  const struct {
    std::string_view code, kind, after, text;
  } placed[] = {
      {"W01", "warning", "id=\"in-2\"", "RUN NAME is a &lt;b&gt;subtitle&lt;/b&gt; now"},
      {"A01", "action", "id=\"in-4\"", "check the list&#39;s columns"},
      {"E01", "syntax-error", "id=\"in-6\"", "a bad &quot;operand&quot;"},
      {"I01", "information", "id=\"out-3\"", "a line of the output alone"},
      {"C01", "copied", "id=\"in-7\"", "FREQUENCIES copied unchanged"},
  };
  for (const auto& p : placed) {
    const std::string mark = "data-code=\"" + std::string(p.code) + "\" data-kind=\"" + std::string(p.kind) + "\"";
    // With exactly one match, the find below surely lands on this item and not on a second copy of
    // it.
    ASSERT_EQ(1u, Count(html, mark)) << p.code;
    const auto line = html.find(p.after);
    const auto item = html.find(mark);
    EXPECT_LT(line, item) << p.code;
    // The search starts one character into the line's own id, so that this id is not found again.
    // Any other id before the item would mean that another line stands between them.
    EXPECT_EQ(std::string::npos, html.substr(line + 1, item - line).find("id=\"")) << p.code << " not beside its line";
    const std::string_view element = Between(html, mark, "</div>");
    EXPECT_NE(std::string_view::npos, element.find(p.text)) << p.code;
    EXPECT_NE(std::string_view::npos, element.find(p.code)) << p.code << " shows its code";
  }
  const auto whole_setup = html.find("data-code=\"W08\"");
  EXPECT_LT(whole_setup, html.find("class=\"side-by-side\"")) << "an item of no line stands above the table";

  std::set<std::int64_t> marked;
  for (std::int64_t n : Ids(html, "out-")) {
    // The classes and the id are matched as one string, so the marking is tied to this very line.
    if (html.find("class=\"line marked\" id=\"out-" + std::to_string(n) + "\"") != std::string::npos) marked.insert(n);
  }
  EXPECT_EQ((std::set<std::int64_t>{3, 5, 6, 7}), marked);
}

TEST(ReviewPages, LinesOfAnEarlierCommandAndItemsPastTheEndAreStillShownOnce) {
  SetupPage page;
  page.setup = "s.sps";
  page.lines_read = 4;
  page.lines_written = 4;
  page.next_input_line = LinesOf({"A", "B", "C", "D"});
  page.next_output_line = LinesOf({"a", "c", "a again", "d"});
  page.origins.Begin(1, 1);
  page.origins.Begin(2, 3);
  page.origins.Begin(3, 1);  // written for line 1 after line 3's
  page.origins.Begin(4, 4);
  page.items = {{WorkKind::SyntaxError, "E01", 5, 0, "at the end of the setup"},
                {WorkKind::Information, "I01", 0, 9, "past the output"}};
  const std::string html = Written([&](LineWriter& w) { RenderSetupPage(page, w); });
  const std::vector<std::string_view> rows = Parts(html, "<tr class=\"command");
  ASSERT_EQ(3u, rows.size()) << html;
  EXPECT_EQ((std::vector<std::int64_t>{2, 3}), Ids(Between(rows[1], "<td class=\"out\">", "</td>"), "out-"));
  EXPECT_NE(std::string_view::npos, Between(rows[1], "id=\"out-3\"", "</div>").find("from line 1"));
  EXPECT_EQ(1u, Count(html, "data-code=\"E01\""));
  EXPECT_EQ(1u, Count(html, "data-code=\"I01\""));
}

// A setup of `lines` lines, every tenth a command, each line written once.
SetupPage LongSetup(std::int64_t lines, std::string card) {
  SetupPage page;
  page.setup = "big.sps";
  page.lines_read = page.lines_written = lines;
  page.next_input_line = [n = std::int64_t{0}, lines, card](std::string& line) mutable {
    if (n++ == lines) return false;
    line = card;
    return true;
  };
  // Copying the function copies its counter while it is still 0, so the two sides are read
  // independently and each gives `lines` lines.
  page.next_output_line = page.next_input_line;
  for (std::int64_t first = 1; first <= lines; first += 10) page.origins.Begin(first, first);
  return page;
}

TEST(ReviewPages, AMillionLinesShowOnlyTheCommandsWithItemsWithinTheSizeLimit) {
  constexpr std::int64_t kLines = 1000000;
  SetupPage page = LongSetup(kLines, "COMPUTE        X = 1");
  // The second item has no output line and the third no input line, so a command must be chosen
  // for display from either side alone.
  page.items = {
      {WorkKind::Action, "A01", 17, 17, "early"},
      {WorkKind::Warning, "W01", 500005, 0, "middle"},
      {WorkKind::Information, "I01", 0, 750003, "of the output"},
      {WorkKind::SyntaxError, "E01", 999998, 999998, "late"},
  };
  const std::string html = Written([&](LineWriter& w) { RenderSetupPage(page, w); });
  ExpectSelfContained(html);
  EXPECT_LT(html.size(), kPageBytes);
  EXPECT_EQ(page.items.size(), Count(html, "class=\"item ")) << "every item is shown";
  for (std::string_view code : {"A01", "W01", "I01", "E01"}) {
    EXPECT_NE(std::string::npos, html.find("data-code=\"" + std::string(code) + "\"")) << code;
  }
  const std::vector<std::int64_t> in = Ids(html, "in-");
  const std::set<std::int64_t> shown(in.begin(), in.end());
  for (std::int64_t n : {11, 14, 17, 20, 500001, 500005, 500008, 999991, 999998, 1000000}) {
    EXPECT_TRUE(shown.count(n)) << "line " << n << ": a command with items, its first lines or an item's context";
  }
  for (std::int64_t n : {1, 10, 21, 500009, 400000, 750005, 999990}) {
    EXPECT_FALSE(shown.count(n)) << "line " << n << " is far from every item";
  }
  EXPECT_NE(std::string::npos, html.find("class=\"line marked\" id=\"out-750003\""));
  EXPECT_NE(std::string::npos, html.find("class=\"line marked\" id=\"out-999998\""));
  // The expected numbers come from the ids found on the page, so the notice is held to what is
  // really shown and not to a figure fixed here.
  const std::string said = "Left out of this page: " + std::to_string(kLines - static_cast<std::int64_t>(in.size())) +
                           " lines of the setup and " +
                           std::to_string(kLines - static_cast<std::int64_t>(Ids(html, "out-").size())) + " of the output";
  EXPECT_NE(std::string::npos, html.find(said)) << "the page says how many lines it left out";
}

TEST(ReviewPages, APageOfLinesFullOfMarkupStopsShowingLinesBeforeItsLimitButShowsItsItems) {
  // Every byte of these lines takes six on the page: shown whole, 5,000 of
  // them would pass the limit threefold.
  SetupPage page = LongSetup(kWholePageLines, std::string(kShownLineBytes * 3, '"'));
  page.items = {{WorkKind::Action, "A01", kWholePageLines - 1, kWholePageLines - 1, "at the end"}};
  const std::string html = Written([&](LineWriter& w) { RenderSetupPage(page, w); });
  ExpectSelfContained(html);
  EXPECT_LT(html.size(), kPageBytes);
  EXPECT_EQ(1u, Count(html, "data-code=\"A01\""));
  EXPECT_NE(std::string::npos, html.find("id=\"in-1\"")) << "lines are shown until the page is nearly full";
  EXPECT_NE(std::string::npos, html.find("Left out of this page: "));
  EXPECT_NE(std::string::npos, html.find(" shown cut"));
}

TEST(ReviewPages, TheIndexListsEverySetupTheItemsByCodeAndTheCopiedCommands) {
  const auto catalogue = Catalogue();
  // The test gives items to entries 0 and 2 and none to entry 1, to see that an entry without
  // items gets no row even between two that have them.
  ASSERT_GE(catalogue.size(), 3u);
  IndexPage index;
  index.program = "the program 1.0";
  index.settings = {{"style", "<upper>"}, {"jobs", "4"}};
  SetupResult converted, failed;
  converted.status = SetupStatus::Converted;
  converted.counts.lines_read = 30;
  converted.counts.lines_written = 41;
  converted.warnings = 2;
  converted.copied = 1;
  // by_code runs parallel to the catalogue, one count for each entry, so it needs the catalogue's
  // size before it is indexed.
  converted.by_code.assign(catalogue.size(), 0);
  converted.by_code[0] = 2;
  converted.by_code[2] = 1;
  failed.status = SetupStatus::Failed;
  // The converted result is added twice, so entry 0 totals 2 + 2 = 4 items and entry 2 totals 1 +
  // 1 = 2. These are the counts expected in the codes table.
  for (const SetupResult* r : {&converted, &failed, &converted}) index.totals.Add(*r);
  index.setups_by_code.assign(catalogue.size(), 0);
  index.setups_by_code[0] = 2;
  index.setups_by_code[2] = 2;
  // The rows are filled by hand and must agree with the results above. In the five counts by kind,
  // the second is the warnings and the last the copied commands; the empty braces of the failed
  // setup stand for zeros and must be shown as "0".
  index.setups = {
      {"a/<one>.sps", "a/ONE.SPX", "setup-1.html", SetupStatus::Converted, 30, 41, {0, 2, 0, 0, 1}, ""},
      {"a/two.sps", "", "", SetupStatus::Failed, 0, 0, {}, "cannot open input file a/two.sps: <denied>"},
      {"a/three.sps", "a/THREE.SPX", "setup-3.html", SetupStatus::Converted, 30, 41, {0, 2, 0, 0, 1}, ""},
  };
  index.copied = {{"FREQUENCIES", {2, 2}}};
  const std::string html = Written([&](LineWriter& w) { RenderIndex(index, w); });
  ExpectSelfContained(html);
  EXPECT_NE(std::string::npos, html.find("&lt;upper&gt;")) << "the settings";
  EXPECT_NE(std::string::npos, html.find("the program 1.0"));

  const std::vector<std::string_view> rows =
      Parts(Between(html, "<table id=\"setups\">", "</table>"), "<tr class=\"setup\">");
  ASSERT_EQ(3u, rows.size());
  // Eleven cells: name, output, status, lines read, lines written, the five kinds and the message.
  // An empty one still has its cell, or the later columns would shift.
  const std::vector<std::string> columns[] = {
      {"a/&lt;one&gt;.sps", "a/ONE.SPX", "converted", "30", "41", "0", "2", "0", "0", "1", ""},
      {"a/two.sps", "", "failed", "0", "0", "0", "0", "0", "0", "0", "cannot open input file a/two.sps: &lt;denied&gt;"},
      {"a/three.sps", "a/THREE.SPX", "converted", "30", "41", "0", "2", "0", "0", "1", ""},
  };
  for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(columns[r], Cells(rows[r])) << rows[r];
  EXPECT_NE(std::string_view::npos, rows[0].find("<td><a href=\"setup-1.html\">"));
  EXPECT_EQ(std::string_view::npos, rows[1].find("<a ")) << "a setup not converted has no page";

  // This pattern stops before the ">" because a code's row has its id after the class.
  const std::vector<std::string_view> codes =
      Parts(Between(html, "<table id=\"codes\">", "</table>"), "<tr class=\"code\"");
  ASSERT_EQ(2u, codes.size()) << "only the codes with items";
  // Maps the two rows to catalogue entries 0 and 2, passing over entry 1.
  for (std::size_t i : {0u, 1u}) {
    const CatalogueEntry& e = catalogue[i == 0 ? 0 : 2];
    const std::vector<std::string> cells = Cells(codes[i]);
    EXPECT_NE(std::string_view::npos, codes[i].find("id=\"code-" + std::string(e.code) + "\""));
    EXPECT_EQ((std::vector<std::string>{std::string(e.code), std::string(WorkKindName(e.kind)),
                                        i == 0 ? "4" : "2", "2", Html(e.summary), Html(e.edit)}),
              cells);
  }
  const std::vector<std::string_view> copied = Parts(Between(html, "<table id=\"copied\">", "</table>"), "<tr class");
  ASSERT_EQ(1u, copied.size());
  EXPECT_EQ((std::vector<std::string>{"FREQUENCIES", "2", "2"}), Cells(copied[0]));
}

}  // namespace
