// KORVANEL: converts an SPSS-9 command setup into SPSS-X syntax.
#include <cstdio>
#include <iostream>

#include "driver/conversion.h"
#include "platform/console.h"
#include "platform/fatal_error.h"

int main() {
  std::unique_ptr<Console> console = MakePlainConsole();
  try {
    ConvertFile("SAMPLE.SPS", "SAMPLE.SPX", "", *console, ConversionAnswers{});
  } catch (const FatalError& e) {
    console->Restore();
    std::cerr << e.what() << "\n";
    return 2;
  }
  console->Restore();
  return 0;
}
