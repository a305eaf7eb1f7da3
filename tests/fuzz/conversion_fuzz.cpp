// Fuzz target over the whole conversion engine. The first byte chooses the
// three answers:
//   bit 0     output style: Condensed (0) or Convenient (1)
//   bit 1     missing values: Missing (0) or Ignore (1)
//   bits 2-3  blanks answer: sysmis, 0, -9 or SYSMIS
//   bit 4     the blanks answer is instead the first line of what follows,
//             as a user could type it (the dialogue refuses quotes)
// and the rest is the setup. Each run converts in a private scratch
// directory and empties it afterwards; the directory goes when the fuzzer
// ends. Besides the sanitizers, a run fails on what no input may cause: a
// file failure, a setup that is changed, an output without its header
// lines or with a line end other than CR LF, an error or item of advice told
// at another line than the one it has in the output, or counts that differ
// from the output.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "driver/conversion_harness.h"
#include "core/conversion_notes.h"
#include "core/vocabulary.h"
#include "platform/fatal_error.h"
#include "platform/scripted_console.h"
#include "fuzz_support.h"

namespace {

const std::filesystem::path& WorkDirectory() {
  static const PrivateDirectory dir("korvanel-fuzz");
  return dir.path();
}

// The items a conversion tells of, kept to be found in its output.
class NoteRecorder : public ConversionNotes {
 public:
  struct Item {
    NoteKind kind;
    std::int64_t output_line;
    std::vector<std::string> lines;
  };
  const std::array<bool, 256>& MarkedBytes() const override { return marked; }
  void LineRead(std::int64_t line_no, std::string_view line, const LineCut* cut, bool line_marked) override {
    Check(line_no == lines_read + 1, "lines are told one after the other");
    // Marked bytes kept are told (those dropped only the reader sees).
    if (cut == nullptr) {
      Check(line_marked == std::any_of(line.begin(), line.end(),
                                       [this](char c) { return marked[static_cast<unsigned char>(c)]; }),
            "a line is marked when it holds a marked byte");
    }
    lines_read = line_no;
    if (cut != nullptr) {
      Check(cut->length > line.size() && cut->last_nonblank <= cut->length, "a cut line was longer than kept");
    }
  }
  void CommandBegins(std::int64_t, int command, std::int64_t, std::int64_t output_line,
                     std::string_view line) override {
    if (command == kUnknownCommand) copies.push_back({output_line, std::string(line)});
  }
  void KeptList(ScratchName, std::int64_t, std::int64_t) override {}
  void Closing(bool) override {}
  void Note(NoteKind kind, std::int64_t, std::int64_t output_line,
            std::initializer_list<std::string_view> text) override {
    items.push_back({kind, output_line, std::vector<std::string>(text.begin(), text.end())});
  }
  std::vector<Item> items;
  std::vector<std::pair<std::int64_t, std::string>> copies;  // where each copied command line stands
  std::int64_t lines_read = 0;
  // The bytes no card holds.
  std::array<bool, 256> marked = [] {
    std::array<bool, 256> m{};
    for (int c = 0; c < 0x20; ++c) m[static_cast<std::size_t>(c)] = c != '\t' && c != '\r' && c != '\n';
    m[0x7f] = true;
    return m;
  }();
};

std::vector<std::string_view> LinesOf(std::string_view out) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find("\r\n", at);
    lines.push_back(out.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Each item stands at the line it was told of: an error's banner with its
// message below, an item of advice as its text; the counts agree.
void CheckNotes(const std::string& out, const NoteRecorder& notes, const ConversionCounts& counts) {
  const std::vector<std::string_view> lines = LinesOf(out);
  Check(counts.lines_written == static_cast<std::int64_t>(lines.size()), "lines written are the output's lines");
  std::int64_t errors = 0, last = 0;
  for (const NoteRecorder::Item& item : notes.items) {
    Check(item.output_line > last && item.output_line <= static_cast<std::int64_t>(lines.size()),
          "items are told in the order of the output");
    last = item.output_line;
    const std::string_view line = lines[static_cast<std::size_t>(item.output_line - 1)];
    if (item.kind == NoteKind::SyntaxError) {
      ++errors;
      Check(line == "%$#@!&? *** KORVANEL *** SPSS-9 syntax error in line below ***", "an error's line is its banner");
      // Blank lines of the setup that waited behind a half-built line come
      // out behind the banner, before the message.
      std::size_t next = static_cast<std::size_t>(item.output_line);
      while (next < lines.size() && lines[next].empty()) ++next;
      for (const std::string& message : item.lines) {
        Check(next < lines.size() && lines[next] == message, "an error's message follows its banner");
        ++next;
      }
    } else {
      for (std::size_t i = 0; i < item.lines.size(); ++i) {
        const std::size_t at = static_cast<std::size_t>(item.output_line - 1) + i;
        Check(at < lines.size() && lines[at] == item.lines[i], "an item of advice stands at its lines");
      }
    }
  }
  for (const auto& [output_line, text] : notes.copies) {
    Check(output_line >= 1 && output_line <= static_cast<std::int64_t>(lines.size()) &&
              lines[static_cast<std::size_t>(output_line - 1)] == text,
          "a copied command stands at its line");
  }
  Check(errors == counts.syntax_errors, "every syntax error is told");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const ConversionAnswers answers = TakeAnswers(input);
  const std::filesystem::path& dir = WorkDirectory();
  const std::filesystem::path in = dir / "SETUP.SPS";
  const std::filesystem::path out = dir / "SETUP.SPX";
  WriteWhole(in, input);

  ScriptedConsole console;
  NoteRecorder notes;
  ConversionCounts counts;
  try {
    counts = ConvertPaths(in.string(), out.string(), dir.string(), console, answers, &notes);
  } catch (const FatalError& e) {
    // Nothing on disk can cause a file failure here.
    std::fprintf(stderr, "%s\n", e.what());
    std::abort();
  }
  Check(ReadWhole(in) == input, "the setup is left as it was");
  const std::string output = ReadWhole(out);
  CheckOutput(output);
  CheckNotes(output, notes, counts);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path());
  return 0;
}
