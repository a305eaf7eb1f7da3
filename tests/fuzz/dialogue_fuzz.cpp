// Fuzz target over the dialogue: the input is the user's answers, one per
// line (a CR before the LF is dropped, as the plain console does), given
// through the scripted console to the whole dialogue and, when it is
// answered, the conversion. Each run works in a private directory that
// holds a few setups, an earlier output and a subdirectory, made afresh
// before every run, so that the file-name checker, the listings, the
// overwrite question and the open errors are all reached. Answers that
// would lead out of the directory (a name from the root, "..") are not
// tried. Besides the sanitizers, a run fails on what no answers may cause:
// a failure other than the end of the answers, a file changed that was not
// the chosen output, a scratch file left behind, an output without its
// header lines or with a line end other than CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include <unistd.h>

#include "dialogue/dialogue.h"
#include "core/conversion_state.h"
#include "platform/dos_files.h"
#include "platform/fatal_error.h"
#include "platform/scripted_console.h"
#include "platform/text_files.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMostAnswers = 64;
constexpr std::size_t kAnswerKeep = 4096;
constexpr std::string_view kInputEnded = "Input ended before the dialogue was answered: run ended";

const fs::path& Dir() {
  static const PrivateDirectory dir("korvanel-dialogue-fuzz");
  return dir.path();
}

// The files every run starts from, by their path in the directory.
const std::map<std::string, std::string>& StartingFiles() {
  static const std::map<std::string, std::string> files = {
      {"SURVEY.SPS",
       "RUN NAME       SURVEY\nVARIABLE LIST  A B C\nINPUT FORMAT   FREEFIELD\nKEEP VARS      A B\n"
       "ASSIGN MISSING A (9)/B (99)\nCOMPUTE        X = A + B\nSAVE FILE      OUT\n"},
      {"lower.sps", "TITLE          LOWER CASE NAME\nDELETE VARS    A\nSAVE FILE      X\n"},
      {"OLD.SPX", "an earlier output\r\n"},
      {"DATA/INNER.SPS", "REORDER VARS   B A\nVAR LABELS     A 'FIRST'\nSAVE FILE      Y\n"},
      {"DATA/notes.txt", "not a setup\n"},
  };
  return files;
}

void MakeStartingFiles() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(Dir())) fs::remove_all(entry.path(), ignored);
  fs::create_directory(Dir() / "DATA");
  for (const auto& [name, text] : StartingFiles()) {
    std::ofstream(Dir() / name, std::ios::binary) << text;
  }
}

// A name from the root or through ".." would reach files outside the
// private directory.
bool LeadsOutside(std::string_view answer) {
  if (answer.find("..") != std::string_view::npos || answer.find(":\\") != std::string_view::npos) return true;
  std::size_t first = 0;
  while (first < answer.size() && static_cast<unsigned char>(answer[first]) <= ' ') ++first;
  return first < answer.size() && answer[first] == '\\';
}

// Splits the input into answer lines; false when one of them is not tried.
bool TakeAnswers(std::string_view input, std::deque<std::string>& answers) {
  while (!input.empty() && answers.size() < kMostAnswers) {
    std::size_t end = std::min(input.find('\n'), input.size());
    std::string line(input.substr(0, end));
    input.remove_prefix(std::min(end + 1, input.size()));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kAnswerKeep) line.resize(kAnswerKeep);
    if (LeadsOutside(line)) return false;
    answers.push_back(std::move(line));
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::deque<std::string> answers;
  if (!TakeAnswers(std::string_view(reinterpret_cast<const char*>(data), size), answers)) return 0;
  MakeStartingFiles();
  const std::string dir = Dir().string();

  ScriptedConsole console(std::move(answers));
  LineReader input;
  ConversionState s;
  s.console = &console;
  s.input = &input;
  s.scratch_dir = dir;
  bool converted = false;
  try {
    RunDialogue(s);
    StartConversion(s);
    converted = true;
  } catch (const FatalError& e) {
    // Running out of answers is the one way a dialogue may end early here.
    if (e.what() != kInputEnded) {
      std::fprintf(stderr, "%s\n", e.what());
      std::abort();
    }
  }

  std::string output_host;
  if (converted) {
    Check(FindDosFile(dir, s.dialogue.OUT_FILE, false, output_host) == 0, "the output is where its name leads");
    CheckOutput(ReadWhole(output_host));
  }
  for (const auto& [name, text] : StartingFiles()) {
    const fs::path path = Dir() / name;
    if (ReadWhole(path) == text) continue;
    Check(converted && IsSameFile(path.string(), output_host), "only the chosen output is changed");
  }
  for (const auto& entry : fs::recursive_directory_iterator(Dir())) {
    Check(!entry.path().filename().string().ends_with(".`~'"), "no scratch file is left");
  }
  return 0;
}
