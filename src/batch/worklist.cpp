/*
 * Gathers the notes of a conversion and writes them out as CSV rows. NoteTally counts each note
 * and, if it keeps items, holds them in memory until a full batch is moved as finished row text to
 * a SpooledRows file. WorklistWriter::Add later puts the setup's name in front of each row, taking
 * the spooled rows first and the held items after them, which keeps the notes in the order they
 * came.
 */
#include "batch/worklist.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/fatal_error.h"
#include "platform/text_files.h"

namespace {

// " *** what is wrong ***" -> "what is wrong".
std::string_view WithoutFrame(std::string_view message) {
  const std::size_t first = message.find_first_not_of(" *");
  // A message of nothing but blanks and asterisks gives an empty text; substr would throw on npos.
  if (first == std::string_view::npos) return {};
  const std::size_t last = message.find_last_not_of(" *");
  return message.substr(first, last - first + 1);
}

// A row without its first field, and its line end.
void AppendRowTail(std::string& rows, const WorkItem& item) {
  // The missing first field is the setup's name, which WorklistWriter::Add supplies.
  rows += std::to_string(item.input_line);
  rows += ',';
  rows += std::to_string(item.output_line);
  rows += ',';
  rows += WorkItemKindName(item.kind);
  rows += ',';
  rows += CsvField(item.text);
  rows += "\r\n";
}

}  // namespace

SpooledRows& SpooledRows::operator=(SpooledRows&& other) noexcept {
  // On self-assignment Reset would close the very descriptor that is to be kept.
  if (this != &other) {
    Reset();
    // Leaving -1 behind makes sure that one object alone closes the descriptor.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void SpooledRows::Reset() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SpooledRows::Append(const std::string& dir, std::string_view rows) {
  if (fd_ < 0) {
    // The file has no name, so the system frees it when the last descriptor closes, even if the
    // process dies.
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // A file system without unnamed files: a named one, removed at once.
      std::string pattern = dir + "/.korvanel-rows-XXXXXX";
      fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd_ >= 0) ::unlink(pattern.c_str());
    }
    if (fd_ < 0) throw FatalError(FileFailureMessage("cannot make a file for the worklist in", dir, errno));
  }
  WriteWhole(fd_, rows, "cannot write the worklist's rows in", dir);
}

void NoteTally::Note(NoteKind kind, std::int64_t input_line, std::int64_t output_line, std::string_view text) {
  // Counting comes before the keep_items_ test, so a tally that keeps nothing still counts.
  ++counts_[static_cast<int>(kind)];
  if (!keep_items_) return;
  std::vector<WorkItem>& held = items_.held;
  if (kind == NoteKind::SyntaxError) {
    held.push_back({kind, input_line, output_line, std::string(WithoutFrame(text))});
  } else {
    held.push_back({kind, command_line_, output_line, std::string(text)});
  }
  // Without a spool directory the items simply stay in memory, however many there are.
  if (held.size() < kHeldItems || spool_dir_.empty()) return;
  std::string rows;
  for (const WorkItem& item : held) AppendRowTail(rows, item);
  // The held items are cleared after the rows are written, so a throwing Append loses none of
  // them.
  items_.spooled.Append(spool_dir_, rows);
  held.clear();
}

std::string_view WorkItemKindName(NoteKind kind) {
  switch (kind) {
    case NoteKind::SyntaxError:
      return "syntax-error";
    case NoteKind::Warning:
      return "warning";
    case NoteKind::Action:
      return "action";
    case NoteKind::Information:
      return "information";
  }
  return "";
}

std::string CsvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (char c : field) {
    // Doubling the inner quotes turns say "x" into "say ""x""".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void WorklistWriter::Open(const std::string& path) {
  if (!file_.Open(path)) throw FatalError(FileFailureMessage("cannot create worklist", path, errno));
  file_.WriteLine("setup,input_line,output_line,kind,text");
}

void WorklistWriter::Add(std::string_view setup, const SetupItems& items) {
  const std::string name = CsvField(setup) + ",";
  if (items.spooled.IsOpen()) {
    // Rows end with CR LF, which no field holds: a line end inside a
    // field would have ended its line of the setup.
    char buffer[1 << 16];
    // Kept across reads because a block can end inside a row. If 20 bytes of a 50-byte row fit in
    // one block, they follow the name, and the other 30 are written from the next block without a
    // second name.
    bool row_begins = true;
    for (off_t at = 0;;) {
      // pread leaves the file offset alone, so a later Append would still write at the end.
      const ssize_t n = ::pread(items.spooled.Descriptor(), buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw FatalError(FileFailureMessage("cannot read the rows of", std::string(setup), errno));
      if (n == 0) break;
      at += n;
      std::string_view block(buffer, static_cast<std::size_t>(n));
      while (!block.empty()) {
        if (row_begins) file_.Write(name);
        const std::size_t end = block.find('\n');
        row_begins = end != std::string_view::npos;
        const std::size_t take = row_begins ? end + 1 : block.size();
        file_.Write(block.substr(0, take));
        block.remove_prefix(take);
      }
    }
  }
  std::string rows;
  for (const WorkItem& item : items.held) {
    rows = name;
    AppendRowTail(rows, item);
    file_.Write(rows);
  }
}
