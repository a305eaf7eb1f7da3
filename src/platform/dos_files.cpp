#include "platform/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/text_ops.h"

namespace {

// A listing cell is at least this wide; four of them fill a screen row.
constexpr std::size_t kListingCellWidth = 18;
constexpr std::size_t kScreenWidth = 80;

// "*" and "?" against the whole name, letter case ignored. Only the
// pattern holds wildcards: a "*" or "?" in a host name is a plain character.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Adds `name` to the host path `dir` in place.
void AppendComponent(std::string& dir, std::string_view name) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  dir += name;
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  AppendComponent(path, name);
  return path;
}

const char* DirectoryPath(const std::string& dir) {
  return dir.empty() ? "." : dir.c_str();
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Finds `component` in `dir`: exactly, else the first entry in byte order
// that differs only in letter case. Returns 0 or an errno value.
int LookUp(const std::string& dir, const std::string& component, std::string& found) {
  struct stat st;
  if (::lstat(Join(dir, component).c_str(), &st) == 0) {
    found = component;
    return 0;
  }
  if (errno != ENOENT) return errno;
  DIR* d = ::opendir(DirectoryPath(dir));
  if (d == nullptr) return ENOENT;  // not there exactly, and nothing to compare with
  bool any = false;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (EqualIgnoringCase(entry, component) && (!any || entry < found)) {
      found.assign(entry);
      any = true;
    }
  }
  ::closedir(d);
  return any ? 0 : ENOENT;
}

// Walks the directory part of `name` (all before its last "\") into the host
// directory `dir`; `last` is the component after it.
int WalkDirectories(const std::string& current_dir, std::string_view name, std::string& dir, std::string& last) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  if (!name.empty() && name[0] == '\\') {
    dir = "/";
    name.remove_prefix(1);
  } else {
    dir = current_dir;
  }
  for (std::size_t bs; (bs = name.find('\\')) != std::string_view::npos; name.remove_prefix(bs + 1)) {
    std::string component(name.substr(0, bs));
    if (component.empty()) {
      errno = EINVAL;
      return kDosBadFileName;
    }
    // The path grows in place: a copy for each component would take time in
    // the square of the name's length.
    if (component == "." || component == "..") {
      AppendComponent(dir, component);
      continue;
    }
    std::string found;
    if (int err = LookUp(dir, component, found); err != 0) {
      errno = err;
      return err == ENOENT ? kDosPathNotFound : DosErrorNumber(err);
    }
    AppendComponent(dir, found);
  }
  struct stat st;
  if (::stat(DirectoryPath(dir), &st) != 0) {
    // A path too long for the host or one not to be searched is not a
    // missing one.
    return (errno == ENOENT || errno == ENOTDIR) ? kDosPathNotFound : DosErrorNumber(errno);
  }
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return kDosPathNotFound;
  }
  last.assign(name);
  return 0;
}

// The listing rows: the names in columns of equal width, then the free bytes.
void FormatListing(const std::vector<std::string>& cells, std::uint64_t free_bytes, std::vector<std::string>& rows) {
  std::size_t width = kListingCellWidth;
  for (const std::string& c : cells) width = std::max(width, c.size() + 2);
  std::size_t per_row = std::max<std::size_t>(1, kScreenWidth / width);
  for (std::size_t i = 0; i < cells.size(); i += per_row) {
    std::string row;
    for (std::size_t j = i; j < std::min(cells.size(), i + per_row); ++j) {
      row += cells[j];
      row.append(width - cells[j].size(), ' ');
    }
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  rows.push_back(ScreenNumber(static_cast<std::int64_t>(free_bytes)) + "Bytes free");
}

}  // namespace

int DosErrorNumber(int host_errno) {
  switch (host_errno) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR: return kDosPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return kDosBadFileName;
    case EACCES:
    case EPERM:
    case EROFS: return kDosPermissionDenied;
    case EISDIR: return kDosIsDirectory;
    case ENOSPC:
    case EDQUOT: return kDosDiskFull;
    default: return kDosOtherFailure;
  }
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  if (WildcardMatch(pattern, name)) return true;
  // As in DOS, "X.*" also means X without any extension.
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         name.find('.') == std::string_view::npos && WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

int FindDosFile(const std::string& current_dir, std::string_view name, bool for_create, std::string& host_path) {
  std::string dir, last;
  if (int e = WalkDirectories(current_dir, name, dir, last); e != 0) return e;
  if (last.empty()) {
    errno = EISDIR;
    return kDosIsDirectory;
  }
  std::string found;
  int err = LookUp(dir, last, found);
  if (err == 0) {
    host_path = Join(dir, found);
    return 0;
  }
  if (err == ENOENT && for_create) {
    host_path = Join(dir, last);
    return 0;
  }
  errno = err;
  return DosErrorNumber(err);
}

int OpenDosFileForReading(const std::string& current_dir, std::string_view name, LineReader& reader) {
  std::string host;
  if (int e = FindDosFile(current_dir, name, false, host); e != 0) return e;
  // A directory opens for reading on the host; as a file it is refused.
  if (IsDirectory(host)) {
    errno = EISDIR;
    return kDosIsDirectory;
  }
  if (!reader.Open(host)) return DosErrorNumber(errno);
  return 0;
}

int TestDosFileExists(const std::string& current_dir, std::string_view name) {
  std::string host;
  if (int e = FindDosFile(current_dir, name, false, host); e != 0) return e;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    int err = errno;
    // A link to nothing is there all the same: creating the output would
    // follow it and make the file it points to.
    struct stat link;
    if (err == ENOENT && ::lstat(host.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return 0;
    errno = err;
    return DosErrorNumber(err);
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return kDosIsDirectory;
  }
  // Opening a pipe for reading would wait for a writer, for ever.
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    errno = ENXIO;
    return kDosNotAFile;
  }
  int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosErrorNumber(errno);
  ::close(fd);
  return 0;
}

int CreateDosFile(const std::string& current_dir, std::string_view name, LineWriter& writer) {
  std::string host;
  if (int e = FindDosFile(current_dir, name, true, host); e != 0) return e;
  if (!writer.Open(host)) return DosErrorNumber(errno);
  return 0;
}

bool IsSameDosFile(const std::string& current_dir, std::string_view a, std::string_view b) {
  std::string path_a, path_b;
  return FindDosFile(current_dir, a, false, path_a) == 0 && FindDosFile(current_dir, b, false, path_b) == 0 &&
         IsSameFile(path_a, path_b);
}

bool ListDosDirectory(const std::string& current_dir, std::string_view pattern, std::vector<std::string>& rows) {
  std::string dir, last;
  if (WalkDirectories(current_dir, pattern, dir, last) != 0) return false;
  DIR* d = ::opendir(DirectoryPath(dir));
  if (d == nullptr) return false;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    if (entry != "." && entry != ".." && MatchesDosPattern(last, entry)) names.emplace_back(entry);
  }
  ::closedir(d);
  if (names.empty()) return false;
  std::sort(names.begin(), names.end());
  for (std::string& n : names) {
    if (IsDirectory(Join(dir, n))) n += " <DIR>";
  }
  struct statvfs fs;
  std::uint64_t free_bytes = 0;
  if (::statvfs(DirectoryPath(dir), &fs) == 0) free_bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  FormatListing(names, free_bytes, rows);
  return true;
}
