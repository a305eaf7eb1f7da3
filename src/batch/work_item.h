// One item of the hand work after a conversion, as every list of a batch gives it.
#pragma once

#include <cstdint>
#include <string_view>

// The kinds of item as the lists name them; Applied is no item but an edit
// the finish step made (--finish), which only the worklist shows.
enum class WorkKind { SyntaxError, Warning, Action, Information, Copied, Applied };
// The kinds of item, Applied not among them.
inline constexpr int kWorkKindCount = 5;

// An item of one setup. The views stay valid only during the call they are
// handed to.
struct WorkItem {
  WorkKind kind = WorkKind::Information;
  std::string_view code;         // the catalogue's code, such as "A01"
  std::int64_t input_line = 0;   // the setup's line to look at; 0 for none
  std::int64_t output_line = 0;  // where the item is in the output; 0 for none
  std::string_view text;         // the whole text, one line, as NameText writes it
};

// How much an item weighs for a tool that shows it: a syntax error is an
// error; a warning or an action a warning; information and a copied
// command a note.
enum class WorkLevel { Error, Warning, Note };

constexpr WorkLevel LevelOf(WorkKind kind) {
  switch (kind) {
    case WorkKind::SyntaxError:
      return WorkLevel::Error;
    case WorkKind::Warning:
    case WorkKind::Action:
      return WorkLevel::Warning;
    case WorkKind::Information:
    case WorkKind::Copied:
    case WorkKind::Applied:
      break;
  }
  return WorkLevel::Note;
}

// The kind's name in the lists: "syntax-error", "warning", "action",
// "information", "copied" or "applied".
std::string_view WorkKindName(WorkKind kind);
