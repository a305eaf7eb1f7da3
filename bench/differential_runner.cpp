// Compares two builds of the program on many setups, for a change that must
// keep every output (bench/differential.sh is its usual front). Each setup is
// converted by both builds under each answer set, through the plain console,
// every run in a fresh private directory of its own with the setup as
// SETUP.SPS; the two runs' exit status, screen, standard error and files left
// (names and bytes) must be the same.
//
//   differential_runner [OPTION]... OLD NEW
//     --answers TEXT  one answer set: the dialogue's lines as typed
//                     (repeatable; at least one)
//     --golden DIR    the setups DIR/*/setup.sps, named golden-NAME
//     --corpus DIR    every file of DIR, named corpus-N (repeatable)
//     --pool FILE     lines that random setups are drawn from (repeatable)
//     --random N      N random setups, named random-I (default 0)
//     --lines N       of 1 to N lines each (default 400)
//     --variant N     picks one repeatable draw of them (default 1)
//     --jobs N        parallel workers (default: the processors online)
//     --keep DIR      emptied, then the first 20 differences are kept there
//                     (default /tmp/differential-diffs)
//     --timeout S     a run that takes longer is killed and counts as a
//                     difference (default 60)
//   differential_runner --draw I [--pool FILE]... [--lines N] [--variant N]
//     writes random setup I to standard output
//
// A random setup is drawn from a start value of its own (made of the variant
// and its number), so it is made when its turn comes and the same setup comes back in every run.
// Its lines come in runs of consecutive lines of a pool file (each file as
// likely as another to be drawn from); some are cut, spliced with another,
// given an odd byte, or padded with blanks to a column from 60 to 100 (past
// column 72 or 80 in most cases) and continued by another line; most setups
// end with a newline, some do not. The runs take place under
// /dev/shm (or $TMPDIR when it cannot be used). A difference is kept as
// KEEP/NAME-A/ (A the answer set, from 1): SETUP.SPS, answers, differs (what
// differs) and old/ and new/, each with status, screen, stderr and files/.
//
// Prints "differential: S setups x A answer sets = R runs per build; D differ";
// exit status 0 when none differ, 1 when some do, 2 on a usage or setup error.
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKept = 20;

struct Options {
  std::string old_binary, new_binary;
  std::vector<std::string> answers;
  std::string golden;
  std::vector<std::string> corpora;
  std::vector<std::string> pool_files;
  std::uint64_t random = 0;
  std::uint64_t lines = 400;
  std::uint64_t variant = 1;
  unsigned jobs = 0;
  std::string keep = "/tmp/differential-diffs";
  int timeout_seconds = 60;
  std::int64_t draw = -1;  // the random setup to show, if any
};

// A setup as both builds see it.
struct Setup {
  std::string name;
  std::string bytes;
};

// A setup from a file, read when its turn comes.
struct NamedSetup {
  std::string name;
  std::string path;
};

// What one run left: its status, its two outputs and the files of its directory.
struct Record {
  struct File {
    std::string name;  // relative to the run's directory; a directory ends in '/'
    std::string bytes;  // a file's contents, a symbolic link's target
    char kind;          // 'f' regular, 'd' directory, 'l' link, '?' other
    bool operator<(const File& other) const { return name < other.name; }
  };
  int status = 0;  // as waitpid gives it
  bool timed_out = false;
  std::string screen, errors;
  std::vector<File> files;
};

std::atomic<int> stop_signal{0};
std::string work_dir;  // where the runs take place, once it is made

void OnStopSignal(int caught) { stop_signal = caught; }

// Also from a worker: the others are not waited for.
[[noreturn]] void Die(const std::string& why) {
  std::cerr << "differential: " << why << "\n";
  std::error_code ignored;
  if (!work_dir.empty()) fs::remove_all(work_dir, ignored);
  _exit(2);
}

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// The random draw: splitmix64, whose finaliser also turns (variant, number)
// into a setup's start value.
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

class Rng {
 public:
  explicit Rng(std::uint64_t start) : state_(start) {}
  std::uint64_t Next() { return Mix(state_ += 0x9e3779b97f4a7c15ULL); }
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
  std::uint64_t Between(std::uint64_t low, std::uint64_t high) { return low + Below(high - low + 1); }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

// The lines of the pool files, one after the other; a draw picks a file
// first, so that a long file does not crowd out the short ones.
struct Pool {
  std::vector<std::string> lines;
  std::vector<std::pair<std::size_t, std::size_t>> files;  // first line, count (never 0)

  std::size_t Pick(Rng& rng) const {
    const auto& [first, count] = files[rng.Below(files.size())];
    return first + rng.Below(count);
  }
};

std::string DrawSetup(const Pool& pool, std::uint64_t variant, std::uint64_t number, std::uint64_t max_lines) {
  static constexpr std::string_view kOdd[] = {
      "\t", "\r", {"\0", 1}, "\x1a", "'", "\"", "(", ")", "/", "=", ",", " ", "\xff", ".", "-"};
  Rng rng(Mix(Mix(variant) ^ number));
  const std::vector<std::string>& lines = pool.lines;
  std::string body;
  std::size_t at = pool.Pick(rng);
  const std::uint64_t count = rng.Between(1, max_lines);
  for (std::uint64_t n = 0; n < count; ++n) {
    if (rng.Unit() >= 0.7) at = pool.Pick(rng);  // else the run goes on
    std::string line = lines[at++ % lines.size()];
    const double r = rng.Unit();
    if (r < 0.05) {
      line.resize(rng.Between(0, line.size()));
    } else if (r < 0.10) {
      line.insert(rng.Between(0, line.size()), kOdd[rng.Below(std::size(kOdd))]);
    } else if (r < 0.13) {
      const std::string& other = lines[pool.Pick(rng)];
      line.resize(rng.Between(0, line.size()));
      line += other.substr(rng.Between(0, other.size()));
    } else if (r < 0.15) {
      line.resize(std::max<std::size_t>(line.size(), rng.Between(60, 100)), ' ');
      line += lines[pool.Pick(rng)];
    }
    if (n > 0) body += '\n';
    body += line;
  }
  if (rng.Unit() < 0.9) body += '\n';
  return body;
}

bool ReadWhole(int fd, std::string& bytes) {
  bytes.clear();
  char block[65536];
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
}

bool ReadFile(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read_all = ReadWhole(fd, bytes);
  close(fd);
  return read_all;
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      close(fd);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return close(fd) == 0;
}

// Every entry under `dir`, named from `prefix`, without following links.
void ListFiles(int dir_fd, const std::string& prefix, std::vector<Record::File>& files) {
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Record::File file{prefix + name, "", '?'};
    if (S_ISREG(info.st_mode)) {
      file.kind = 'f';
      const int fd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 || !ReadWhole(fd, file.bytes)) file.bytes = "(unreadable)";
      if (fd >= 0) close(fd);
    } else if (S_ISDIR(info.st_mode)) {
      file.kind = 'd';
      file.name += '/';
      const int sub = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) ListFiles(sub, file.name, files);
    } else if (S_ISLNK(info.st_mode)) {
      file.kind = 'l';
      char target[4096];
      const ssize_t size = readlinkat(dirfd(dir), name.c_str(), target, sizeof target);
      if (size > 0) file.bytes.assign(target, static_cast<std::size_t>(size));
    }
    files.push_back(std::move(file));
  }
  closedir(dir);
}

// Runs `binary` in a fresh directory under `work` on the setup, its standard
// input from `answers`; the directory is gone when the record comes back.
Record RunOnce(const std::string& binary, const Setup& setup, const std::string& answers, const std::string& work,
               int timeout_seconds) {
  std::string dir = work + "/run.XXXXXX";
  if (!mkdtemp(dir.data())) Die(ErrnoText("cannot make a directory under " + work));
  if (!WriteFile(dir + "/SETUP.SPS", setup.bytes)) Die(ErrnoText("cannot write the setup in " + dir));
  const std::string screen = work + "/screen", errors = work + "/stderr";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, answers.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // The child starts with no signal blocked and every signal at its default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // In a process group of its own, so that a run killed takes whatever it started with it.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
  pid_t pid;
  const int failed = posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) Die("cannot run " + binary + ": " + std::strerror(failed));

  Record record;
  // By the system call: this C library's header lacks C linkage for it.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) Die(ErrnoText("cannot watch a run"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    // Short waits, so that a stop signal or the deadline is noticed in time.
    pollfd ready{pidfd, POLLIN, 0};
    if (poll(&ready, 1, 250) > 0) break;
    if (stop_signal != 0 || std::chrono::steady_clock::now() >= deadline) {
      record.timed_out = stop_signal == 0;
      kill(-pid, SIGKILL);
      break;
    }
  }
  while (waitpid(pid, &record.status, 0) < 0 && errno == EINTR) {
  }
  close(pidfd);

  if (!ReadFile(screen, record.screen) || !ReadFile(errors, record.errors))
    Die(ErrnoText("cannot read the outputs of a run in " + work));
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) Die(ErrnoText("cannot read " + dir));
  ListFiles(dir_fd, "", record.files);
  std::sort(record.files.begin(), record.files.end());
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return record;
}

std::string StatusText(const Record& r) {
  if (WIFEXITED(r.status)) return "exit status " + std::to_string(WEXITSTATUS(r.status));
  if (WIFSIGNALED(r.status)) return std::string("signal ") + strsignal(WTERMSIG(r.status));
  return "wait status " + std::to_string(r.status);
}

void CompareBytes(const std::string& what, const std::string& old_bytes, const std::string& new_bytes,
                  std::vector<std::string>& differences) {
  if (old_bytes == new_bytes) return;
  const auto at = std::mismatch(old_bytes.begin(), old_bytes.end(), new_bytes.begin(), new_bytes.end());
  differences.push_back(what + ": first difference at byte " + std::to_string(at.first - old_bytes.begin()) +
                        " (old " + std::to_string(old_bytes.size()) + " bytes, new " +
                        std::to_string(new_bytes.size()) + ")");
}

// What differs between the old build's run and the new one's; empty when nothing does.
std::vector<std::string> Differences(const Record& old_run, const Record& new_run, int timeout_seconds) {
  std::vector<std::string> differences;
  const std::string limit = " timed out after " + std::to_string(timeout_seconds) + " s (killed)";
  if (old_run.timed_out) differences.push_back("old" + limit);
  if (new_run.timed_out) differences.push_back("new" + limit);
  if (old_run.status != new_run.status)
    differences.push_back("status: old " + StatusText(old_run) + ", new " + StatusText(new_run));
  CompareBytes("screen", old_run.screen, new_run.screen, differences);
  CompareBytes("standard error", old_run.errors, new_run.errors, differences);
  auto o = old_run.files.begin(), n = new_run.files.begin();
  while (o != old_run.files.end() || n != new_run.files.end()) {
    if (n == new_run.files.end() || (o != old_run.files.end() && o->name < n->name)) {
      differences.push_back("file " + o++->name + ": only left by old");
    } else if (o == old_run.files.end() || n->name < o->name) {
      differences.push_back("file " + n++->name + ": only left by new");
    } else {
      if (o->kind != n->kind)
        differences.push_back("file " + o->name + ": of another kind");
      else
        CompareBytes("file " + o->name, o->bytes, n->bytes, differences);
      ++o, ++n;
    }
  }
  return differences;
}

// The first differences, in the order of setups and answer sets whatever the
// order the workers find them in.
class Keeper {
 public:
  explicit Keeper(std::string dir) : dir_(std::move(dir)) {}

  void Offer(std::uint64_t order, const Setup& setup, std::size_t answer_set, const std::string& answers,
             const Record& old_run, const Record& new_run, const std::vector<std::string>& differences) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() == kKept && order > kept_.rbegin()->first) return;
    const std::string dir = dir_ + "/" + setup.name + "-" + std::to_string(answer_set + 1);
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    std::string what;
    for (const std::string& d : differences) what += d + "\n";
    bool written = WriteFile(dir + "/SETUP.SPS", setup.bytes) && WriteFile(dir + "/answers", answers) &&
                   WriteFile(dir + "/differs", what) && Write(dir + "/old", old_run) &&
                   Write(dir + "/new", new_run);
    if (!written) std::cerr << "differential: cannot keep a difference in " << dir << "\n";
    kept_[order] = dir;
    if (kept_.size() > kKept) {
      fs::remove_all(kept_.rbegin()->second, ignored);
      kept_.erase(std::prev(kept_.end()));
    }
  }

 private:
  static bool Write(const std::string& dir, const Record& run) {
    std::error_code ignored;
    fs::create_directories(dir + "/files", ignored);
    bool written = WriteFile(dir + "/status", StatusText(run) + (run.timed_out ? " (timed out)\n" : "\n")) &&
                   WriteFile(dir + "/screen", run.screen) && WriteFile(dir + "/stderr", run.errors);
    for (const Record::File& file : run.files) {
      const std::string path = dir + "/files/" + file.name;
      if (file.kind == 'd')
        fs::create_directories(path, ignored);
      else if (file.kind == 'l')
        written = written && symlink(file.bytes.c_str(), path.c_str()) == 0;
      else if (file.kind == 'f')
        written = written && WriteFile(path, file.bytes);
    }
    return written;
  }

  std::string dir_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::string> kept_;  // order -> directory
};

// The setups by number: the named files first, then the random ones.
class Setups {
 public:
  Setups(const Options& options, std::vector<NamedSetup> named, Pool pool)
      : options_(options), named_(std::move(named)), pool_(std::move(pool)) {}

  std::uint64_t Count() const { return named_.size() + options_.random; }

  Setup Get(std::uint64_t number) const {
    if (number < named_.size()) {
      Setup setup{named_[number].name, ""};
      if (!ReadFile(named_[number].path, setup.bytes)) Die(ErrnoText("cannot read " + named_[number].path));
      return setup;
    }
    const std::uint64_t i = number - named_.size();
    return {"random-" + std::to_string(i), DrawSetup(pool_, options_.variant, i, options_.lines)};
  }

 private:
  const Options& options_;
  std::vector<NamedSetup> named_;
  Pool pool_;
};

std::vector<fs::path> SortedEntries(const std::string& dir) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  if (error) Die("cannot list " + dir + ": " + error.message());
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<NamedSetup> NamedSetups(const Options& options) {
  std::vector<NamedSetup> named;
  if (!options.golden.empty()) {
    for (const fs::path& dir : SortedEntries(options.golden)) {
      if (fs::is_regular_file(dir / "setup.sps"))
        named.push_back({"golden-" + dir.filename().string(), (dir / "setup.sps").string()});
    }
  }
  std::uint64_t n = 0;
  for (const std::string& corpus : options.corpora) {
    for (const fs::path& file : SortedEntries(corpus))
      if (fs::is_regular_file(file)) named.push_back({"corpus-" + std::to_string(++n), file.string()});
  }
  return named;
}

Pool ReadPool(const Options& options) {
  Pool pool;
  for (const std::string& name : options.pool_files) {
    std::ifstream in(name, std::ios::binary);
    if (!in) Die("cannot read " + name);
    const std::size_t first = pool.lines.size();
    for (std::string line; std::getline(in, line);) pool.lines.push_back(line);
    if (pool.lines.size() > first) pool.files.emplace_back(first, pool.lines.size() - first);
  }
  if ((options.random > 0 || options.draw >= 0) && pool.lines.empty())
    Die("random setups need pool lines (--pool)");
  return pool;
}

// The private directory the runs take place in: in memory where possible.
std::string MakeWorkDir() {
  std::vector<std::string> bases = {"/dev/shm"};
  const char* tmpdir = std::getenv("TMPDIR");
  bases.push_back(tmpdir && *tmpdir ? tmpdir : "/tmp");
  for (const std::string& base : bases) {
    std::string dir = base + "/differential.XXXXXX";
    if (mkdtemp(dir.data())) return dir;
  }
  Die(ErrnoText("cannot make a directory under /dev/shm or " + bases.back()));
}

std::uint64_t Number(const char* text, const char* option) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || *text == '-') Die(std::string("not a number for ") + option + ": " + text);
  return value;
}

[[noreturn]] void Usage() {
  std::cerr << "usage: differential_runner [--answers TEXT]... [--golden DIR] [--corpus DIR]... [--pool FILE]...\n"
               "         [--random N] [--lines N] [--variant N] [--jobs N] [--keep DIR] [--timeout S] OLD NEW\n"
               "       differential_runner --draw I [--pool FILE]... [--lines N] [--variant N]\n";
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  static const option kOptions[] = {
      {"answers", required_argument, nullptr, 'a'}, {"golden", required_argument, nullptr, 'g'},
      {"corpus", required_argument, nullptr, 'c'},  {"pool", required_argument, nullptr, 'p'},
      {"random", required_argument, nullptr, 'r'},  {"lines", required_argument, nullptr, 'l'},
      {"variant", required_argument, nullptr, 'v'}, {"jobs", required_argument, nullptr, 'j'},
      {"keep", required_argument, nullptr, 'k'},    {"timeout", required_argument, nullptr, 't'},
      {"draw", required_argument, nullptr, 'd'},    {nullptr, 0, nullptr, 0}};
  Options o;
  for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'a': o.answers.push_back(optarg); break;
      case 'g': o.golden = optarg; break;
      case 'c': o.corpora.push_back(optarg); break;
      case 'p': o.pool_files.push_back(optarg); break;
      case 'r': o.random = Number(optarg, "--random"); break;
      case 'l': o.lines = Number(optarg, "--lines"); break;
      case 'v': o.variant = Number(optarg, "--variant"); break;
      case 'j': o.jobs = static_cast<unsigned>(Number(optarg, "--jobs")); break;
      case 'k': o.keep = optarg; break;
      case 't': o.timeout_seconds = static_cast<int>(Number(optarg, "--timeout")); break;
      case 'd': o.draw = static_cast<std::int64_t>(Number(optarg, "--draw")); break;
      default: Usage();
    }
  }
  if (o.lines == 0) o.lines = 1;
  if (o.draw >= 0) return o;
  if (argc - optind != 2 || o.answers.empty() || o.keep.empty()) Usage();
  o.old_binary = fs::absolute(argv[optind]).string();
  o.new_binary = fs::absolute(argv[optind + 1]).string();
  for (const std::string& binary : {o.old_binary, o.new_binary})
    if (access(binary.c_str(), X_OK) != 0) Die(ErrnoText("cannot run " + binary));
  if (o.jobs == 0) o.jobs = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  if (o.timeout_seconds <= 0) o.timeout_seconds = 60;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (options.draw >= 0) {
    const Pool pool = ReadPool(options);
    const std::string setup = DrawSetup(pool, options.variant, static_cast<std::uint64_t>(options.draw), options.lines);
    std::cout << setup;
    return std::cout.flush() ? 0 : 2;
  }
  const Setups setups(options, NamedSetups(options), ReadPool(options));
  const std::string work = work_dir = MakeWorkDir();
  std::vector<std::string> answer_files;
  for (std::size_t a = 0; a < options.answers.size(); ++a) {
    answer_files.push_back(work + "/answers-" + std::to_string(a + 1));
    if (!WriteFile(answer_files.back(), options.answers[a])) Die(ErrnoText("cannot write " + answer_files.back()));
  }
  std::error_code error;
  fs::remove_all(options.keep, error);
  fs::create_directories(options.keep, error);
  if (error) Die("cannot make " + options.keep + ": " + error.message());
  Keeper keeper(options.keep);

  struct sigaction stop{};
  stop.sa_handler = OnStopSignal;
  for (int caught : {SIGINT, SIGTERM, SIGHUP}) sigaction(caught, &stop, nullptr);

  std::atomic<std::uint64_t> next{0}, done{0}, differ{0};
  std::atomic<unsigned> finished{0};
  auto work_on = [&](unsigned worker) {
    const std::string dir = work + "/w" + std::to_string(worker);
    if (mkdir(dir.c_str(), 0700) != 0) Die(ErrnoText("cannot make " + dir));
    for (std::uint64_t number; stop_signal == 0 && (number = next++) < setups.Count();) {
      const Setup setup = setups.Get(number);
      for (std::size_t a = 0; a < answer_files.size(); ++a) {
        const Record old_run = RunOnce(options.old_binary, setup, answer_files[a], dir, options.timeout_seconds);
        const Record new_run = RunOnce(options.new_binary, setup, answer_files[a], dir, options.timeout_seconds);
        if (stop_signal != 0) return;
        const std::vector<std::string> differences = Differences(old_run, new_run, options.timeout_seconds);
        if (differences.empty()) continue;
        ++differ;
        if (old_run.timed_out || new_run.timed_out)
          std::cerr << "differential: " << setup.name << " under answer set " << a + 1 << ": "
                    << differences.front() << "\n";
        keeper.Offer(number * answer_files.size() + a, setup, a, options.answers[a], old_run, new_run,
                     differences);
      }
      ++done;
    }
  };
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < options.jobs; ++w)
    workers.emplace_back([&, w] {
      work_on(w);
      ++finished;
    });
  // On a terminal, how far the check has come, every ten seconds.
  const bool show_progress = isatty(STDERR_FILENO) != 0;
  for (auto shown = std::chrono::steady_clock::now(); finished < options.jobs;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (show_progress && std::chrono::steady_clock::now() - shown >= std::chrono::seconds(10)) {
      shown = std::chrono::steady_clock::now();
      std::cerr << "differential: " << done << " of " << setups.Count() << " setups, " << differ << " differ\n";
    }
  }
  for (std::thread& worker : workers) worker.join();
  fs::remove_all(work, error);

  if (const int caught = stop_signal.load(); caught != 0) {
    std::cerr << "differential: stopped by " << strsignal(caught) << "\n";
    std::signal(caught, SIG_DFL);
    raise(caught);
    return 128 + caught;
  }
  const std::uint64_t count = setups.Count(), runs = count * answer_files.size();
  std::cout << "differential: " << count << " setups x " << answer_files.size() << " answer sets = " << runs
            << " runs per build; " << differ << " differ\n";
  if (differ == 0) return 0;
  std::cerr << "first differences kept in " << options.keep << "\n";
  return 1;
}
