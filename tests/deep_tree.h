// A chain of directories deeper than any path the system takes, made by
// descriptors, for the tests of walks and conversions at any depth.
#pragma once

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes `depth` directories named `name`, each in the one before, below the
// directory `root`, and the file `file` holding `text` in the last one.
// Returns the file's path from `root` on ("" when something failed).
inline std::string MakeDeepChain(const std::string& root, int depth, const std::string& name, const std::string& file,
                                 const std::string& text) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string path = root;
  for (int i = 0; i < depth && fd >= 0; ++i) {
    const int next = ::mkdirat(fd, name.c_str(), 0755) == 0 ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    ::close(fd);
    fd = next;
    path += "/" + name;
  }
  if (fd < 0) return "";
  const int out = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ::close(fd);
  const bool written = out >= 0 && ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (out >= 0) ::close(out);
  return written ? path + "/" + file : "";
}
