// Fuzz target over the whole conversion engine: the input bytes are a
// setup; the first byte chooses the three answers. Each run converts in a
// private scratch directory and empties it afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "driver/conversion.h"
#include "platform/fatal_error.h"
#include "platform/scripted_console.h"

namespace {

const std::filesystem::path& WorkDirectory() {
  static const std::filesystem::path dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "korvanel-fuzz-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    return std::filesystem::path(templ);
  }();
  return dir;
}

ConversionAnswers AnswersFrom(std::uint8_t choice) {
  static const char* const kBlanks[] = {"sysmis", "0", "-9", "SYSMIS"};
  ConversionAnswers a;
  a.output_style = (choice & 1) ? "Convenient" : "Condensed";
  a.missing_mode = (choice & 2) ? "Ignore" : "Missing";
  a.blanks_as = kBlanks[(choice >> 2) & 3];
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::filesystem::path& dir = WorkDirectory();
  const std::filesystem::path in = dir / "SETUP.SPS";
  const std::filesystem::path out = dir / "SETUP.SPX";
  std::FILE* f = std::fopen(in.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1) std::abort();
  std::fclose(f);

  ScriptedConsole console;
  try {
    ConvertFile(in.string(), out.string(), dir.string(), console, AnswersFrom(data[0]));
  } catch (const FatalError&) {
    // A file failure is a finding only when nothing on disk caused it.
    std::abort();
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path());
  return 0;
}
