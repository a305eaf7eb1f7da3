// The one way a console or file failure ends a run: thrown, caught by the entry point.
#pragma once

#include <stdexcept>
#include <string>

// A failure of the console or of a file that no dialogue step handles (a full
// disk, an unreadable input, a scratch file that cannot be made). The message
// names the file and the error, without a frame: the dialogue frames it
// "*** ... ***" where it shows it, the batch shows it as it is. The run (or
// the batch's setup) ends with exit status 2.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

// "<what> <path>: <strerror(err)>", the form of every file failure message.
std::string FileFailureMessage(const std::string& what, const std::string& path, int err);
