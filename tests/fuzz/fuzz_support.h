// What the fuzz targets share: a private directory, the answers taken from an input, and the checks of a
// file's bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "driver/conversion.h"

// A directory of the fuzzer's own under the temporary directory, removed
// with everything in it when the fuzzer ends.
class PrivateDirectory {
 public:
  explicit PrivateDirectory(const char* prefix) {
    std::string templ = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = templ;
  }
  ~PrivateDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `bytes` as the whole file at `path`; a failure ends the run.
inline void WriteWhole(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  if (std::fclose(f) != 0) std::abort();
}

// Ends the run as a finding when `ok` is false.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Every line of the output ends with CR LF.
inline void CheckLineEnds(const std::string& out) {
  Check(out.ends_with("\r\n"), "the output ends with a line end");
  for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) {
    Check(at > 0 && out[at - 1] == '\r', "every line end is CR LF");
  }
}

// Every line of the output ends with CR LF; the header comes first.
inline void CheckOutput(const std::string& out) {
  Check(out.starts_with("edit /* remove this line if no syntax errors found by SPSSX\r\nunnumbered\r\n"),
        "the output begins with the header lines");
  CheckLineEnds(out);
}

// Takes the answers from the front of `input` and leaves the setup in it.
inline ConversionAnswers TakeAnswers(std::string_view& input) {
  static const char* const kBlanks[] = {"sysmis", "0", "-9", "SYSMIS"};
  const auto choice = static_cast<std::uint8_t>(input.front());
  input.remove_prefix(1);
  ConversionAnswers a;
  a.output_style = (choice & 1) ? OutputStyle::Convenient : OutputStyle::Condensed;
  a.missing_mode = (choice & 2) ? MissingMode::Ignore : MissingMode::Missing;
  a.blanks_as = kBlanks[(choice >> 2) & 3];
  if (choice & 16) {
    std::size_t end = std::min(input.find('\n'), input.size());
    std::string typed(input.substr(0, end));
    input.remove_prefix(std::min(end + 1, input.size()));
    if (!typed.empty() && typed.back() == '\r') typed.pop_back();
    std::erase_if(typed, [](char c) { return c == '\'' || c == '"'; });
    a.blanks_as = typed;
  }
  return a;
}
