// Writes a large SPSS-9 setup for the throughput benchmark: fragments of
// setup lines, taken from the files named on the command line, repeated in
// a fixed pseudo-random order until the wanted number of lines is reached.
// A fragment named as FILE@WEIGHT is drawn WEIGHT times as often as one of
// weight 1 (the default is 10).
//
//   make_setup LINES OUTPUT FRAGMENT[@WEIGHT]...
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
  std::vector<std::size_t> draws;  // fragment index, once per unit of weight
  for (int i = 3; i < argc; ++i) {
    std::string name = argv[i];
    int weight = 10;
    if (auto at = name.rfind('@'); at != std::string::npos) {
      weight = std::atoi(name.c_str() + at + 1);
      name.resize(at);
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) {
      std::cerr << "make_setup: cannot read " << argv[i] << "\n";
      return 2;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (lines.empty() || weight <= 0) continue;
    for (int w = 0; w < weight; ++w) draws.push_back(fragments.size());
    fragments.push_back(std::move(lines));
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
    const auto& fragment = fragments[draws[state % draws.size()]];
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
