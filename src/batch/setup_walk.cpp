#include "batch/setup_walk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/interruption.h"
#include "platform/text_ops.h"

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Directories less deep than this keep their descriptor while the walk is
// below them; a deeper one gives it up and is opened again from the
// deepest that keeps one, so that the descriptors held stay few at any
// depth.
constexpr std::size_t kHeldLevels = 8;

// Closes `fd` and leaves errno as it was.
void CloseKeepingErrno(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
}

// Opens `rest` from the directory `dir` (or an absolute `rest`) in steps
// of whole components, each shorter than PATH_MAX.
int OpenAtAnyLength(int dir, std::string_view rest, int flags) {
  int from = dir;
  for (;;) {
    if (rest.empty()) rest = ".";
    if (rest.size() < PATH_MAX) {
      const int fd = ::openat(from, std::string(rest).c_str(), flags);
      if (from != dir) CloseKeepingErrno(from);
      return fd;
    }
    const std::size_t slash = rest.rfind('/', PATH_MAX - 2);
    if (slash == std::string_view::npos || slash == 0) {
      if (from != dir) ::close(from);
      errno = ENAMETOOLONG;  // one component longer than the system takes
      return -1;
    }
    const int step = ::openat(from, std::string(rest.substr(0, slash)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (from != dir) CloseKeepingErrno(from);
    if (step < 0) return -1;
    from = step;
    rest.remove_prefix(slash + 1);
    while (rest.starts_with('/')) rest.remove_prefix(1);
  }
}

// stat(2) of `path`, also when it is longer than PATH_MAX.
bool StatAnyLength(const std::string& path, struct stat& st) {
  if (path.size() < PATH_MAX) return ::stat(path.c_str(), &st) == 0;
  const int fd = OpenAtAnyLength(AT_FDCWD, path, O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = ::fstat(fd, &st) == 0;
  CloseKeepingErrno(fd);
  return done;
}

std::string_view LastComponent(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// What a link in the directory `dir` holds ("" when it cannot be read).
std::string LinkTarget(int dir, const std::string& name) {
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(dir, name.c_str(), target.data(), target.size());
  target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return target;
}

std::string LinkNote(const std::string& target) {
  return target.empty() ? "symbolic link" : "symbolic link to " + target;
}

// An entry of a directory as its listing gives it.
struct Listed {
  std::string name;
  unsigned char type;  // d_type: DT_UNKNOWN where the file system does not say
};

// The descriptor of a directory being walked: the stream that listed it, or
// a descriptor opened again; given up while the walk is below a directory
// deeper than the held levels.
class WalkedDirectory {
 public:
  explicit WalkedDirectory(DIR* stream) : stream_(stream) {}
  ~WalkedDirectory() { Release(); }
  WalkedDirectory(const WalkedDirectory&) = delete;
  WalkedDirectory& operator=(const WalkedDirectory&) = delete;
  bool IsOpen() const { return stream_ || fd_ >= 0; }
  int fd() const { return stream_ ? ::dirfd(stream_) : fd_; }
  void Release() {
    if (stream_) ::closedir(std::exchange(stream_, nullptr));
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  void Reopened(int fd) { fd_ = fd; }

 private:
  DIR* stream_;
  int fd_ = -1;
};

class Walk {
 public:
  Walk(const WalkRules& rules, WalkedSetups& walked) : rules_(rules), walked_(walked) {
    has_skip_ = !rules.skip.empty() && ::stat(rules.skip.c_str(), &skip_dir_) == 0;
  }

  void Operand(const std::string& path, std::uint32_t index, bool listed) {
    operand_ = index;
    // A listed path keeps its place, an absolute one without its "/".
    const std::size_t place_at = listed ? std::min(path.find_first_not_of('/'), path.size()) : path.size();
    below_at_ = static_cast<std::uint32_t>(place_at);
    const std::string_view place = std::string_view(path).substr(place_at);
    if (IsExcluded(place, LastComponent(path), rules_.excludes)) {
      if (!listed) walked_.excluded_operands.push_back(index);
      return;
    }
    struct stat st;
    if (!StatAnyLength(path, st)) return Fail(path, errno);
    if (!S_ISDIR(st.st_mode)) return Add(path, {});
    const int dir = OpenAnyLength(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Fail(path, errno);
    if (!listed) below_at_ = static_cast<std::uint32_t>(path.size() + (path.ends_with('/') ? 0 : 1));
    const std::size_t before = walked_.setups.size();
    Directory(dir, path, 0);
    if (walked_.setups.size() == before) walked_.empty_directories.push_back(index);
  }

 private:
  struct Held {
    int fd;
    std::size_t path_size;
  };

  bool IsSkipped(int fd) const {
    struct stat st;
    return has_skip_ && ::fstat(fd, &st) == 0 && st.st_dev == skip_dir_.st_dev && st.st_ino == skip_dir_.st_ino;
  }

  void Add(const std::string& path, std::string skip_reason) {
    walked_.setups.push_back({path, {}, operand_, below_at_, std::move(skip_reason)});
  }
  void Fail(const std::string& path, int error, const std::string& note = {}) {
    std::string failure = std::strerror(error);
    if (!note.empty()) failure += " (" + note + ")";
    walked_.setups.push_back({path, std::move(failure), operand_, below_at_, {}});
  }

  // Walks the directory open on `fd` (taken over), named `path`, `depth`
  // levels below its operand.
  void Directory(int fd, const std::string& path, std::size_t depth) {
    if (IsSkipped(fd)) return (void)::close(fd);
    DIR* stream = ::fdopendir(fd);
    if (!stream) {
      CloseKeepingErrno(fd);
      return Fail(path, errno);
    }
    WalkedDirectory dir(stream);
    std::vector<Listed> entries;
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(stream);
      if (!e) break;
      if (e->d_name[0] != '.') entries.push_back({e->d_name, e->d_type});
    }
    if (errno != 0) return Fail(path, errno);
    std::sort(entries.begin(), entries.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    // A directory that can be listed but not searched: its entries cannot
    // be looked at, nor opened.
    struct stat st;
    if (!entries.empty() && ::fstatat(fd, entries[0].name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == EACCES) {
      return Fail(path, EACCES, "a directory that cannot be searched");
    }
    const bool held = depth < kHeldLevels;
    if (held) held_.push_back({fd, path.size()});
    for (const Listed& entry : entries) {
      if (!dir.IsOpen()) {
        const int again = Reopen(path);
        if (again < 0) {
          Fail(path, errno);
          break;
        }
        dir.Reopened(again);
      }
      Entry(dir, held, path, entry, depth);
    }
    if (held) held_.pop_back();
  }

  // The directory `path`, opened again from the deepest directory held.
  int Reopen(const std::string& path) const {
    std::string_view rest = std::string_view(path).substr(held_.back().path_size);
    while (rest.starts_with('/')) rest.remove_prefix(1);
    return OpenAtAnyLength(held_.back().fd, rest, kDirectoryFlags);
  }

  void Entry(WalkedDirectory& dir, bool held, const std::string& path, const Listed& e, std::size_t depth) {
    const std::string entry = JoinPath(path, e.name);
    if (IsExcluded(std::string_view(entry).substr(below_at_), e.name, rules_.excludes)) return;
    unsigned char type = e.type;
    struct stat st;
    if (type == DT_UNKNOWN) {
      if (::fstatat(dir.fd(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) Fail(entry, errno);  // ENOENT: gone since the listing
        return;
      }
      type = IFTODT(st.st_mode);
    }
    if (type == DT_DIR) {
      const int child = ::openat(dir.fd(), e.name.c_str(), kDirectoryFlags);
      if (child < 0) {
        if (errno != ENOENT) Fail(entry, errno);
        return;
      }
      if (!held) dir.Release();
      return Directory(child, entry, depth + 1);
    }
    if (!HasListedExtension(e.name, rules_.extensions)) return;
    if (type == DT_REG) return Add(entry, {});
    if (type != DT_LNK) return Add(entry, std::string("not a regular file (") + KindOfFile(DTTOIF(type)) + ")");
    const std::string target = LinkTarget(dir.fd(), e.name);
    if (!rules_.follow) return Add(entry, LinkNote(target) + " not followed (-L, --follow)");
    if (::fstatat(dir.fd(), e.name.c_str(), &st, 0) != 0) return Fail(entry, errno, LinkNote(target));
    // A link to a directory is passed over, as a directory's link is.
    if (S_ISREG(st.st_mode)) Add(entry, {});
  }

  const WalkRules& rules_;
  WalkedSetups& walked_;
  bool has_skip_ = false;
  struct stat skip_dir_ {};
  std::uint32_t operand_ = 0;
  std::uint32_t below_at_ = 0;
  std::vector<Held> held_;
};

// Keeps the first of the setups that bear one path.
void DropRepeatedPaths(std::vector<NamedSetup>& setups) {
  std::vector<bool> repeated(setups.size(), false);
  {
    std::unordered_set<std::string_view> seen;
    seen.reserve(setups.size());
    for (std::size_t i = 0; i < setups.size(); ++i) repeated[i] = !seen.insert(setups[i].input).second;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < setups.size(); ++i) {
    if (repeated[i]) continue;
    if (kept != i) setups[kept] = std::move(setups[i]);
    ++kept;
  }
  setups.resize(kept);
}

}  // namespace

const char* KindOfFile(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Looks only at the end of `a`, so `b` should not begin with a slash.
std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

bool HasListedExtension(std::string_view name, const std::vector<std::string>& extensions) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = name.substr(dot + 1);
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const std::string& e) { return EqualIgnoringCase(e, ext); });
}

bool IsExcluded(std::string_view place, std::string_view name, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return false;
  const std::string place_text(place), name_text(name);
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return (!place_text.empty() && ::fnmatch(pattern.c_str(), place_text.c_str(), FNM_PATHNAME) == 0) ||
           (!name_text.empty() && ::fnmatch(pattern.c_str(), name_text.c_str(), FNM_PATHNAME) == 0);
  });
}

WalkedSetups WalkOperands(const std::vector<std::string>& operands, std::size_t first_listed, const WalkRules& rules) {
  WalkedSetups walked;
  Walk walk(rules, walked);
  for (std::size_t i = 0; i < operands.size(); ++i) {
    walk.Operand(operands[i], static_cast<std::uint32_t>(i), i >= first_listed);
  }
  if (operands.size() > 1) DropRepeatedPaths(walked.setups);
  return walked;
}

std::string ReadSetupList(const std::string& path, bool null_separated, std::vector<std::string>& paths) {
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  std::string text;
  while (error == 0) {
    char block[1 << 16];
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n > 0) {
      text.append(block, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR || PendingInterruption() != 0) {
      error = errno;
    }
  }
  if (fd >= 0 && !standard_input) ::close(fd);
  const std::string named = path == "-" ? "the list on standard input" : "the list " + path;
  if (error != 0) return "cannot read " + named + ": " + std::strerror(error);
  if (!null_separated && text.find('\0') != std::string::npos) {
    return named + " holds a NUL byte (-0, --null: paths separated by NUL)";
  }
  const char separator = null_separated ? '\0' : '\n';
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(separator, at), text.size());
    // A path "-" is the file of that name, never standard input.
    if (end > at) paths.push_back(end - at == 1 && text[at] == '-' ? "./-" : text.substr(at, end - at));
    at = end + 1;
  }
  return {};
}

int OpenAnyLength(const std::string& path, int flags) {
  if (path.size() < PATH_MAX) return ::open(path.c_str(), flags);
  return OpenAtAnyLength(AT_FDCWD, path, flags);
}
