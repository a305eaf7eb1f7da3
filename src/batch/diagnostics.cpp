/*
 * Renders one work item as one line of text, in the GNU style of file, line and message or as a
 * GitHub workflow command. AppendDiagnosticLine picks the form and appends to the caller's string,
 * so the lines of many items gather in one buffer. The GitHub form passes its values through
 * AppendPercentEscaped, which GithubMessage and GithubProperty also offer for single strings.
 */
#include "batch/diagnostics.h"

namespace {

// `text` added to `out` with each of `escaped` written as "%" and its two
// hex digits.
void AppendPercentEscaped(std::string& out, std::string_view text, std::string_view escaped) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find_first_of(escaped, at);
    // When nothing more is found, `next` is npos and substr cuts the length down to the rest of
    // the text, so the tail is copied before the return.
    out += text.substr(at, next - at);
    if (next == std::string_view::npos) return;
    // Unsigned, so that the shift cannot give a negative index. A line feed, 0x0A, becomes "%0A".
    const auto byte = static_cast<unsigned char>(text[next]);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
    at = next + 1;
  }
}

// The percent sign is escaped too, or a literal "%0A" in a text would be read as a line break.
constexpr std::string_view kMessageEscaped = "%\r\n";
// Colon and comma end or separate properties in a command, so they are escaped there but may stand
// in a message.
constexpr std::string_view kPropertyEscaped = "%\r\n:,";

std::string_view GithubCommand(WorkKind kind) {
  switch (LevelOf(kind)) {
    case WorkLevel::Error:
      return "error";
    case WorkLevel::Warning:
      return "warning";
    case WorkLevel::Note:
      break;
  }
  return "notice";
}

void AppendGnuLine(std::string& out, std::string_view setup, const WorkItem& item) {
  out += setup;
  // An item without an input line has 0 here and names the setup alone.
  if (item.input_line > 0) {
    out += ':';
    out += std::to_string(item.input_line);
  }
  out += ": ";
  out += WorkKindName(item.kind);
  out += ": ";
  out += item.code;
  out += ' ';
  out += item.text;
  out += '\n';
}

void AppendGithubLine(std::string& out, std::string_view setup, const WorkItem& item) {
  out += "::";
  out += GithubCommand(item.kind);
  out += " file=";
  AppendPercentEscaped(out, setup, kPropertyEscaped);
  if (item.input_line > 0) {
    out += ",line=";
    out += std::to_string(item.input_line);
  }
  out += ",title=";
  AppendPercentEscaped(out, item.code, kPropertyEscaped);
  out += "::";
  AppendPercentEscaped(out, item.text, kMessageEscaped);
  out += '\n';
}

}  // namespace

std::string GithubMessage(std::string_view text) {
  std::string out;
  AppendPercentEscaped(out, text, kMessageEscaped);
  return out;
}

std::string GithubProperty(std::string_view text) {
  std::string out;
  AppendPercentEscaped(out, text, kPropertyEscaped);
  return out;
}

void AppendDiagnosticLine(std::string& out, DiagnosticsForm form, std::string_view setup, const WorkItem& item) {
  switch (form) {
    // Leaves `out` as it was.
    case DiagnosticsForm::None:
      return;
    case DiagnosticsForm::Gnu:
      AppendGnuLine(out, setup, item);
      return;
    case DiagnosticsForm::Github:
      AppendGithubLine(out, setup, item);
      return;
  }
}
