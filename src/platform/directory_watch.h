// Notice, without a system call, that names in a directory may have changed.
#pragma once

#include <cstdint>

// A run reads its scratch lists back many thousand times, and what it reads
// must be what the directory holds: a list deleted or replaced from outside
// cannot be read back. Looking the name up each time costs a system call;
// while a watch lives, the kernel reports every change of a name in the
// directory by a signal, and a read-back looks up its name only when one
// came since it last looked.
//
// The signal is SIGIO, the process's own: the first watch puts a handler in
// place that only counts, and it stays; a process that has a SIGIO handler
// of its own keeps it, and gets no watch. Each watch holds only its
// directory; the count of changes that the handler raises is the one value
// shared by the watches of the process. Watches may start and stop in any
// thread.
class DirectoryWatch {
 public:
  DirectoryWatch() = default;
  ~DirectoryWatch() { Stop(); }
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Watches the directory open on `dir_fd`, which stays open while the
  // watch lives; false, with nothing watched, where it cannot (a file
  // system without notification, the signal blocked, another SIGIO
  // handler in place).
  bool Start(int dir_fd);
  // Ends the watch; the directory stays open.
  void Stop() noexcept;

  // A mark that moves on whenever a name in the directory may have changed
  // since the mark was taken, or 0 without a watch (look every time).
  // Taken before the name is looked up.
  std::uint64_t Mark() const;

 private:
  int fd_ = -1;
};
