#include "platform/process_start.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when `fd` is open on /dev/null with the access `mode`.
bool OnDevNull(int fd, int mode) {
  struct stat on = {}, null = {};
  if (::fstat(fd, &on) != 0 || ::stat("/dev/null", &null) != 0) return false;
  return on.st_rdev == null.st_rdev && S_ISCHR(on.st_mode) && (::fcntl(fd, F_GETFL) & O_ACCMODE) == mode;
}

TEST(PrepareProcess, EveryClosedStandardDescriptorIsOpenedOnDevNullAndTheOpenOnesKept) {
  struct Case {
    const char* what;
    bool close_in, close_out, close_err;
  };
  const Case cases[] = {
      {"all three closed", true, true, true},
      {"standard output closed", false, true, false},
      {"standard error closed", false, false, true},
      {"standard input closed", true, false, false},
  };
  for (const Case& c : cases) {
    auto run = [&] {
      // A pipe in the place of every stream left open, to tell it apart.
      int kept[2];
      if (::pipe(kept) != 0) std::_Exit(10);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(fd == 0 ? kept[0] : kept[1], fd);
      ::close(kept[0]);
      ::close(kept[1]);
      if (c.close_in) ::close(0);
      if (c.close_out) ::close(1);
      if (c.close_err) ::close(2);
      if (!PrepareProcess()) std::_Exit(11);
      const bool closed[] = {c.close_in, c.close_out, c.close_err};
      for (int fd = 0; fd <= 2; ++fd) {
        struct stat st = {};
        if (::fstat(fd, &st) != 0) std::_Exit(12 + fd);
        const bool mended = OnDevNull(fd, fd == 0 ? O_RDONLY : O_WRONLY);
        if (closed[fd] != mended || (!closed[fd] && !S_ISFIFO(st.st_mode))) std::_Exit(20 + fd);
      }
      // The next file opened takes a number above the standard ones.
      if (::open("/dev/null", O_RDONLY) <= 2) std::_Exit(30);
      std::_Exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << c.what;
  }
}

}  // namespace
