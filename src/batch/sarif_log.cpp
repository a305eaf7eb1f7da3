#include "batch/sarif_log.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "batch/item_catalogue.h"

using Json = nlohmann::ordered_json;

namespace {

std::string_view Level(WorkKind kind) {
  switch (LevelOf(kind)) {
    case WorkLevel::Error:
      return "error";
    case WorkLevel::Warning:
      return "warning";
    case WorkLevel::Note:
      break;
  }
  return "note";
}

// The bytes a URI reference's path holds as they are.
constexpr std::array<bool, 256> kKeptInUri = [] {
  std::array<bool, 256> kept{};
  for (int c = 0; c < 256; ++c) {
    kept[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              std::string_view("/-._~!$&'()*+,;=@").find(static_cast<char>(c)) != std::string_view::npos;
  }
  return kept;
}();

// `text` as a JSON string, escaped by the JSON library; a text of printable
// ASCII without a quote or a backslash is its own JSON string.
void AppendQuoted(std::string& out, std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x7F && c != '"' && c != '\\';
  });
  if (!plain) {
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

// A physicalLocation object: the artifact's URI and, for a line, its region.
void AppendPhysicalLocation(std::string& out, std::string_view name, std::int64_t line) {
  out += "{\"artifactLocation\":{\"uri\":";
  AppendQuoted(out, ArtifactUri(name));
  out += '}';
  if (line > 0) {
    out += ",\"region\":{\"startLine\":";
    out += std::to_string(line);
    out += '}';
  }
  out += '}';
}

// Never throws on a text that is not UTF-8 (the lists' texts are, already).
std::string Dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The rules, one a line: the codes an item can have (the finish step's
// own edits, last in the catalogue, are no result).
std::string Rules() {
  std::string rules;
  for (const CatalogueEntry& e : ItemEntries()) {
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
    if (kKeptInUri[c]) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// Written piece by piece, each string through the JSON library: a whole
// object built per item would cost several times the conversion of a line.
void AppendSarifResult(std::string& out, std::string_view setup, std::string_view output, const WorkItem& item) {
  out += "{\"ruleId\":";
  AppendQuoted(out, item.code);
  if (const CatalogueEntry* entry = EntryOfCode(item.code)) {
    out += ",\"ruleIndex\":";
    out += std::to_string(entry - Catalogue().data());
  }
  out += ",\"level\":\"";
  out += Level(item.kind);
  out += "\",\"message\":{\"text\":";
  AppendQuoted(out, item.text);
  out += "},\"locations\":[{\"physicalLocation\":";
  AppendPhysicalLocation(out, setup, item.input_line);
  out += "}]";
  if (!output.empty() && output != "-") {
    out += ",\"relatedLocations\":[{\"id\":1,\"message\":{\"text\":\"the converted output\"},\"physicalLocation\":";
    AppendPhysicalLocation(out, output, item.output_line);
    out += "}]";
  }
  out += '}';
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
