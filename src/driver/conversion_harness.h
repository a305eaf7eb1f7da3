// For unit tests: the engine's entry on a setup and an output named by paths.
#pragma once

#include <cerrno>
#include <string>

#include "driver/conversion.h"
#include "platform/fatal_error.h"
#include "platform/text_files.h"

// Converts the setup at `input_path` into `output_path` through ConvertFile:
// the setup is opened here, the output created (and removed after a failure
// once begun) by its path, and `output_path` naming the setup itself is
// refused. A file failure throws FatalError.
inline ConversionCounts ConvertPaths(const std::string& input_path, const std::string& output_path,
                                     const std::string& scratch_dir, ProgressDisplay& display,
                                     const ConversionAnswers& answers, ConversionNotes* notes = nullptr) {
  LineReader input;
  if (!input.Open(input_path)) throw FatalError(FileFailureMessage("cannot open input file", input_path, errno));
  // Creating the output empties it: never when it is the setup itself.
  if (IsSameFile(input_path, output_path)) {
    throw FatalError("output file " + output_path + " is the input file " + input_path);
  }
  ConversionFiles files;
  files.input = &input;
  files.input_name = input_path;
  files.output_name = output_path;
  files.make_output = [&output_path](LineWriter& output) {
    if (!output.Open(output_path)) {
      throw FatalError(FileFailureMessage("cannot create output file", output_path, errno));
    }
  };
  files.scratch_dir = scratch_dir;
  return ConvertFile(files, display, answers, notes);
}
