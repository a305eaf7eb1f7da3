/*
 * Moves list text out of memory into one nameless scratch file and reads it back in order. A text
 * grows in memory, goes to the file a chunk at a time, and on finishing either keeps its tail
 * under a shared memory budget or spills that too. Writers share the file's end and the budget
 * through atomics, so Open has to come before the first Add.
 */
#include "batch/list_spill.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/fatal_error.h"

ListSpill::~ListSpill() {
  if (fd_ >= 0) ::close(fd_);
}

bool ListSpill::Open(const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Not every file system supports O_TMPFILE, so a named file unlinked at once stands in. With
    // descriptors used up, a second open would fail too.
    if (fd_ < 0 && errno != EMFILE && errno != ENFILE) {
      std::string pattern = dir + "/.korvanel-XXXXXX";
      fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd_ >= 0) ::unlink(pattern.c_str());
    }
    if (fd_ >= 0) {
      dir_ = dir;
      return true;
    }
  }
  return false;
}

std::optional<ListSpill::Span> ListSpill::Add(std::string_view text) {
  if (fd_ < 0) return std::nullopt;
  // Reserving the range first lets threads write at once without overlap: with the end at 100,
  // adds of 30 and 20 get 100..129 and 130..149.
  const Span span = {end_.fetch_add(static_cast<off_t>(text.size()), std::memory_order_relaxed), text.size()};
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, span.at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return span;
}

void ListSpill::CopyTo(const Span& span, LineWriter& to) const {
  char buffer[1 << 16];
  for (std::size_t done = 0; done < span.size;) {
    const std::size_t want = std::min(sizeof buffer, span.size - done);
    const ssize_t n = ::pread(fd_, buffer, want, span.at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 means the file ends inside the span; errno is not set then, so EIO is reported.
    if (n <= 0) throw FatalError(FileFailureMessage("cannot read back the lists' text in", dir_, n < 0 ? errno : EIO));
    to.Write(std::string_view(buffer, static_cast<std::size_t>(n)));
    done += static_cast<std::size_t>(n);
  }
}

bool ListSpill::Hold(std::size_t n) {
  // Adds first and takes back on refusal, so a racing call may be refused while room remains, but
  // grants never exceed the budget.
  if (held_.fetch_add(n, std::memory_order_relaxed) + n <= budget_) return true;
  held_.fetch_sub(n, std::memory_order_relaxed);
  return false;
}

SpilledText::SpilledText(SpilledText&& other) noexcept
    : spill_(other.spill_),
      spans_(std::move(other.spans_)),
      text_(std::move(other.text_)),
      held_(std::exchange(other.held_, 0)) {}

SpilledText& SpilledText::operator=(SpilledText&& other) noexcept {
  if (this != &other) {
    // Gives back this text's own share before held_ is overwritten.
    Forget();
    spill_ = other.spill_;
    spans_ = std::move(other.spans_);
    text_ = std::move(other.text_);
    held_ = std::exchange(other.held_, 0);
  }
  return *this;
}

SpilledText::~SpilledText() { Forget(); }

void SpilledText::Forget() noexcept {
  if (held_ > 0) spill_->Release(held_);
  held_ = 0;
}

void SpilledText::Grown() {
  if (spill_ != nullptr && text_.size() >= kChunk) Spill();
}

void SpilledText::Spill() {
  if (text_.empty()) return;
  const std::optional<ListSpill::Span> span = spill_->Add(text_);
  // On failure the text stays in memory, still after the spans, so order holds.
  if (!span) return;
  const auto [at, size] = *span;
  // Adjoining spans merge: {0, 100} and then {100, 50} become {0, 150}.
  const bool follows = !spans_.empty() && spans_.back().at + static_cast<off_t>(spans_.back().size) == at;
  if (follows) {
    spans_.back().size += size;
  } else {
    spans_.push_back({at, size});
  }
  text_.clear();
}

void SpilledText::Finish() {
  // A nonzero held_ means already counted; a second call must not charge twice.
  if (spill_ == nullptr || text_.empty() || held_ > 0) return;
  // Counted by the room it takes, which is never twice what it holds.
  if (spill_->Hold(text_.capacity())) {
    held_ = text_.capacity();
    return;
  }
  Spill();
  if (text_.empty()) {
    // A finished text may wait long: it keeps no room it does not use.
    std::string().swap(text_);
    spans_.shrink_to_fit();
  }
}

void SpilledText::WriteTo(LineWriter& to) const {
  for (const ListSpill::Span& span : spans_) spill_->CopyTo(span, to);
  to.Write(text_);
}
