// The batch's outputs against what is already at their names, their modes,
// the run files' clashes by what names reach, and the jobs' own resources.
#include "batch_fixture.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

namespace batch_testing {
namespace {

// Makes a socket bound at `path` (left bound: only its name matters).
void MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ::close(fd);
}

TEST_F(BatchTest, AnOutputNameHoldingAnythingButARegularFileIsNeverReplaced) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    void (*plant)(const fs::path& dir);
    int status;
    std::string message;  // on standard error
    const char* left;     // the output name, which must still be what was planted
  };
  const Case cases[] = {
      {"a link to a file", {"--existing=overwrite", "a.sps"},
       [](const fs::path& d) { fs::create_symlink("kept.txt", d / "A.SPX"); }, 2,
       "a.sps: failed: output A.SPX is a symbolic link", "A.SPX"},
      {"a link to standard output", {"--existing=overwrite", "-o", "stdout", "a.sps"},
       [](const fs::path& d) { fs::create_symlink("/proc/self/fd/1", d / "stdout"); }, 2,
       "a.sps: failed: output stdout is a symbolic link, which is never followed (standard output is -o -)",
       "stdout"},
      {"a dangling link, skip", {"--existing=skip", "a.sps"},
       [](const fs::path& d) { fs::create_symlink("nowhere", d / "A.SPX"); }, 2,
       "a.sps: failed: output A.SPX is a symbolic link", "A.SPX"},
      {"a dangling link, refuse", {"a.sps"}, [](const fs::path& d) { fs::create_symlink("nowhere", d / "A.SPX"); },
       2, "a.sps: failed: output A.SPX is a symbolic link", "A.SPX"},
      {"a directory, skip", {"--existing=skip", "a.sps"},
       [](const fs::path& d) { std::ofstream((fs::create_directory(d / "A.SPX"), d / "A.SPX/in")) << "in"; }, 2,
       "a.sps: failed: output A.SPX is a directory", "A.SPX"},
      {"a directory, overwrite", {"--existing=overwrite", "a.sps"},
       [](const fs::path& d) { std::ofstream((fs::create_directory(d / "A.SPX"), d / "A.SPX/in")) << "in"; }, 2,
       "a.sps: failed: output A.SPX is a directory", "A.SPX"},
      {"a FIFO, refuse", {"a.sps"}, [](const fs::path& d) { ::mkfifo((d / "A.SPX").c_str(), 0644); }, 2,
       "a.sps: failed: output A.SPX is a FIFO", "A.SPX"},
      {"a FIFO, overwrite", {"--existing=overwrite", "-o", "A.SPX", "a.sps"},
       [](const fs::path& d) { ::mkfifo((d / "A.SPX").c_str(), 0644); }, 2, "a.sps: failed: output A.SPX is a FIFO",
       "A.SPX"},
      {"a socket, overwrite", {"--existing=overwrite", "a.sps"}, [](const fs::path& d) { MakeSocket(d / "A.SPX"); },
       2, "a.sps: failed: output A.SPX is a socket", "A.SPX"},
      {"a regular file, skip", {"--existing=skip", "a.sps"},
       [](const fs::path& d) { std::ofstream(d / "A.SPX") << "old"; }, 0, "", "A.SPX"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    Make("a.sps", kSurvey);
    Make("kept.txt", "kept");
    c.plant(dir_);
    struct stat before;
    ASSERT_EQ(0, ::lstat((dir_ / c.left).c_str(), &before)) << c.what;
    // A FIFO is never waited for.
    EXPECT_EQ(c.status, WaitAtMost(Start(c.args), 60)) << c.what << ": " << Err();
    if (!c.message.empty()) {
      EXPECT_NE(std::string::npos, Err().find(c.message)) << c.what << ": " << Err();
    }
    struct stat after;
    ASSERT_EQ(0, ::lstat((dir_ / c.left).c_str(), &after)) << c.what;
    EXPECT_EQ(before.st_ino, after.st_ino) << c.what << ": the name still holds what was planted";
    EXPECT_EQ(before.st_mode, after.st_mode) << c.what;
    EXPECT_EQ("kept", ReadAll(dir_ / "kept.txt")) << c.what;
    EXPECT_TRUE(Leftovers().empty()) << c.what;
  }
}

// In a mount namespace of its own, with a tmpfs at devs and a null device
// made in it: the program runs in a child, and this process ends with the
// program's status, or 90 when the device is no longer a device, or 77
// when the namespace cannot be had.
void InPrivateDevices() {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mkdir("devs", 0755) != 0 || ::mount("tmpfs", "devs", "tmpfs", 0, "mode=0755") != 0 ||
      ::mknod("devs/null", S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    ::_exit(77);
  }
  const pid_t program = ::fork();
  if (program == 0) return;
  int status = 0;
  ::waitpid(program, &status, 0);
  struct stat st;
  if (::lstat("devs/null", &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != ::makedev(1, 3)) ::_exit(90);
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 91);
}

TEST_F(BatchTest, ADeviceAtTheOutputNameIsWrittenThroughAndStaysADevice) {
  Make("a.sps", kSurvey);
  const int status =
      WaitAtMost(StartWith({"--existing=overwrite", "-o", "devs/null", "a.sps"}, {.before = InPrivateDevices}), 60);
  if (status == 77) GTEST_SKIP() << "no private mount namespace here (needs CAP_SYS_ADMIN): " << Err();
  EXPECT_EQ(0, status) << "90: the device was replaced; " << Err();
  fs::remove(dir_ / "devs");  // the mount point, empty outside the namespace
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, AnOutputReplacedByALinkDuringTheRunIsNotRenamedOnto) {
  // The setup is a FIFO: the conversion cannot end before the test has
  // swapped the output's name for a link.
  ASSERT_EQ(0, ::mkfifo((dir_ / "slow.sps").c_str(), 0644));
  Make("SLOW.SPX", "old");
  Make("kept.txt", "kept");
  const pid_t pid = Start({"--existing=overwrite", "slow.sps"});
  const int writer = ::open((dir_ / "slow.sps").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  fs::remove(dir_ / "SLOW.SPX");
  fs::create_symlink("kept.txt", dir_ / "SLOW.SPX");
  ASSERT_EQ(static_cast<ssize_t>(std::strlen(kSurvey)), ::write(writer, kSurvey, std::strlen(kSurvey)));
  ::close(writer);
  EXPECT_EQ(2, WaitAtMost(pid, 60));
  EXPECT_NE(std::string::npos, Err().find("slow.sps: failed: output SLOW.SPX is a symbolic link")) << Err();
  EXPECT_TRUE(fs::is_symlink(dir_ / "SLOW.SPX"));
  EXPECT_EQ("kept", ReadAll(dir_ / "kept.txt"));
  EXPECT_TRUE(Leftovers().empty());
}

void Umask022() { ::umask(022); }
void Umask077() { ::umask(077); }

TEST_F(BatchTest, AnOutputIsNoMoreReadableThanItsSetup) {
  struct Case {
    mode_t setup;
    void (*umask)();
    mode_t output;
  };
  const Case cases[] = {
      {0600, Umask022, 0600}, {0640, Umask022, 0640}, {0755, Umask022, 0644},
      {0666, Umask022, 0644}, {0644, Umask077, 0600}, {0400, Umask022, 0400},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "out");
    fs::permissions(Make("in/s.sps", kSurvey), static_cast<fs::perms>(c.setup));
    ASSERT_EQ(0, WaitAtMost(StartWith({"-O", "out", "in/s.sps"}, {.before = c.umask}), 60)) << Err();
    struct stat st;
    ASSERT_EQ(0, ::stat((dir_ / "out/S.SPX").c_str(), &st));
    EXPECT_EQ(c.output, st.st_mode & 07777) << std::oct << "setup " << c.setup;
  }
  // Overwritten, an output takes the setup's mode too.
  ASSERT_EQ(0, WaitAtMost(StartWith({"-O", "out", "--existing=overwrite", "in/s.sps"}, {.before = Umask022}), 60));
  struct stat st;
  ASSERT_EQ(0, ::stat((dir_ / "out/S.SPX").c_str(), &st));
  EXPECT_EQ(0400u, st.st_mode & 07777);
}

TEST_F(BatchTest, ARunFileIsComparedWithTheOutputsByWhatItsNameReaches) {
  Make("arch/d1/survey.sps", kSurvey);
  fs::create_symlink("arch/d1/SURVEY.SPX", dir_ / "dang");
  fs::create_symlink("d1/SURVEY.SPX", dir_ / "arch/dang2");
  fs::create_symlink("dang", dir_ / "dang3");
  const std::vector<std::string> cases[] = {
      {"--report=dang", "--existing=overwrite", "arch"},
      {"--worklist=dang3", "arch"},
      {"--report=arch/dang2", "arch"},
      {"--report=/dev/stdout", "-o", "-", "arch/d1/survey.sps"},
      {"--worklist=/proc/self/fd/1", "-o", "-", "arch/d1/survey.sps"},
      {"--report=screen.out", "-o", "-", "arch/d1/survey.sps"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(2, Run(args)) << args[0] << ": " << Err();
    const std::vector<std::string> err = Lines(Err());
    ASSERT_EQ(2u, err.size()) << args[0] << ": " << Err();
    EXPECT_TRUE(err[0].starts_with("korvanel: " + args[0])) << err[0];
    EXPECT_EQ("Try 'korvanel --help'.", err[1]);
    EXPECT_EQ("", Out()) << args[0] << ": nothing converted";
    EXPECT_FALSE(fs::exists(dir_ / "arch/d1/SURVEY.SPX")) << args[0];
    EXPECT_TRUE(fs::is_symlink(dir_ / "dang"));
  }
  // A report on standard output is fine where the output is a file.
  EXPECT_EQ(0, Run({"-q", "--report=/dev/stdout", "arch"})) << Err();
  EXPECT_TRUE(json::accept(Out())) << Out();
}

// rmdir is refused (for the child, before the program): no scratch
// directory can be removed.
void NoRmdir() {
  static sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rmdir, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  static sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
}

TEST_F(BatchTest, ScratchDirectoriesAreOnePerJobAndOneLeftBehindIsNamed) {
  for (int i = 0; i < 30; ++i) Make("in/s" + std::to_string(100 + i) + ".sps", kSurvey);
  EXPECT_EQ(2, WaitAtMost(StartWith({"-j", "2", "-O", "out", "in"}, {.before = NoRmdir}), 60)) << Err();
  EXPECT_EQ(30u, Tree(dir_ / "out").size()) << "every setup converted";
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_ / "tmp")) left.push_back(e.path().filename().string());
  EXPECT_GE(left.size(), 1u);
  EXPECT_LE(left.size(), 2u) << "one scratch directory for each job, not one for each setup";
  for (const std::string& name : left) {
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp" / name));
    EXPECT_NE(std::string::npos, Err().find("korvanel: cannot remove scratch directory " +
                                            (fs::path(dir_ / "tmp") / name).string() + ": Operation not permitted"))
        << Err();
  }
}

// As few descriptors as one conversion at a time needs (besides what the
// process holds at its start), not eight.
void FewDescriptors() {
  int open = 0;
  for (int fd = 0; fd < 1024; ++fd) open += ::fcntl(fd, F_GETFD) != -1;
  const rlimit limit = {static_cast<rlim_t>(open + 6), static_cast<rlim_t>(open + 6)};
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST_F(BatchTest, ASetupThatFindsNoDescriptorBesideOthersIsConvertedAlone) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own (it looks at memory through a pipe)";
#endif
  const std::string big = [] {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "COMPUTE        X = A + B\n";
    return text;
  }();
  for (int i = 0; i < 16; ++i) Make("in/s" + std::to_string(100 + i) + ".sps", big);
  EXPECT_EQ(0, WaitAtMost(StartWith({"-j", "8", "-O", "out", "in"}, {.before = FewDescriptors}), 120)) << Err();
  ASSERT_EQ(0, Run({"-o", "-", "in/s100.sps"}));
  const std::map<std::string, std::string> outputs = Tree(dir_ / "out");
  EXPECT_EQ(16u, outputs.size());
  for (const auto& [name, text] : outputs) EXPECT_EQ(Out(), text) << name;
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, OneJobConvertsOnTheCallingThreadAndASignalReachesIt) {
  ASSERT_EQ(0, ::mkfifo((dir_ / "waits.sps").c_str(), 0644));
  // First the signal as soon as the setup is open, before or after its
  // read has begun; then once the calling thread is seen waiting in it.
  for (const bool look_first : {false, true}) {
    const pid_t pid = Start({"-j", "1", "-O", "out", "waits.sps"});
    // Once this open returns, the conversion has the FIFO open.
    const int writer = ::open((dir_ / "waits.sps").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    if (look_first) {
      const std::string wchan = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/wchan";
      std::string waits_in;
      for (int tries = 0; tries < 600 && waits_in.find("pipe") == std::string::npos; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        waits_in = ReadAll(wchan);
      }
      if (waits_in == "0") {
        ::kill(pid, SIGKILL);
        Wait(pid);
        ::close(writer);
        GTEST_SKIP() << "the kernel does not show where a thread waits";
      }
      EXPECT_NE(std::string::npos, waits_in.find("pipe")) << "the calling thread waits in " << waits_in;
    }
    ::kill(pid, SIGTERM);
    EXPECT_EQ(128 + SIGTERM, WaitAtMost(pid, 60)) << look_first << ": " << Err();
    ::close(writer);
    EXPECT_TRUE(Leftovers().empty());
  }
}

// Standard output as a pipe is reached by /dev/stdout only through the
// kernel's own links: a report or worklist there would land in the
// conversion written to standard output.
TEST_F(BatchTest, ARunFileOnStandardOutputAsAPipeIsRefusedBesideAnOutputThere) {
  Make("survey.sps", kSurvey);
  for (const std::string option : {"--report=/dev/stdout", "--worklist=/dev/stdout", "--report=/proc/self/fd/1"}) {
    int pipe_fds[2];
    ASSERT_EQ(0, ::pipe(pipe_fds));
    const pid_t pid = StartWith({"-o", "-", option, "survey.sps"}, {.output_fd = pipe_fds[1]});
    ::close(pipe_fds[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    ::close(pipe_fds[0]);
    EXPECT_EQ(2, Wait(pid)) << option;
    EXPECT_EQ("", got) << option << ": nothing converted";
    EXPECT_TRUE(Err().starts_with("korvanel: " + option + " is standard output")) << Err();
  }
}

// A scratch base that is a directory but takes no scratch directory fails
// the run once, before anything is converted, not each setup.
TEST_F(BatchTest, AScratchBaseThatTakesNoDirectoryFailsTheRunOnce) {
  for (int i = 0; i < 3; ++i) Make("in/s" + std::to_string(i) + ".sps", kSurvey);
  EXPECT_EQ(2, Run({"-O", "out", "--scratch-dir=/proc", "--report=r.json", "in"}));
  const std::vector<std::string> err = Lines(Err());
  ASSERT_EQ(1u, err.size()) << Err();
  EXPECT_TRUE(err[0].starts_with("korvanel: cannot make scratch directory under /proc: ")) << err[0];
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  EXPECT_FALSE(fs::exists(dir_ / "r.json"));
}

}  // namespace
}  // namespace batch_testing
