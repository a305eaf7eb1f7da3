// Writes SPSS-9 setups for the benchmarks: fragments of setup lines, taken
// from the files named on the command line, repeated in a pseudo-random
// order until the wanted number of lines is reached. A fragment named as
// FILE@WEIGHT is drawn WEIGHT times as often as one of weight 1 (the
// default is 10).
//
//   make_setup LINES OUTPUT FRAGMENT[@WEIGHT]...
//       one setup of LINES lines (a fixed order: every run the same file)
//   make_setup --tree COUNT MIN MAX DIR FRAGMENT[@WEIGHT]...
//       COUNT setups under DIR (DIR/dNN/sNNNNNN.sps, 100 to a directory),
//       each of MIN to MAX lines, the sizes spread evenly on a log scale
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Fragments {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::size_t> draws;  // fragment index, once per unit of weight
};

std::uint64_t Next(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

bool ReadFragments(int first, int argc, char** argv, Fragments& f) {
  for (int i = first; i < argc; ++i) {
    std::string name = argv[i];
    int weight = 10;
    if (auto at = name.rfind('@'); at != std::string::npos) {
      weight = std::atoi(name.c_str() + at + 1);
      name.resize(at);
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) {
      std::cerr << "make_setup: cannot read " << argv[i] << "\n";
      return false;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (lines.empty() || weight <= 0) continue;
    for (int w = 0; w < weight; ++w) f.draws.push_back(f.lines.size());
    f.lines.push_back(std::move(lines));
  }
  if (f.lines.empty()) {
    std::cerr << "make_setup: no fragments\n";
    return false;
  }
  return true;
}

// Whole fragments, drawn from `state`, until `wanted` lines are written.
bool WriteSetup(const std::string& path, std::int64_t wanted, std::uint64_t state, const Fragments& f) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::cerr << "make_setup: cannot create " << path << "\n";
    return false;
  }
  std::int64_t written = 0;
  while (written < wanted) {
    const auto& fragment = f.lines[f.draws[Next(state) % f.draws.size()]];
    for (const std::string& line : fragment) {
      std::fputs(line.c_str(), out);
      std::fputs("\r\n", out);
      ++written;
    }
  }
  if (std::fclose(out) != 0) {
    std::cerr << "make_setup: cannot write " << path << "\n";
    return false;
  }
  return true;
}

constexpr std::uint64_t kSeed = 0x2545F4914F6CDD1DULL;

int MakeTree(int argc, char** argv) {
  if (argc < 7) {
    std::cerr << "usage: make_setup --tree COUNT MIN MAX DIR FRAGMENT...\n";
    return 2;
  }
  const long count = std::atol(argv[2]);
  const double low = std::log(std::atof(argv[3])), high = std::log(std::atof(argv[4]));
  const std::string dir = argv[5];
  Fragments f;
  if (!ReadFragments(6, argc, argv, f)) return 2;
  std::uint64_t state = kSeed;
  for (long i = 0; i < count; ++i) {
    char sub[32], name[32];
    std::snprintf(sub, sizeof sub, "d%02ld", i / 100);
    std::snprintf(name, sizeof name, "s%06ld.sps", i);
    std::filesystem::create_directories(dir + "/" + sub);
    const double u = static_cast<double>(Next(state) % 1000000) / 1e6;
    const auto lines = static_cast<std::int64_t>(std::exp(low + u * (high - low)));
    if (!WriteSetup(dir + "/" + sub + "/" + name, lines, Next(state) | 1, f)) return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--tree") return MakeTree(argc, argv);
  if (argc < 4) {
    std::cerr << "usage: make_setup LINES OUTPUT FRAGMENT...\n";
    return 2;
  }
  Fragments f;
  if (!ReadFragments(3, argc, argv, f)) return 2;
  return WriteSetup(argv[2], std::atoll(argv[1]), kSeed, f) ? 0 : 2;
}
