// Fuzz target over the finish step. The first byte chooses the answers as
// the conversion target reads it (bits 0-4), and bits 5-7 the length of the
// file names a handles mapping gives every handle of the setup (none at 0,
// some long enough for a continuation line, or for one only on a card of
// 80 columns); the rest
// is the setup. Each run converts the setup plainly and with the finish
// step, both in a private directory. Besides the sanitizers, a run fails
// when the diff of the finish step, applied to the plain output, does not
// give the finished one; when a setup without edits has a diff or a changed
// output; when the lines counted are not the finished output's; when the
// finished output has a line end other than CR LF; or when an item the
// finished worklist keeps is not one of the plain worklist's, standing at
// the same line as it is finished.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "batch/item_catalogue.h"
#include "batch/options.h"
#include "batch/setup_conversion.h"
#include "batch/worklist.h"
#include "fuzz_support.h"

namespace {

const std::filesystem::path& WorkDirectory() {
  static const PrivateDirectory dir("korvanel-finish-fuzz");
  return dir.path();
}

// The lines of `text`, each with its line end.
std::vector<std::string_view> LinesWithEnds(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// A number of a hunk header at `at`, moved past it.
std::int64_t Number(std::string_view line, std::size_t& at) {
  std::int64_t n = 0;
  Check(at < line.size() && line[at] >= '0' && line[at] <= '9', "a hunk header holds its numbers");
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') n = n * 10 + (line[at++] - '0');
  return n;
}

// `old` with the one file entry of unified diff `diff` applied, as patch
// applies it: each hunk at the lines it names, its context and deleted
// lines checked against them.
std::string Patched(std::string_view old, std::string_view diff) {
  const std::vector<std::string_view> from = LinesWithEnds(old);
  const std::vector<std::string_view> lines = LinesWithEnds(diff);
  Check(lines.size() >= 2 && lines[0].starts_with("--- ") && lines[1].starts_with("+++ "),
        "the diff begins with its two file lines");
  std::string out;
  std::size_t copied = 0;  // lines of `old` written so far
  for (std::size_t i = 2; i < lines.size();) {
    const std::string_view header = lines[i++];
    Check(header.starts_with("@@ -"), "a hunk begins with its header");
    std::size_t at = 4;
    const std::int64_t old_start = Number(header, at);
    std::int64_t old_count = 1;
    if (header[at] == ',') old_count = Number(header, ++at);
    // The hunk's old lines begin at old_start (after it when it has none).
    const std::size_t first = static_cast<std::size_t>(old_count == 0 ? old_start : old_start - 1);
    Check(first >= copied && first <= from.size(), "the hunks follow one another within the file");
    for (; copied < first; ++copied) out.append(from[copied]);
    std::int64_t seen = 0;
    for (; i < lines.size() && !lines[i].starts_with("@@ "); ++i) {
      const std::string_view line = lines[i];
      Check(!line.empty(), "no line of a hunk is empty");
      const std::string_view body = line.substr(1);
      if (line[0] == ' ' || line[0] == '-') {
        Check(copied < from.size() && from[copied] == body, "a hunk's context and deleted lines are the file's");
        if (line[0] == ' ') out.append(body);
        ++copied;
        ++seen;
      } else {
        Check(line[0] == '+', "a hunk's line is context, deleted or added");
        out.append(body);
      }
    }
    Check(seen == old_count, "a hunk holds the old lines its header counts");
  }
  for (; copied < from.size(); ++copied) out.append(from[copied]);
  return out;
}

// The worklist's rows in `text`, each split into its fields.
std::vector<std::vector<std::string>> Rows(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row(1);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        row.back() += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        row.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.push_back(std::move(row));
      row.assign(1, std::string());
      ++i;
    } else {
      row.back() += c;
    }
  }
  Check(!quoted && row.size() == 1 && row[0].empty(), "the worklist ends with a whole row");
  return rows;
}

// Each item the finished worklist keeps is one of the plain worklist's, and
// stands at a line of the finished output that is the line it stood at in
// the plain one.
void CheckKeptItems(std::string_view plain_rows, std::string_view plain, std::string_view finished_rows,
                    std::string_view finished) {
  const std::vector<std::string_view> before = LinesWithEnds(plain), after = LinesWithEnds(finished);
  std::vector<std::vector<std::string>> left = Rows(plain_rows);
  for (const std::vector<std::string>& row : Rows(finished_rows)) {
    Check(row.size() == 7, "a worklist row has its seven fields");
    if (row[4] == "applied") {
      Check(!row[5].empty(), "an applied row has its code");
      continue;
    }
    // The first plain row alike but for its line.
    const auto same = std::find_if(left.begin(), left.end(), [&](const std::vector<std::string>& p) {
      return p.size() == 7 && p[2] == row[2] && p[4] == row[4] && p[5] == row[5] && p[6] == row[6];
    });
    Check(same != left.end(), "an item kept is one of the plain conversion's");
    Check(row[3].empty() == (*same)[3].empty(), "an item kept keeps a line where it had one");
    if (!row[3].empty()) {
      const std::size_t was = std::stoul((*same)[3]), is = std::stoul(row[3]);
      Check(was >= 1 && was <= before.size() && is >= 1 && is <= after.size() && before[was - 1] == after[is - 1],
            "an item kept stands at its line of the finished output");
    }
    left.erase(same);
  }
}

// Each handle of a file handle line in `text`, mapped to a name of
// `length` bytes (holding an apostrophe and a blank, as real names may).
HandleFiles MappedHandles(std::string_view text, std::size_t length) {
  HandleFiles files;
  constexpr std::string_view kHandle = "file handle ";
  for (std::string_view line : LinesWithEnds(text)) {
    if (!line.starts_with(kHandle)) continue;
    line.remove_prefix(kHandle.size());
    const std::string handle(line.substr(0, line.find(' ')));
    std::string name = "o'b " + handle;
    name.resize(length, 'x');
    AddHandle(handle, name, files);
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const JobSettings settings = PrepareJobs(WorkDirectory().string());
  // With its apostrophe counted twice, a name of 59 bytes or less fits a
  // continuation line after NUMBERED, of 67 or less one of a card.
  static constexpr std::size_t kLengths[] = {0, 8, 40, 56, 59, 60, 66, 67};
  const std::size_t length = kLengths[static_cast<std::uint8_t>(data[0]) >> 5];
  std::string_view input(reinterpret_cast<const char*>(data), size);
  BatchOptions options;
  options.answers = TakeAnswers(input);
  options.existing = ExistingOutput::Overwrite;
  const std::filesystem::path dir = WorkDirectory() / "run";
  std::filesystem::create_directory(dir);
  const std::filesystem::path in = dir / "SETUP.SPS";
  WriteWhole(in, input);

  ItemLists lists;
  lists.worklist = true;
  lists.codes = true;
  const std::string plain_path = (dir / "PLAIN.SPX").string(), finished_path = (dir / "FINISHED.SPX").string();
  SetupResult plain = ConvertSetup(in.string(), plain_path, options, settings, lists, nullptr);
  Check(plain.status == SetupStatus::Converted, "the plain conversion ends well");
  const std::string converted = ReadWhole(plain_path);
  const std::string plain_rows = plain.items.Text();

  options.finish = true;
  options.diff = "diff";
  if (length > 0) options.handle_files = MappedHandles(converted, length);
  SetupResult finished = ConvertSetup(in.string(), finished_path, options, settings, lists, nullptr);
  Check(finished.status == SetupStatus::Converted, "the finished conversion ends well");
  const std::string text = ReadWhole(finished_path);
  CheckLineEnds(text);
  Check(finished.counts.lines_written == static_cast<std::int64_t>(LinesWithEnds(text).size()),
        "lines written are the finished output's lines");
  const std::string& diff = finished.diff.Text();
  if (finished.edits == 0) {
    Check(diff.empty() && text == converted, "a setup without edits keeps its output and has no diff");
  } else {
    Check(Patched(converted, diff) == text, "the diff takes the plain output to the finished one");
  }
  CheckKeptItems(plain_rows, converted, finished.items.Text(), text);
  std::filesystem::remove_all(dir);
  return 0;
}
