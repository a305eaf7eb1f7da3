#include "batch/worklist.h"

#include <cerrno>

#include "platform/fatal_error.h"

namespace {

// " *** what is wrong ***" -> "what is wrong".
std::string_view WithoutFrame(std::string_view message) {
  const std::size_t first = message.find_first_not_of(" *");
  if (first == std::string_view::npos) return {};
  const std::size_t last = message.find_last_not_of(" *");
  return message.substr(first, last - first + 1);
}

}  // namespace

void NoteTally::Note(NoteKind kind, std::int64_t input_line, std::int64_t output_line, std::string_view text) {
  ++counts_[static_cast<int>(kind)];
  if (!keep_items_) return;
  if (kind == NoteKind::SyntaxError) {
    items_.push_back({kind, input_line, output_line, std::string(WithoutFrame(text))});
  } else {
    items_.push_back({kind, command_line_, output_line, std::string(text)});
  }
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

void WorklistWriter::Add(std::string_view setup, const std::vector<WorkItem>& items) {
  const std::string name = CsvField(setup);
  std::string row;
  for (const WorkItem& item : items) {
    row = name;
    row += ',';
    row += std::to_string(item.input_line);
    row += ',';
    row += std::to_string(item.output_line);
    row += ',';
    row += WorkItemKindName(item.kind);
    row += ',';
    row += CsvField(item.text);
    file_.WriteLine(row);
  }
}
