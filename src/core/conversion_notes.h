// An onlooker of one conversion: told of each item a person must look at, where the program writes it.
#pragma once

#include <cstdint>
#include <string_view>

// The kinds of item: a syntax error, and the three kinds of advice the
// program writes ("%$#@!&? KORVANEL", "comment KORVANEL !!! ",
// "comment KORVANEL ::: ").
enum class NoteKind { SyntaxError, Warning, Action, Information };

// Held by the state record as a pointer that is null unless someone listens
// (the dialogue never does), so that a conversion nobody watches pays
// nothing. Told only of lines the program composes: a line copied from the
// setup is never an item, whatever it holds.
class ConversionNotes {
 public:
  virtual ~ConversionNotes() = default;

  // A command line begins at input line `line_no`, after the previous
  // command was closed: what is written from now on belongs to it.
  virtual void CommandBegins(std::int64_t line_no) = 0;
  // An item whose first line is output line `output_line`, written while
  // input line `input_line` was being converted. `text` is that first line,
  // for a syntax error its message line (the banner comes before it).
  virtual void Note(NoteKind kind, std::int64_t input_line, std::int64_t output_line, std::string_view text) = 0;
};
