// Buffered, checked line files: the setup read, the output and the scratch files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/directory_watch.h"
#include "platform/text_ops.h"

// True when both host paths lead to one existing file (the same device and
// inode), whatever names or links lead there.
bool IsSameFile(const std::string& a, const std::string& b);

// Writes all of `bytes` to `fd`. A failure throws FatalError, its message
// "<what> <name>: <error>"; a signal that cuts a write short throws
// Interrupted.
void WriteWhole(int fd, std::string_view bytes, const std::string& what, const std::string& name);

// Writes the whole of the regular file open on `fd` (read from its start;
// `name` for messages) to the descriptor `target`; a failed write is told
// as `what` and `target_name` ("cannot write to", "standard output"). A
// failure throws FatalError; a signal that cuts a read or a write short
// throws Interrupted.
void CopyWholeFile(int fd, const std::string& name, int target, const char* what, const std::string& target_name);

// CopyWholeFile to standard output.
void CopyToStandardOutput(int fd, const std::string& name);

// Reads DOS text lines: LF ends a line, a CR right before the LF is removed, a
// Ctrl-Z (code 26) ends the input. Every other byte, NUL included, passes
// through. A line of any length is read in bounded memory: only its first
// `keep` bytes are delivered.
// What a line held past the bytes kept of it. Blanks here are the blank,
// tab, CR and form feed.
struct LineCut {
  std::size_t length = 0;          // the line's length, its line end left out
  std::size_t last_nonblank = 0;   // the column of its last byte not a blank (1 is the first); 0 none
  std::size_t first_text = 0;      // the column of its first byte not a blank past the watched column; 0 none
  std::string text;                // the bytes from first_text on, at most kTextRoom of them
  static constexpr std::size_t kTextRoom = 96;
};

class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens `path`; on failure returns false and leaves errno set.
  bool Open(const std::string& path);
  // Takes over an open descriptor (tests, standard input).
  void Adopt(int fd, const std::string& name);
  // Reads through a descriptor that stays open after Close.
  void Attach(int fd, const std::string& name);
  // Reads the bytes of `text`, which must stay as they are until Close, as
  // the content of the file `name`.
  void AttachText(std::string_view text, const std::string& name);
  bool IsOpen() const { return fd_ >= 0 || from_text_; }
  int Descriptor() const { return fd_; }
  // Reads the next line into `line` (at most `keep` bytes of it); false at
  // the end of the input. A read failure throws FatalError; a signal noted
  // while the line is read throws Interrupted after the block it came in.
  bool ReadLine(std::string& line, std::size_t keep);
  void Close();
  // From now on each line read is watched: a line cut to `keep` is told by
  // Cut(), with its text from the first byte not a blank past column `from`
  // on, and Marked() tells whether a byte of the line, kept or not, is one
  // that `marked` marks (of which only control characters other than tab
  // and CR, and DEL, may be marked). `marked` must outlive the reading.
  void Watch(std::size_t from, const std::array<bool, 256>& marked) {
    watch_cut_ = true;
    watch_from_ = from;
    marked_ = &marked;
  }
  // What the last line read held past `keep`, or null when it was not cut.
  const LineCut* Cut() const { return cut_line_ ? &cut_ : nullptr; }
  // The last line read holds a marked byte.
  bool Marked() const { return line_marked_; }

 private:
  bool Fill();
  // ReadLine for what the block search does not take.
  [[gnu::noinline]] bool ReadLineInHand(std::string& line, std::size_t keep);
  // ReadLine for a line that is not whole in the buffer, is longer than
  // `keep`, or is the last one without a line end.
  bool ReadLineSlowly(std::string& line, std::size_t keep);

  int fd_ = -1;
  bool owns_fd_ = true;
  std::string name_;
  char* buffer_ = nullptr;
  const char* data_ = nullptr;  // the bytes in hand: buffer_, or the attached text
  bool from_text_ = false;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;  // end of file or Ctrl-Z seen
  // Dropped bytes `text` of the line being read, at its byte `at` (0 the
  // first).
  void NoteDropped(std::string_view text, std::size_t at);
  // ReadLine for a line whose bytes the block search copies; false when it
  // takes none. A watched line is looked at for marked bytes meanwhile.
  template <bool kWatched>
  bool ReadLineInBlocks(std::string& line, std::size_t keep);
  // Marks the line when `text`, bytes of it, holds a marked byte.
  void LookForMarks(std::string_view text);
  bool watch_cut_ = false;
  bool cut_line_ = false;
  bool line_marked_ = false;
  std::size_t watch_from_ = 0;
  const std::array<bool, 256>* marked_ = nullptr;
  LineCut cut_;
};

// Writes lines through a buffer; every write and the close are checked and a
// failure throws FatalError naming the file and the error.
class LineWriter {
 public:
  LineWriter() = default;
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Creates or empties `path`; on failure returns false and leaves errno set.
  bool Open(const std::string& path);
  // Writes through a descriptor that stays open after Close.
  void Attach(int fd, const std::string& name);
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  void Write(std::string_view text) {
    Put(text, 0);
  }
  // Writes `text` and the DOS line end.
  void WriteLine(std::string_view text) {
    Put(text, 2);
  }
  // Writes the pieces one after the other and the DOS line end: one line.
  void WriteLine(std::initializer_list<std::string_view> pieces) {
    std::size_t n = 2;
    for (std::string_view piece : pieces) n += piece.size();
    if (n > room_ - used_) [[unlikely]] {
      for (std::string_view piece : pieces) Write(piece);
      WriteLine(std::string_view());
      return;
    }
    char* at = buffer_ + used_;
    for (std::string_view piece : pieces) {
      CopyBytes(at, piece.data(), piece.size());
      at += piece.size();
    }
    at[0] = '\r';
    at[1] = '\n';
    used_ += n;
    if (used_ >= kFlushAt) Flush();
  }
  void Flush();
  // Flushes and closes; a failure throws. Closing a closed writer does nothing.
  void Close();
  // Closes without reporting anything: for the way out after a failure.
  void Discard() noexcept;
  // The file is whole: DiscardUnfinished leaves it from now on.
  void KeepFinished() { unfinished_ = false; }
  // Discards, and removes the file unless KeepFinished was called: only a
  // regular file that Open made or emptied, whatever name or link led to
  // it, and only while the path that Open reached still leads to it. For
  // the way out after a failure, so that an output cut short is not left to
  // pass for a whole one. Never throws; a removal that fails is reported on
  // standard error.
  void DiscardUnfinished() noexcept;

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  // The buffer's room: a text that fits in what is left of it is copied in;
  // the buffer is written out once it holds kFlushAt bytes or more.
  static constexpr std::size_t kRoom = kFlushAt + 1024;

  // `text`, followed by the line end when `ends` is 2, goes straight into
  // the room the buffer keeps; PutSlowly takes the rest (a buffer not yet
  // made, a text too long for the room).
  [[gnu::always_inline]] void Put(std::string_view text, std::size_t ends) {
    const std::size_t n = text.size();
    if (n + ends <= room_ - used_) [[likely]] {
      char* at = buffer_ + used_;
      CopyBytes(at, text.data(), n);
      if (ends) {
        at[n] = '\r';
        at[n + 1] = '\n';
      }
      used_ += n + ends;
      if (used_ >= kFlushAt) Flush();
      return;
    }
    PutSlowly(text, ends);
  }
  void PutSlowly(std::string_view text, std::size_t ends);

  int fd_ = -1;
  bool owns_fd_ = true;
  std::string name_;
  char* buffer_ = nullptr;  // kRoom bytes once made
  std::size_t room_ = 0;    // kRoom once the buffer is made
  std::size_t used_ = 0;
  // The regular file that Open made or emptied, until KeepFinished, and the
  // path the open reached (links resolved).
  bool unfinished_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string reached_;
};

// File 3: the one scratch file that may be open, for writing or for reading.
//
// Creating and deleting a file costs tens of microseconds on a journalling
// file system, more than converting many lines, and a setup may fill and
// empty its scratch files thousands of times. So each scratch file, once
// created, keeps its descriptor for the rest of the run: creating it again
// empties it in place, reading it back rereads it from the start, and a
// deleted one is only marked as such and removed from the directory when
// the run ends (RemoveDeleted, or the destructor after a failure).
//
// A scratch name may only lead to a regular file with one link, the run's
// own: it is opened without following links and without emptying, checked,
// and locked (flock) for the rest of the run before it is emptied, so that
// a link, a FIFO, a device, or a file that another conversion in the same
// directory uses, ends the run (FatalError) and is left as it was. Files
// are removed only while their names still lead to them.
class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Locks the scratch directory `dir` ("" the current one) for this run
  // until Release or RemoveAll: taken before the output is opened, so that a
  // second conversion in the same directory ends at once (FatalError),
  // having emptied nothing, and the first goes on undisturbed.
  void LockDirectory(const std::string& dir);
  // The scratch directory is this run's alone and is removed with all in
  // it when the run ends: it is not locked, and a content is put on disk
  // only when it outgrows memory (a file read back or left behind is never
  // wanted of it). Set before LockDirectory.
  void UsePrivateDirectory() { private_directory_ = true; }
  // The file open on `fd` (the setup, the output) must never be emptied or
  // deleted as a scratch file, whatever name or link leads to it.
  void Protect(int fd);
  // Creates or empties `path` for writing; a failure throws FatalError, and
  // so does a path that leads to a protected file, to anything but a
  // regular file with one link, or to a file locked by another run.
  void OpenForWriting(const std::string& path);
  // Opens `path` for reading, checked as for writing; a failure throws
  // FatalError.
  void OpenForReading(const std::string& path);
  bool IsOpen() const { return writing_ != nullptr || reader_.IsOpen(); }
  bool IsOpenForWriting() const { return writing_ != nullptr; }
  // Writes `text` and a line end; only while open for writing.
  void WriteLine(std::string_view text) {
    if (holding_) {
      Hold(text, "\r\n");
    } else {
      writer_.WriteLine(text);
    }
  }
  // Writes raw text (pending line ends); only while open for writing.
  void Write(std::string_view text) {
    if (holding_) {
      Hold(text, {});
    } else {
      writer_.Write(text);
    }
  }
  // Reads the next line; false at the end.
  bool ReadLine(std::string& line);
  // Closing a file that is not open does nothing.
  void Close() {
    // Nearly every command closes file 3, which is mostly not open.
    if (writing_ != nullptr || reader_.IsOpen() || writer_.IsOpen()) CloseOpen();
  }
  // The file counts as deleted from now on: reading it fails, creating it
  // starts it afresh; it leaves the directory when the run ends. A file this
  // run never opened is left alone.
  void Delete(const std::string& path);
  // Writes what is held, and removes the deleted files from the directory;
  // the others stay open and locked until Release (or RemoveAll).
  void RemoveDeleted();
  // Closes the files that outlast the run, and unlocks the directory: for a
  // run that has come to its end (after RemoveDeleted).
  void Release() noexcept;
  // Closes and removes every scratch file the run made, without writing
  // anything: for a run that does not come to its end. Never throws; a
  // removal that fails is reported on standard error.
  void RemoveAll() noexcept;

 private:
  // A content of up to this many bytes is held in memory, not written: most
  // lists are a few lines, filled and read back many times in a run.
  static constexpr std::size_t kHoldLimit = 1 << 16;

  struct KeptFile {
    std::string path;
    int fd;             // -1 while a private directory's content is only in memory
    dev_t device;
    ino_t inode;
    bool deleted;
    long long size;     // bytes in the file on disk
    bool holds = false;  // the content is `held`, not yet on disk
    std::string held;
    std::uint64_t looked_up = 0;  // the directory's mark when the name last led to the file
  };
  KeptFile* Find(const std::string& path);
  // True when the file's name still leads to it.
  bool StillNamed(KeptFile& k);
  void UnlockDirectory() noexcept;
  // Lets go of the file open for writing or reading, flushing nothing.
  void DropOpen() noexcept;
  // Opens, checks and locks the file at `path` (created when `create`) and
  // adds it to the kept files, as it is; a refusal or failure throws.
  KeptFile& Keep(const std::string& path, bool create);
  // The same, without adding it to the kept files.
  KeptFile Opened(const std::string& path, bool create) const;
  // Removes a deleted file from the directory, and closes it.
  static void Remove(const KeptFile& k) noexcept;
  void CloseOpen();
  // Adds `text` and `end` to the content held for the file being written.
  void Hold(std::string_view text, std::string_view end) {
    std::string& held = writing_->held;
    held.append(text);
    held.append(end);
    if (held.size() > kHoldLimit) Spill();
  }
  // The content being written has outgrown memory: it goes to the file,
  // and the rest of the writing with it.
  void Spill();
  // Puts every held content of a file that is not deleted on disk; 0, or
  // the error number with the file's path in `failed` when that fails.
  int WriteHeld(std::string& failed);
  // Closes every kept file and removes the deleted ones.
  void CloseKept() noexcept;

  LineWriter writer_;
  LineReader reader_;
  // One per scratch name used. The reader may hold a view of a held text,
  // which a short text keeps inside its entry: adding an entry moves none.
  std::deque<KeptFile> kept_;
  KeptFile* writing_ = nullptr;  // the file open for writing
  bool holding_ = false;        // ... and its content is being held in memory
  std::vector<std::pair<unsigned long, unsigned long>> protected_;
  int directory_lock_ = -1;  // the scratch directory, locked for the run
  DirectoryWatch watch_;     // ... and watched, when it is the current one
  bool private_directory_ = false;
};
