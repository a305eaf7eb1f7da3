// The rendered text of a run's lists: held in memory up to a bound, past it in the run's one spill file.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_files.h"

// The one file of a run that takes the lists' text that is not held in
// memory, shared by every job, and the count of the bytes held in memory
// by texts that wait to be written. Text is added at the end from any
// thread; what was added is read back from any thread.
class ListSpill {
 public:
  // `budget`: the bytes that waiting texts may hold in memory together.
  explicit ListSpill(std::size_t budget) : budget_(budget) {}
  ~ListSpill();
  ListSpill(const ListSpill&) = delete;
  ListSpill& operator=(const ListSpill&) = delete;

  // Opens a file without a name in the first of `dirs` that can hold one
  // (a named file, removed at once, where unnamed ones are not known).
  // False when none can: nothing is spilled then, and texts stay in memory.
  bool Open(const std::vector<std::string>& dirs);
  bool IsOpen() const { return fd_ >= 0; }

  struct Span {
    off_t at;
    std::size_t size;
  };
  // Writes `text` at the end of the file, and says where. Nothing when the
  // file is not open or the write fails (the text then stays where it was).
  std::optional<Span> Add(std::string_view text);
  // Writes the text of `span` to `to`; a failure throws FatalError.
  void CopyTo(const Span& span, LineWriter& to) const;

  // Counts `n` bytes as held in memory, unless that would pass the budget.
  bool Hold(std::size_t n);
  void Release(std::size_t n) { held_.fetch_sub(n, std::memory_order_relaxed); }
  // The bytes counted as held now.
  std::size_t Held() const { return held_.load(std::memory_order_relaxed); }

 private:
  std::size_t budget_;
  int fd_ = -1;
  std::string dir_;  // where the file is, for messages
  std::atomic<off_t> end_{0};
  std::atomic<std::size_t> held_{0};
};

// One setup's text in one list, as it is rendered: in memory while it is
// short, in spans of the spill as it grows; once finished, held in memory
// as the spill's budget allows, otherwise spilled as well. Nothing is lost
// when the spill cannot take text: it then stays in memory.
class SpilledText {
 public:
  // Text past this, while it is being rendered, goes to the spill.
  static constexpr std::size_t kChunk = 1 << 18;

  SpilledText() = default;
  explicit SpilledText(ListSpill* spill) : spill_(spill) {}
  SpilledText(SpilledText&& other) noexcept;
  SpilledText& operator=(SpilledText&& other) noexcept;
  ~SpilledText();

  // The rendered text so far, to add to; Grown() after each addition.
  std::string& Text() { return text_; }
  void Grown();
  // The text is whole: what the budget does not allow in memory is spilled.
  void Finish();
  bool Empty() const { return text_.empty() && spans_.empty(); }
  // Writes the whole text, in order, to `to`; a failure throws FatalError.
  void WriteTo(LineWriter& to) const;

 private:
  void Spill();
  void Forget() noexcept;

  ListSpill* spill_ = nullptr;
  std::vector<ListSpill::Span> spans_;  // the text's first parts, in order
  std::string text_;                    // the rest
  std::size_t held_ = 0;                // the room of text_ counted in the spill's budget
};
