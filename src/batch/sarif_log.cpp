#include "batch/sarif_log.h"

#include <nlohmann/json.hpp>

#include "batch/item_catalogue.h"

using Json = nlohmann::ordered_json;

namespace {

std::string_view Level(WorkKind kind) {
  switch (kind) {
    case WorkKind::SyntaxError:
      return "error";
    case WorkKind::Warning:
    case WorkKind::Action:
      return "warning";
    case WorkKind::Information:
    case WorkKind::Copied:
      return "note";
  }
  return "note";
}

bool KeptInUri(unsigned char c) {
  static constexpr std::string_view kKept = "/-._~!$&'()*+,;=@";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

Json PhysicalLocation(std::string_view name, std::int64_t line) {
  Json location = {{"artifactLocation", {{"uri", ArtifactUri(name)}}}};
  if (line > 0) location["region"] = {{"startLine", line}};
  return location;
}

// Never throws on a text that is not UTF-8 (the lists' texts are, already).
std::string Dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The rules, one a line.
std::string Rules() {
  std::string rules;
  for (const CatalogueEntry& e : Catalogue()) {
    const Json rule = {{"id", e.code},
                       {"shortDescription", {{"text", e.summary}}},
                       {"help", {{"text", e.edit}}},
                       {"defaultConfiguration", {{"level", Level(e.kind)}}}};
    rules += (rules.empty() ? "\n    " : ",\n    ") + Dumped(rule);
  }
  return rules;
}

}  // namespace

std::string ArtifactUri(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = name.starts_with('/') ? "file://" : "";
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (KeptInUri(c)) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

void AppendSarifResult(std::string& out, std::string_view setup, std::string_view output, const WorkItem& item) {
  Json result = {{"ruleId", item.code}};
  if (const CatalogueEntry* entry = EntryOfCode(item.code)) result["ruleIndex"] = entry - Catalogue().data();
  result["level"] = Level(item.kind);
  result["message"] = {{"text", item.text}};
  result["locations"] = Json::array({{{"physicalLocation", PhysicalLocation(setup, item.input_line)}}});
  if (!output.empty() && output != "-") {
    result["relatedLocations"] = Json::array({{{"id", 1},
                                               {"message", {{"text", "the converted output"}}},
                                               {"physicalLocation", PhysicalLocation(output, item.output_line)}}});
  }
  out += Dumped(result);
}

void SarifLogWriter::Open(const std::string& path, mode_t mode) {
  file_.Open(path, "SARIF log", mode);
  file_.Writer().Write("{\"$schema\": " + Dumped(Json(std::string(kSarifSchema))) +
                       ",\n \"version\": \"2.1.0\",\n \"runs\": [{\"tool\": {\"driver\": {\"name\": \"KORVANEL\", "
                       "\"version\": \"0.1\", \"rules\": [" +
                       Rules() + "]}},\n  \"results\": [");
  first_ = true;
}

void SarifLogWriter::Add(const SpilledText& results) {
  if (results.Empty()) return;
  file_.Writer().Write(first_ ? "\n" : ",\n");
  first_ = false;
  results.WriteTo(file_.Writer());
}

void SarifLogWriter::Close() {
  file_.Writer().Write("\n  ]}]}\n");
  file_.Commit();
}
