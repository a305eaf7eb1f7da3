/*
 * Turns the operands into the list of setups, in the order of the operands and, within a
 * directory, sorted by name at each level. WalkOperands sorts out files, directories and failures,
 * and Walk goes down the directories, appending to the one shared list. Errors do not stop the
 * walk: they become entries with a failure text among the others.
 */
#include "batch/setup_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/text_ops.h"

namespace {

// Holds references to the caller's extensions and list, so it must not outlive them.
struct Walk {
  const std::vector<std::string>& extensions;
  bool has_skip = false;
  struct stat skip_dir {};
  std::vector<NamedSetup>& setups;
  std::uint32_t operand = 0;

  // Compares device and inode, so the directory is recognised by whatever path the walk reaches
  // it.
  bool IsSkipped(const struct stat& st) const {
    return has_skip && st.st_dev == skip_dir.st_dev && st.st_ino == skip_dir.st_ino;
  }

  void Fail(const std::string& path, const std::string& below, int error) {
    // The path below the operand is the tail of `path`: "arch/d1" with "d1" below gives 7 - 2 = 5.
    // With nothing below it is the full length, and Below() is empty.
    setups.push_back({path, std::strerror(error), operand, static_cast<std::uint32_t>(path.size() - below.size())});
  }

  // Walks the directory `path` (named `below` under the operand).
  void Directory(const std::string& path, const std::string& below) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return Fail(path, below, errno);
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // must be zero beforehand.
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    // Saved before closedir, which may change errno.
    const int read_error = errno;
    ::closedir(dir);
    // A directory read only in part gives one failure and none of its setups.
    if (read_error != 0) return Fail(path, below, read_error);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string entry = JoinPath(path, name);
      const std::string entry_below = below.empty() ? name : JoinPath(below, name);
      struct stat st;
      // lstat does not follow links, so a link to a directory is not taken for one below, and a
      // link back to a parent cannot make the walk endless.
      if (::lstat(entry.c_str(), &st) != 0) continue;  // gone since the listing
      if (S_ISDIR(st.st_mode)) {
        if (!IsSkipped(st)) Directory(entry, entry_below);
        continue;
      }
      if (!HasListedExtension(name, extensions)) continue;
      // A link counts as what it leads to: a regular file is a setup, a
      // directory is not followed.
      if (S_ISLNK(st.st_mode) && ::stat(entry.c_str(), &st) != 0) continue;
      if (S_ISREG(st.st_mode)) {
        setups.push_back({entry, {}, operand, static_cast<std::uint32_t>(entry.size() - entry_below.size())});
      }
    }
  }
};

}  // namespace

// Looks only at the end of `a`, so `b` should not begin with a slash.
std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

bool HasListedExtension(const std::string& name, const std::vector<std::string>& extensions) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const std::string& e) { return EqualIgnoringCase(e, ext); });
}

std::vector<NamedSetup> WalkOperands(const std::vector<std::string>& operands, const std::vector<std::string>& extensions,
                                const std::string& skip) {
  std::vector<NamedSetup> setups;
  Walk walk{extensions, false, {}, setups};
  walk.has_skip = !skip.empty() && ::stat(skip.c_str(), &walk.skip_dir) == 0;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    walk.operand = static_cast<std::uint32_t>(i);
    const std::string& operand = operands[i];
    struct stat st;
    // stat follows links, so an operand that is a link to a directory is walked, unlike such a
    // link found below one.
    if (::stat(operand.c_str(), &st) != 0) {
      walk.Fail(operand, {}, errno);
    } else if (S_ISDIR(st.st_mode)) {
      if (!walk.IsSkipped(st)) walk.Directory(operand, {});
    } else {
      setups.push_back({operand, {}, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(operand.size())});
    }
  }
  return setups;
}
