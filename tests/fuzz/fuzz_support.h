// What both fuzz targets share: a private directory and the checks of a file's bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <unistd.h>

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

// Ends the run as a finding when `ok` is false.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Every line of the output ends with CR LF; the header comes first.
inline void CheckOutput(const std::string& out) {
  Check(out.starts_with("edit /* remove this line if no syntax errors found by SPSSX\r\nunnumbered\r\n"),
        "the output begins with the header lines");
  Check(out.ends_with("\r\n"), "the output ends with a line end");
  for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) {
    Check(at > 0 && out[at - 1] == '\r', "every line end is CR LF");
  }
}
