// The SARIF log of a batch: one run of the program, its rules (the catalogue's codes) and a result for every item.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "batch/list_file.h"
#include "batch/list_spill.h"
#include "batch/work_item.h"

// Where the log's schema is published.
inline constexpr std::string_view kSarifSchema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// `name`, a setup's or an output's name (its own bytes), as a URI
// reference, which holds any byte without loss: a relative name stays relative, an absolute one becomes a
// "file:" URI; every byte but letters, digits, "/" and the characters
// "-._~!$&'()*+,;=@" is written as "%" and two hex digits (":" too, so that
// no relative name reads as a scheme).
std::string ArtifactUri(std::string_view name);

// Appends the result object of `item` of the setup named `setup`, whose
// output is `output` (both their own bytes, which their URIs hold), to `out`, with no
// separator before or after: its ruleId (the code) and ruleIndex (the
// code's place in Catalogue()), its level ("error" for a syntax error,
// "warning" for a warning or action, "note" for information and a copied
// command), its message, the setup and input line as its location, and the
// output and output line as its related location. A line of 0 leaves the
// region out; an output "" or "-" leaves the related location out.
void AppendSarifResult(std::string& out, std::string_view setup, std::string_view output, const WorkItem& item);

// Writes the SARIF log: the envelope and the rules first, then each setup's
// results as they come, under a temporary name until Close (ListFile).
// Failures throw FatalError naming the file.
class SarifLogWriter {
 public:
  // Creates the file for `path`, of `mode`, and writes what comes before
  // the results: the version, the schema and the one run's tool with one
  // rule for each entry of the catalogue.
  void Open(const std::string& path, mode_t mode);
  bool IsOpen() const { return file_.IsOpen(); }
  // One setup's results as AppendSarifResult rendered them, joined by
  // ",\n"; an empty text adds nothing.
  void Add(const SpilledText& results);
  // The log is whole: it is ended and put at its name.
  void Close();
  // The log is given up: its name keeps what it held.
  void Discard() noexcept { file_.Discard(); }

 private:
  ListFile file_;
  bool first_ = true;
};
