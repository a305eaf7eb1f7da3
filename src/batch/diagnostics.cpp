#include "batch/diagnostics.h"

namespace {

// `text` with each of `escaped` written as "%" and its two hex digits.
std::string PercentEscaped(std::string_view text, std::string_view escaped) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (escaped.find(c) == std::string_view::npos) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

std::string_view GithubCommand(WorkKind kind) {
  switch (kind) {
    case WorkKind::SyntaxError:
      return "error";
    case WorkKind::Warning:
    case WorkKind::Action:
      return "warning";
    case WorkKind::Information:
    case WorkKind::Copied:
      return "notice";
  }
  return "notice";
}

void AppendGnuLine(std::string& out, std::string_view setup, const WorkItem& item) {
  out += setup;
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
  out += GithubProperty(setup);
  if (item.input_line > 0) {
    out += ",line=";
    out += std::to_string(item.input_line);
  }
  out += ",title=";
  out += GithubProperty(item.code);
  out += "::";
  out += GithubMessage(item.text);
  out += '\n';
}

}  // namespace

std::string GithubMessage(std::string_view text) { return PercentEscaped(text, "%\r\n"); }

std::string GithubProperty(std::string_view text) { return PercentEscaped(text, "%\r\n:,"); }

void AppendDiagnosticLine(std::string& out, DiagnosticsForm form, std::string_view setup, const WorkItem& item) {
  switch (form) {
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
