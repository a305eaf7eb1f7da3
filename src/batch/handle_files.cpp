/*
 * Builds the map from handle names to files, out of single pairs and out of CSV text, and refuses
 * what could not stand in a file handle line. ReadHandleFiles takes the whole file into memory and
 * passes it to AddHandleRows, which has ReadRecord split off one record at a time and gives each
 * pair to AddHandle. Single pairs enter at AddHandle too, so both ways meet the same checks.
 * Faults travel back as text, and entries added before a fault stay in the map.
 */
#include "batch/handle_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/card_layout.h"
#include "platform/name_text.h"

namespace {

constexpr std::size_t kMostBytes = std::size_t{16} << 20;
// The longest name a file handle line holds: on a card of its own after
// " / name = ", between apostrophes, each apostrophe in it doubled.
constexpr std::size_t kLongestFile = kCardColumns - std::string_view(" / name = ''").size();

// The fields of one CSV record from `at` in `text`, `at` moved past its
// line end; false with `fault` set when a quoted field is not closed.
// Blanks around a field are dropped, also around the quotes of one.
bool ReadRecord(std::string_view text, std::size_t& at, std::vector<std::string>& fields, std::string& fault) {
  fields.assign(1, std::string());
  // Runs beside `fields`: true once a field's opening quote was seen, which keeps trim off its
  // blanks and lets only blanks follow its closing quote.
  std::vector<bool> quoted(1, false);
  const auto trim = [&] {
    std::string& f = fields.back();
    if (quoted.back()) return;
    const std::size_t first = f.find_first_not_of(' ');
    // " a.dat " has its first non-blank at 1 and its last at 5, so substr(1, 5) leaves "a.dat".
    f = first == std::string::npos ? std::string() : f.substr(first, f.find_last_not_of(' ') + 1 - first);
  };
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\n') {
      ++at;
      break;
    }
    // A CR without LF is no line end; in an unquoted field it stays as part of the text.
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      at += 2;
      break;
    }
    if (c == ',') {
      trim();
      fields.emplace_back();
      quoted.push_back(false);
      ++at;
      continue;
    }
    if (quoted.back()) {
      // Only blanks may follow the closing quote.
      if (c != ' ') {
        fault = "text after a quoted field";
        return false;
      }
      ++at;
      continue;
    }
    // A quote opens a quoted field only while the field holds nothing but blanks; later, as in
    // a"b, it is an ordinary character.
    if (c == '"' && fields.back().find_first_not_of(' ') == std::string::npos) {
      fields.back().clear();
      quoted.back() = true;
      for (++at;; ++at) {
        if (at >= text.size()) {
          fault = "a quoted field is not closed";
          return false;
        }
        if (text[at] == '"') {
          if (at + 1 < text.size() && text[at + 1] == '"') {
            fields.back() += '"';
            ++at;
            continue;
          }
          ++at;
          break;
        }
        fields.back() += text[at];
      }
      continue;
    }
    fields.back() += c;
    ++at;
  }
  // The last field has no comma behind it that would have trimmed it.
  trim();
  return true;
}

}  // namespace

bool IsHandleByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '@' || c == '#' || c == '$';
}

std::string HandleKey(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string HandleRefusal(std::string_view name, std::string_view file) {
  if (name.empty()) return "a handle needs a name";
  for (char c : name) {
    if (!IsHandleByte(c)) return "invalid handle name '" + NameText(name) + "'";
  }
  if (file.empty()) return "handle " + std::string(name) + " needs a file name";
  for (char c : file) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and pass for
    // control characters, so file names in UTF-8 would be refused.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return "the file of handle " + std::string(name) + " holds a control character";
  }
  if (file.size() + static_cast<std::size_t>(std::count(file.begin(), file.end(), '\'')) > kLongestFile) {
    return "the file of handle " + std::string(name) + " is longer than a file handle line holds (" +
           std::to_string(kLongestFile) + " bytes, each apostrophe counted twice)";
  }
  return {};
}

std::string AddHandle(std::string_view name, std::string_view file, HandleFiles& files) {
  if (std::string refusal = HandleRefusal(name, file); !refusal.empty()) return refusal;
  // emplace leaves an existing entry alone, so the first file given stays and `at` leads to it for
  // the comparison.
  const auto [at, added] = files.emplace(HandleKey(name), std::string(file));
  if (!added && at->second != file) return "handle " + std::string(name) + " is given two files";
  return {};
}

std::string AddHandleRows(std::string_view text, const std::string& path, HandleFiles& files) {
  std::vector<std::string> fields;
  // A byte order mark, as some spreadsheets write one, is no part of the
  // first field.
  std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // Counts records, which are lines as well: only a line break inside quotes could make them
  // differ, and such a row is refused below.
  for (std::int64_t line = 1; at < text.size(); ++line) {
    std::string fault;
    if (!ReadRecord(text, at, fields, fault)) return NameText(path) + ":" + std::to_string(line) + ": " + fault;
    if (fields.size() == 1 && fields[0].empty()) continue;
    if (line == 1 && fields.size() == 2 && HandleKey(fields[0]) == "HANDLE" && HandleKey(fields[1]) == "FILE") continue;
    if (fields.size() != 2) {
      fault = "a row needs two fields, handle and file (it has " + std::to_string(fields.size()) + ")";
    } else {
      fault = AddHandle(fields[0], fields[1], files);
    }
    if (!fault.empty()) return NameText(path) + ":" + std::to_string(line) + ": " + fault;
  }
  return {};
}

std::string ReadHandleFiles(const std::string& path, HandleFiles& files) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot open handles file " + NameText(path) + ": " + std::strerror(errno);
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, as close may change errno.
      const int err = errno;
      ::close(fd);
      return "cannot read handles file " + NameText(path) + ": " + std::strerror(err);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after each piece, so that an endless input stops too; exactly 16 MiB still passes.
    if (text.size() > kMostBytes) {
      ::close(fd);
      return "handles file " + NameText(path) + " is larger than 16 MiB";
    }
  }
  ::close(fd);
  return AddHandleRows(text, path, files);
}
