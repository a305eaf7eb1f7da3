// KORVANEL: converts an SPSS-9 command setup into SPSS-X syntax.
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

#include "batch/batch.h"
#include "core/conversion_state.h"
#include "dialogue/dialogue.h"
#include "platform/console.h"
#include "platform/fatal_error.h"
#include "platform/interruption.h"
#include "platform/process_start.h"
#include "platform/terminal_console.h"

namespace {

// Ends a run that a failure stopped: the message, framed as the dialogue
// shows its messages, on the screen, unless the screen is where standard
// error goes anyway, then the terminal given back, then the message on
// standard error.
int EndWithFailure(Console& console, bool on_terminal, const std::string& what) {
  const std::string message = "*** " + what + " ***";
  if (!on_terminal || !::isatty(STDERR_FILENO)) {
    try {
      // On a row of its own, below the question or the progress row.
      if (console.CurrentColumn() != 1) console.NewLine();
      console.Write(message);
      console.NewLine();
    } catch (const FatalError&) {
      // The console itself failed; standard error still gets the message.
    }
  }
  console.Restore();
  std::cerr << message << std::endl;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe on standard output is a console failure like any other:
  // reported with exit status 2, not a silent death by signal. A closed
  // standard descriptor would be taken by the next file opened.
  if (!PrepareProcess()) return 2;
  if (argc > 1) return RunBatch(argc, argv);
  const bool on_terminal = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
  std::unique_ptr<Console> console = on_terminal ? MakeTerminalConsole() : MakePlainConsole();
  LineReader input;
  ConversionState s;
  s.console = console.get();
  s.input = &input;
  try {
    RunDialogue(s);
    InterruptionWatch watch;
    StartConversion(s);
  } catch (const Interrupted& e) {
    // The conversion has removed what it began.
    console->Restore();
    EndBySignal(e.signal_number());
  } catch (const std::exception& e) {
    // A console or file failure (FatalError), or any other the library throws.
    return EndWithFailure(*console, on_terminal, e.what());
  } catch (...) {
    // Nothing in the program throws anything else; should it ever, the
    // terminal is still given back.
    return EndWithFailure(*console, on_terminal, "unexpected failure: run ended");
  }
  console->Restore();
  return 0;
}
