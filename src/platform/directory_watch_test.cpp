#include "platform/directory_watch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A directory of its own, open for watching.
class DirectoryWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("watch_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    fs::remove_all(dir_);
  }

  // The mark, waiting for the notification of a change made just before
  // (the kernel sends it at once; the wait is generous for a loaded machine).
  static std::uint64_t MarkAfterChange(const DirectoryWatch& watch, std::uint64_t before) {
    for (int i = 0; i < 5000 && watch.Mark() == before; ++i) ::usleep(1000);
    return watch.Mark();
  }

  fs::path dir_;
  int fd_ = -1;
};

extern "C" void OwnHandler(int) {}

TEST_F(DirectoryWatchTest, MarkMovesWhenANameChangesAndIsZeroWithoutAWatch) {
  DirectoryWatch watch;
  EXPECT_EQ(0u, watch.Mark());
  if (!watch.Start(fd_)) GTEST_SKIP() << "this file system gives no directory notification";
  const std::uint64_t start = watch.Mark();
  EXPECT_NE(0u, start);
  EXPECT_EQ(start, watch.Mark()) << "nothing changed";
  std::FILE* f = std::fopen((dir_ / "made").c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  const std::uint64_t made = MarkAfterChange(watch, start);
  EXPECT_NE(start, made) << "a name was made";
  fs::rename(dir_ / "made", dir_ / "renamed");
  EXPECT_NE(made, MarkAfterChange(watch, made)) << "a name was renamed";
  watch.Stop();
  EXPECT_EQ(0u, watch.Mark());
}

// Two watches live at once and end in either order; a change signalled
// after both ended does not end the process.
TEST_F(DirectoryWatchTest, WatchesEndInAnyOrder) {
  const int other = ::open(::testing::TempDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  {
    DirectoryWatch first;
    DirectoryWatch second;
    if (!first.Start(fd_) || !second.Start(other)) {
      ::close(other);
      GTEST_SKIP() << "this file system gives no directory notification";
    }
    first.Stop();
    const std::uint64_t before = second.Mark();
    std::FILE* f = std::fopen((dir_ / "made").c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    EXPECT_EQ(before, second.Mark()) << "a change in a directory no longer watched";
  }
  ::close(other);
  ::raise(SIGIO);
  SUCCEED() << "the process outlived a late SIGIO";
}

// A SIGIO handler of the process's own is never replaced: the watch is
// refused, and a mark of 0 makes every read-back look its name up.
TEST_F(DirectoryWatchTest, AnotherSigioHandlerIsLeftInPlace) {
  struct sigaction own = {};
  own.sa_handler = OwnHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction saved;
  ASSERT_EQ(0, ::sigaction(SIGIO, &own, &saved));
  DirectoryWatch watch;
  const bool started = watch.Start(fd_);
  struct sigaction during;
  ASSERT_EQ(0, ::sigaction(SIGIO, nullptr, &during));
  watch.Stop();
  ASSERT_EQ(0, ::sigaction(SIGIO, &saved, nullptr));
  EXPECT_FALSE(started);
  EXPECT_EQ(reinterpret_cast<void*>(OwnHandler), reinterpret_cast<void*>(during.sa_handler));
  EXPECT_EQ(0u, watch.Mark());
}

}  // namespace
