// The diagnostic lines of a batch's items, for editors (GNU lines) and for CI (workflow annotations).
#pragma once

#include <string>
#include <string_view>

#include "batch/work_item.h"

// The forms --diagnostics names.
enum class DiagnosticsForm { None, Gnu, Github };

// Appends the line of `item` of the setup named `setup` (as the worklist
// writes it), ended by "\n", to `out`; nothing for DiagnosticsForm::None.
// Gnu: "SETUP:LINE: KIND: CODE TEXT", or "SETUP: KIND: CODE TEXT" when the
// item has no input line. Github: a workflow command, "::error" for a
// syntax error, "::warning" for a warning or action, "::notice" for
// information and a copied command, with the properties file, line (none
// when the item has none) and title (the code), and the text as its
// message, each escaped as workflow commands require.
void AppendDiagnosticLine(std::string& out, DiagnosticsForm form, std::string_view setup, const WorkItem& item);

// A workflow command's message: "%", CR and LF escaped as "%25", "%0D" and
// "%0A".
std::string GithubMessage(std::string_view text);
// A workflow command's property value: as a message, and ":" and "," as
// "%3A" and "%2C".
std::string GithubProperty(std::string_view text);
