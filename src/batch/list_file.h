// A list that a run writes (the report, the worklist): made under a temporary name beside its own and put at its name when whole.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/text_files.h"

// A name that holds a regular file, or nothing, or a link that leads to
// one of these, is written as a temporary file in the directory of the file
// it leads to, made there exclusively with the mode given, and renamed onto
// that file only by Commit: until then whatever was at the name stays as
// it was. Any other file (a FIFO, a device, a terminal, a link to one) is
// written through, and so is the file of the standard output or error
// (/dev/stdout), where that stream stands. A list neither committed nor discarded is discarded
// when this ends.
class ListFile {
 public:
  ListFile() = default;
  ~ListFile() { Discard(); }
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;

  // Makes the temporary file for `path` (or opens the file written
  // through); `what` names the list in messages ("report"). A failure
  // throws FatalError: "cannot create <what> <path>: <error>"; a signal
  // noted while an open waits throws Interrupted.
  void Open(const std::string& path, const std::string& what, mode_t mode);
  bool IsOpen() const { return writer_.IsOpen(); }
  LineWriter& Writer() { return writer_; }
  // Writes out what is held and puts the file at its name. A failure throws
  // FatalError naming the list, after removing the temporary file.
  void Commit();
  // Closes without writing out, and removes the temporary file. Never throws.
  void Discard() noexcept;

 private:
  LineWriter writer_;
  int fd_ = -1;
  std::string path_;       // as named
  std::string target_;     // the name the temporary file is renamed onto
  std::string temporary_;  // empty when written through
  std::string what_;
};
