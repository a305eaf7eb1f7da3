// Every test process works in a temporary directory of its own: the tests
// run side by side (ctest -j, the sanitizer build, other checkouts on the
// same machine), and a conversion locks the directory its scratch files are
// made in. TMPDIR and TEST_TMPDIR name the directory for the test's own
// files and for the programs it starts; it is removed when the process ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateTempDir : public ::testing::Environment {
 public:
  PrivateTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/korvanel-tests-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    ::setenv("TMPDIR", dir_.c_str(), 1);
    ::setenv("TEST_TMPDIR", dir_.c_str(), 1);
  }
  ~PrivateTempDir() override {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::string dir_;
};

// Owned by GoogleTest, which deletes it after the last test.
[[maybe_unused]] ::testing::Environment* const kPrivateTempDir =
    ::testing::AddGlobalTestEnvironment(new PrivateTempDir);

}  // namespace
