// The review pages as HTML: a setup's cards beside the lines they became, and the index of the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/review_model.h"
#include "platform/text_files.h"

// What a setup's page shows whole, and how large any page may grow.
// A setup of up to kWholePageLines lines read and written is shown line by
// line. A larger one shows only the commands that have items, on each side
// their first line and the kContextLines after it and the lines within
// kContextLines of a line an item points at, and tells how many lines it
// left out. Whatever the input, a page stays
// under kPageBytes: a line is shown cut to kShownLineBytes of its bytes
// and an item's text to kShownItemBytes, each saying so, and once the page
// nears its size it shows no more lines, then no more items, and tells
// how many it left out.
inline constexpr std::int64_t kWholePageLines = 5000;
inline constexpr std::int64_t kContextLines = 3;
inline constexpr std::size_t kShownLineBytes = 400;
inline constexpr std::size_t kShownItemBytes = 2000;
inline constexpr std::size_t kShownBadgeBytes = 200;  // of an item's text, on its output line
inline constexpr std::size_t kPageBytes = 4 << 20;

// `text` added at the end of `out` with &, <, >, " and ' written as
// character references: fit for an element's text and a quoted attribute.
void AppendHtml(std::string& out, std::string_view text);
std::string Html(std::string_view text);

// How a page's links to its neighbours are written around their targets,
// which the pages' directory fills in, or covers with a comment where there
// is no neighbour.
inline constexpr std::string_view kPreviousLinkOpen = "<a rel=\"prev\" href=\"";
inline constexpr std::string_view kPreviousLinkClose = "\">previous setup with items</a>";
inline constexpr std::string_view kNextLinkOpen = "<a rel=\"next\" href=\"";
inline constexpr std::string_view kNextLinkClose = "\">next setup with items</a>";

// Writes `page` as one self-contained HTML page (inline style, no script,
// nothing fetched; the only links lead to page.index, page.previous and
// page.next). A table of class "side-by-side" holds one row of class
// "command" for each command that wrote output: its cards in the cell of
// class "in" beside the output lines its conversion wrote in the cell of
// class "out"; the header lines in a first row of its own with nothing on
// the left; the cards before the first such command in a row of their
// own. Each line shown is an element with the id "in-N" or "out-N" that
// shows N. Each item is one element of class "item" with "data-code" and
// "data-kind", beside its input line, else beside its output line, else
// (an item of the whole setup) above the table; the output line an item
// names has the class "marked"; lines of a kept list say which command's
// they were. Reads the lines once through page.next_input_line and
// page.next_output_line, holding one line of each, so that a setup of any
// size is shown in bounded memory. Write failures throw as `out` does.
void RenderSetupPage(const SetupPage& page, LineWriter& out);

// Writes `index` as one self-contained HTML page: the program, the
// settings and the totals; a table with the id "setups" with one row of
// class "setup" for each setup (its name, linked to its page when it has
// one, then its output, status, lines read and written, its items by kind
// and its message); a table with the id "codes" with a row of class "code"
// and the id "code-" and the code for each catalogue entry with items (its
// kind, count, the setups affected, the catalogue's summary and edit); and
// a table with the id "copied" of the commands copied unchanged, each with
// its copies and setups.
void RenderIndex(const IndexPage& index, LineWriter& out);
