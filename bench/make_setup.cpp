// Writes a large SPSS-9 setup for the throughput benchmark: fragments of
// setup lines, taken from the files named on the command line, repeated in
// a fixed pseudo-random order until the wanted number of lines is reached.
//
//   make_setup LINES OUTPUT FRAGMENT...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: make_setup LINES OUTPUT FRAGMENT...\n";
    return 2;
  }
  const std::int64_t wanted = std::atoll(argv[1]);
  std::vector<std::vector<std::string>> fragments;
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "make_setup: cannot read " << argv[i] << "\n";
      return 2;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (!lines.empty()) fragments.push_back(std::move(lines));
  }
  if (fragments.empty()) {
    std::cerr << "make_setup: no fragments\n";
    return 2;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::cerr << "make_setup: cannot create " << argv[2] << "\n";
    return 2;
  }
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::int64_t written = 0;
  while (written < wanted) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const auto& fragment = fragments[state % fragments.size()];
    for (const std::string& line : fragment) {
      std::fputs(line.c_str(), out);
      std::fputs("\r\n", out);
      ++written;
    }
  }
  if (std::fclose(out) != 0) {
    std::cerr << "make_setup: cannot write " << argv[2] << "\n";
    return 2;
  }
  return 0;
}
