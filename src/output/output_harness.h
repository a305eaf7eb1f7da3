// For unit tests: a conversion state that writes file 2 into a temporary
// file of the running test, read back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/conversion_state.h"
#include "platform/scripted_console.h"
#include "platform/text_files.h"

// The Condensed style, file 2 open on a file named after the
// current test. Written() closes file 2 and returns what it holds, each CR LF
// shown as "\n".
struct OutputHarness {
  OutputHarness() {
    s.display = &console;
    s.answers.OUTPUT_STYLE = OutputStyle::Condensed;
    EXPECT_TRUE(out.Open(path));
    s.output = &out;
  }
  // Puts `spec` into the current line from column 16 on, the scan there.
  void SetSpecification(const std::string& spec) {
    s.loop.CUR_LINE = std::string(15, ' ') + spec;
    s.loop.LINE_LEN = static_cast<int>(s.loop.CUR_LINE.size());
    s.scan.SCAN_POS = 16;
  }
  std::string Written() {
    out.Close();
    LineReader in;
    EXPECT_TRUE(in.Open(path));
    std::string all, line;
    while (in.ReadLine(line, 100000)) all += line + "\n";
    return all;
  }

  ConversionState s;
  ScriptedConsole console;
  LineWriter out;
  std::string path = ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                     "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".out";
};
