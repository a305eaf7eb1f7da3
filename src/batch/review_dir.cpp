#include "batch/review_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "batch/review_pages.h"
#include "platform/fatal_error.h"
#include "platform/name_text.h"
#include "platform/text_files.h"

namespace {

// The links a page is written with until its neighbours are known: as long
// as any page's name and as "index.html#top", and made of a byte that no
// text of a page holds (the pages write control characters as "\x01").
constexpr std::string_view kPreviousSlot = "\x01previous-link";
constexpr std::string_view kNextSlot = "\x01next-link----";
static_assert(kPreviousSlot.size() == sizeof "s00000001.html" - 1 && kNextSlot.size() == kPreviousSlot.size());

// A comment of `size` bytes, which covers a link to a neighbour there is
// not.
std::string CoveringComment(std::size_t size) {
  std::string comment = "<!-- none ";
  comment.resize(size - 3, '-');
  return comment + "-->";
}

// Where `slot` stands in the file open at `fd`, or -1.
std::int64_t FindSlot(int fd, std::string_view slot) {
  std::string chunk(std::size_t{1} << 16, '\0');
  std::string carry;
  off_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
    if (got <= 0) return -1;
    const std::string text = carry + chunk.substr(0, static_cast<std::size_t>(got));
    const std::size_t found = text.find(slot);
    if (found != std::string::npos) return static_cast<std::int64_t>(at) - static_cast<std::int64_t>(carry.size()) +
                                           static_cast<std::int64_t>(found);
    carry = text.substr(text.size() > slot.size() ? text.size() - slot.size() : 0);
    at += got;
  }
}

}  // namespace

void ReviewPages::Open(const std::string& dir, mode_t mode) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  dir_fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) throw FatalError(FileFailureMessage("cannot make review directory", dir, ec ? ec.value() : errno));
  dir_ = dir;
  mode_ = mode;
}

std::string ReviewPages::PageName(std::size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "s%08zu.html", i + 1);
  return name;
}

WrittenPage ReviewPages::Write(std::size_t i, SetupPage& page) const {
  WrittenPage written;
  std::string path = dir_ + "/." + PageName(i) + ".XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) throw FatalError(FileFailureMessage("cannot create review page", path, errno));
  try {
    if (::fchmod(fd, mode_) != 0) throw FatalError(FileFailureMessage("cannot create review page", path, errno));
    page.previous = std::string(kPreviousSlot);
    page.next = std::string(kNextSlot);
    LineWriter out;
    out.Attach(fd, path);
    RenderSetupPage(page, out);
    out.Close();
    written.previous_at = FindSlot(fd, kPreviousSlot);
    written.next_at = FindSlot(fd, kNextSlot);
    if (written.previous_at < static_cast<std::int64_t>(kPreviousLinkOpen.size()) ||
        written.next_at < static_cast<std::int64_t>(kNextLinkOpen.size())) {
      throw FatalError("review page " + PageName(i) + " holds no links to its neighbours");
    }
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  ::close(fd);
  written.temporary = path;
  return written;
}

WrittenPage ReviewPages::WriteSetup(std::size_t i, const std::string& input, const std::string& output,
                                    SetupResult& r) const {
  // The cards as read, with what a card holds past its columns, to a bound.
  constexpr std::size_t kCardShown = 160;
  constexpr std::size_t kOutputShown = 4096;
  SetupPage page;
  page.setup = NameText(input);
  if (output != "-") page.output = NameText(output);
  page.status = r.status;
  page.lines_read = r.counts.lines_read;
  page.lines_written = r.counts.lines_written;
  r.CopyItemsByKind(page.by_kind);
  LineReader setup;
  struct stat st;
  if (input != "-" && ::stat(input.c_str(), &st) == 0 && S_ISREG(st.st_mode) && setup.Open(input)) {
    page.next_input_line = [&setup](std::string& line) { return setup.ReadLine(line, kCardShown); };
  } else {
    page.next_input_line = [](std::string&) { return false; };
  }
  LineReader converted;
  if (r.kept_output.fd() >= 0 && ::lseek(r.kept_output.fd(), 0, SEEK_SET) == 0) {
    converted.Attach(r.kept_output.fd(), output);
    page.next_output_line = [&converted](std::string& line) { return converted.ReadLine(line, kOutputShown); };
  } else {
    page.next_output_line = [](std::string&) { return false; };
  }
  page.origins = std::move(r.origins);
  page.items = std::move(r.page_items);
  page.items_left_out = r.page_items_left_out;
  return Write(i, page);
}

void ReviewPages::SetLink(const std::string& temporary, std::int64_t at, std::string_view href) {
  if (at < 0) return;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  const bool written = fd >= 0 && ::pwrite(fd, href.data(), href.size(), at) == static_cast<ssize_t>(href.size());
  const int err = errno;
  if (fd >= 0) ::close(fd);
  if (!written) throw FatalError(FileFailureMessage("cannot write review page", temporary, err));
}

void ReviewPages::SetNeighbour(const WrittenPage& page, bool previous, std::int64_t neighbour) {
  const std::int64_t at = previous ? page.previous_at : page.next_at;
  if (neighbour >= 0) {
    SetLink(page.temporary, at, PageName(static_cast<std::size_t>(neighbour)));
    return;
  }
  // The whole link, from its opening to its close, becomes a comment.
  const std::string_view open = previous ? kPreviousLinkOpen : kNextLinkOpen;
  const std::string_view close = previous ? kPreviousLinkClose : kNextLinkClose;
  SetLink(page.temporary, at - static_cast<std::int64_t>(open.size()),
          CoveringComment(open.size() + kPreviousSlot.size() + close.size()));
}

void ReviewPages::Place(std::size_t i, const WrittenPage& page) {
  const std::string target = dir_ + "/" + PageName(i);
  if (::rename(page.temporary.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(page.temporary.c_str());
    throw FatalError(FileFailureMessage("cannot write review page", target, err));
  }
}

void ReviewPages::Add(std::size_t i, const WrittenPage& page, bool has_items) {
  pages_ = std::max(pages_, i + 1);
  if (page.temporary.empty()) {
    // A setup without a page leaves no page of an earlier run in its place.
    ::unlinkat(dir_fd_, PageName(i).c_str(), 0);
    return;
  }
  // Waiting from here on, so that a failure removes it.
  waiting_.emplace_back(i, page);
  SetNeighbour(page, true, last_with_items_);
  if (has_items) {
    // The pages that waited for the next setup with items have it now.
    waiting_.pop_back();
    for (auto& [waiting, written] : waiting_) {
      SetNeighbour(written, false, static_cast<std::int64_t>(i));
      Place(waiting, written);
    }
    waiting_.clear();
    waiting_.emplace_back(i, page);
    last_with_items_ = static_cast<std::int64_t>(i);
  }
}

void ReviewPages::Close(const IndexPage& index) {
  for (auto& [waiting, written] : waiting_) {
    SetNeighbour(written, false, -1);
    Place(waiting, written);
  }
  waiting_.clear();
  // The pages an earlier run left past this run's setups would pass for
  // this run's.
  for (std::size_t i = pages_;; ++i) {
    if (::unlinkat(dir_fd_, PageName(i).c_str(), 0) != 0) break;
  }
  ListFile file;
  file.Open(dir_ + "/index.html", "review index", mode_);
  RenderIndex(index, file.Writer());
  file.Commit();
}

void ReviewPages::Discard() noexcept {
  for (auto& [waiting, written] : waiting_) ::unlink(written.temporary.c_str());
  waiting_.clear();
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
}
