#include "batch/output_names.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Keeps the final slash, so a name can be appended directly: "d/a.sps" gives "d/", "/a.sps" gives
// "/" and "a.sps" gives "".
std::string Directory(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// The result points into `path`, which must outlive it.
std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name that every path to a directory shares: absolute, with the links
// of the part that exists resolved.
std::string DirectoryKey(const std::string& dir) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(dir.empty() ? "." : dir, ec);
  fs::path key = fs::weakly_canonical(absolute, ec);
  // Where the links cannot be resolved the key is the absolute path with "." and ".." removed by
  // text alone, so a directory still gets a key.
  return ec ? absolute.lexically_normal().string() : key.string();
}

using FileId = std::pair<dev_t, ino_t>;

// True when the place `below` holds a ".." component: a listed path such
// as "../x/a.sps" would put its output outside the output directory.
bool ClimbsOut(std::string_view below) {
  for (std::size_t at = 0; at <= below.size();) {
    const std::size_t slash = std::min(below.find('/', at), below.size());
    if (below.substr(at, slash - at) == "..") return true;
    at = slash + 1;
  }
  return false;
}

// Where `path` leads: the path itself, or, where links are at it, the
// target of the last of them (each read relative to its link's directory),
// which may lead nowhere yet.
std::string Reached(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return at;
    target.resize(static_cast<std::size_t>(n));
    at = target.front() == '/' ? target : Directory(at) + target;
  }
  return at;
}

// Sets the action and the message together. It replaces an earlier message, so callers first check
// that a plan has not failed already.
void Fail(OutputPlan& plan, std::string message) {
  plan.action = PlanAction::Fail;
  plan.failure = std::move(message);
}

// Outputs that lead to one place, found without a name per setup held: a
// batch may have a hundred thousand. Each output is known by its directory
// (one key per directory) and a hash of its own name; equal hashes are then
// compared by name.
void FailCollisions(const std::vector<NamedSetup>& setups, std::vector<OutputPlan>& plans) {
  struct Entry {
    std::uint32_t dir;
    std::uint64_t name_hash;
    std::uint32_t index;
    auto operator<=>(const Entry&) const = default;
  };
  std::unordered_map<std::string, std::uint32_t> dir_of_name, dir_of_key;
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const OutputPlan& plan = plans[i];
    if (plan.action != PlanAction::Convert || plan.output == "-") continue;
    std::string dir = Directory(plan.output);
    auto named = dir_of_name.find(dir);
    if (named == dir_of_name.end()) {
      auto keyed = dir_of_key.emplace(DirectoryKey(dir), static_cast<std::uint32_t>(dir_of_key.size())).first;
      named = dir_of_name.emplace(std::move(dir), keyed->second).first;
    }
    entries.push_back({named->second, std::hash<std::string_view>{}(BaseName(plan.output)),
                       static_cast<std::uint32_t>(i)});
  }
  std::sort(entries.begin(), entries.end());
  for (std::size_t from = 0; from < entries.size();) {
    std::size_t to = from + 1;
    while (to < entries.size() && entries[to].dir == entries[from].dir &&
           entries[to].name_hash == entries[from].name_hash) {
      ++to;
    }
    // Within a run of equal hashes, in the order of the setups: the first of
    // each name names the second, every other names the first.
    for (std::size_t a = from; a < to; ++a) {
      const std::size_t first = entries[a].index;
      if (plans[first].action == PlanAction::Fail) continue;
      for (std::size_t b = a + 1; b < to; ++b) {
        const std::size_t other = entries[b].index;
        if (plans[other].action == PlanAction::Fail ||
            BaseName(plans[other].output) != BaseName(plans[first].output)) {
          continue;
        }
        Fail(plans[other], "output " + plans[other].output + " is also the output of " + setups[first].input);
        if (plans[first].action != PlanAction::Fail) {
          Fail(plans[first], "output " + plans[first].output + " is also the output of " + setups[other].input);
        }
      }
    }
    from = to;
  }
}

}  // namespace

std::string OutputNameFor(const std::string& input, std::string_view below, const std::string& output_dir,
                          const std::string& suffix) {
  std::string name(BaseName(input));
  const std::size_t dot = name.rfind('.');
  // A period at the very start does not begin an extension: ".profile" becomes ".PROFILE.SPX",
  // while "a.b.sps" loses only its last part and becomes "A.B.SPX".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  for (char& c : name) {
    // Comparing with 'a' to 'z' leaves the bytes of UTF-8 letters untouched and does not depend on
    // the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  name += '.';
  name += suffix;
  if (output_dir.empty()) return Directory(input) + name;
  return JoinPath(output_dir, Directory(below) + name);
}

namespace {

// Each setup's output name; a setup that failed in the walk, or whose place
// climbs out of the output directory, fails; one passed over is skipped.
std::vector<OutputPlan> NamedPlans(const std::vector<NamedSetup>& setups, const BatchOptions& options) {
  std::vector<OutputPlan> plans(setups.size());
  for (std::size_t i = 0; i < setups.size(); ++i) {
    OutputPlan& plan = plans[i];
    const NamedSetup& setup = setups[i];
    plan.output = !options.output.empty()
                      ? options.output
                      : OutputNameFor(setup.input, setup.Below(), options.output_dir, options.suffix);
    if (!setup.failure.empty()) Fail(plan, "cannot read " + setup.input + ": " + setup.failure);
    if (!options.output_dir.empty() && ClimbsOut(setup.Below())) {
      Fail(plan, "cannot place " + setup.input + " below --output-dir=" + options.output_dir +
                     ": its path climbs out of it with '..'");
    }
    if (!setup.skip_reason.empty()) {
      plan.action = PlanAction::Skip;
      plan.failure = setup.skip_reason;
    }
  }
  return plans;
}

// Outputs that exist: seldom many, so only they are held while every setup
// is compared with them.
struct ExistingOutputs {
  std::map<FileId, std::vector<std::size_t>> by_file;  // the plans, by what their name leads to
  std::vector<std::size_t> written_through;            // a character device: written through
  std::vector<std::size_t> links;                      // a symbolic link: never followed
};

// Each output directory is looked at once: one that does not exist answers
// for all of its outputs. Only a regular file exists as an output; a
// character device is written through, as the dialogue writes it, and any
// other kind of file at an output's name fails (a FIFO, as in the
// dialogue: opening it would wait for a reader).
ExistingOutputs FindExistingOutputs(std::vector<OutputPlan>& plans) {
  ExistingOutputs existing;
  std::unordered_map<std::string, bool> directory_exists;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    OutputPlan& plan = plans[i];
    if (plan.action != PlanAction::Convert || plan.output == "-") continue;
    std::string dir = Directory(plan.output);
    auto known = directory_exists.find(dir);
    if (known == directory_exists.end()) {
      struct stat d;
      const bool exists = ::stat(dir.empty() ? "." : dir.c_str(), &d) == 0 && S_ISDIR(d.st_mode);
      known = directory_exists.emplace(std::move(dir), exists).first;
    }
    struct stat st;
    if (!known->second || ::lstat(plan.output.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      existing.by_file[FileId{st.st_dev, st.st_ino}].push_back(i);
    } else if (S_ISCHR(st.st_mode)) {
      existing.by_file[FileId{st.st_dev, st.st_ino}].push_back(i);
      existing.written_through.push_back(i);
    } else if (S_ISLNK(st.st_mode)) {
      // Compared with the setups by what it leads to, and fails either way.
      if (::stat(plan.output.c_str(), &st) == 0) existing.by_file[FileId{st.st_dev, st.st_ino}].push_back(i);
      existing.links.push_back(i);
    } else {
      Fail(plan, "output " + plan.output + " is " + KindOfFile(st.st_mode));
    }
  }
  return existing;
}

// An output that is a setup, by any name or link, fails.
void FailOutputsThatAreSetups(const std::vector<NamedSetup>& setups, const ExistingOutputs& existing,
                              std::vector<OutputPlan>& plans) {
  for (std::size_t j = 0; j < setups.size() && !existing.by_file.empty(); ++j) {
    struct stat st;
    if (!setups[j].failure.empty() || !setups[j].skip_reason.empty()) continue;
    if (::stat(setups[j].input.c_str(), &st) != 0) continue;
    auto same = existing.by_file.find(FileId{st.st_dev, st.st_ino});
    if (same == existing.by_file.end()) continue;
    for (std::size_t i : same->second) {
      if (plans[i].action != PlanAction::Fail) {
        Fail(plans[i], "output " + plans[i].output + " is the setup " + setups[j].input);
      }
    }
  }
}

// A link at an output's name fails; a regular file there is refused,
// skipped or overwritten as `options.existing` says.
void ApplyExistingRule(ExistingOutputs& existing, const BatchOptions& options, std::vector<OutputPlan>& plans) {
  for (std::size_t i : existing.links) {
    if (plans[i].action == PlanAction::Fail) continue;
    Fail(plans[i], "output " + plans[i].output + " is a symbolic link, which is never followed" +
                       (options.output.empty() ? "" : " (standard output is -o -)"));
  }
  std::vector<std::size_t>& written_through = existing.written_through;
  std::sort(written_through.begin(), written_through.end());
  for (const auto& [id, indices] : existing.by_file) {
    for (std::size_t i : indices) {
      if (plans[i].action == PlanAction::Fail ||
          std::binary_search(written_through.begin(), written_through.end(), i)) {
        continue;
      }
      switch (options.existing) {
        case ExistingOutput::Refuse:
          // A check writes nothing, and so converts a setup whose output
          // exists all the same: checking after a conversion is its use.
          if (options.check) break;
          Fail(plans[i], "output " + plans[i].output + " exists (--existing=skip or --existing=overwrite)");
          break;
        case ExistingOutput::Skip:
          plans[i].action = PlanAction::Skip;
          break;
        case ExistingOutput::Overwrite:
          break;
      }
    }
  }
}

}  // namespace

std::vector<OutputPlan> PlanOutputs(const std::vector<NamedSetup>& setups, const BatchOptions& options) {
  std::vector<OutputPlan> plans = NamedPlans(setups, options);
  FailCollisions(setups, plans);
  ExistingOutputs existing = FindExistingOutputs(plans);
  FailOutputsThatAreSetups(setups, existing, plans);
  ApplyExistingRule(existing, options, plans);
  return plans;
}

bool ReachesStandardOutput(const std::string& path) {
  struct stat st, out;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         st.st_dev == out.st_dev && st.st_ino == out.st_ino;
}

std::string RunFileClash(const std::string& option, const std::string& path, const std::string& other,
                         const std::vector<NamedSetup>& setups, const std::vector<OutputPlan>& plans) {
  // A file that exists is known by its inode; one that does not yet, by
  // the directory and the name it is reached by, through any link that
  // leads nowhere yet (compared only when the names are equal: a batch may
  // have a hundred thousand setups).
  // stat follows every link, also the kernel's own ones (/dev/stdout leads
  // through /proc/self/fd/1 to a pipe that no path names).
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  const std::string reached = exists ? path : Reached(path);
  const std::string_view base = BaseName(reached);
  std::string key;
  auto same = [&](const std::string& p) {
    if (p == "-") return false;
    if (exists) {
      struct stat o;
      return ::stat(p.c_str(), &o) == 0 && o.st_dev == st.st_dev && o.st_ino == st.st_ino;
    }
    const std::string q = Reached(p);
    if (BaseName(q) != base) return false;
    if (key.empty()) key = DirectoryKey(Directory(reached));
    return DirectoryKey(Directory(q)) == key;
  };
  const std::string named = option + "=" + path;
  if (!other.empty() && same(other)) return named + " names the same file as the other run file " + other;
  for (const NamedSetup& setup : setups) {
    if (same(setup.input)) return named + " is the setup " + setup.input;
  }
  // An output "-" is standard output, whatever file or pipe it is open on
  // (a device such as a terminal or /dev/null loses nothing to both).
  struct stat out;
  const bool stdout_known = exists && ::fstat(STDOUT_FILENO, &out) == 0 && !S_ISCHR(out.st_mode);
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (plans[i].output == "-" && plans[i].action != PlanAction::Fail && stdout_known && out.st_dev == st.st_dev && out.st_ino == st.st_ino) {
      return named + " is standard output, where the output of " + setups[i].input + " goes";
    }
    if (same(plans[i].output)) return named + " is the output of " + setups[i].input;
  }
  return {};
}

std::string PagesDirectoryClash(const std::string& dir, const std::vector<NamedSetup>& setups,
                                const std::vector<OutputPlan>& plans, const std::vector<std::string>& lists) {
  const std::string key = DirectoryKey(dir);
  // Whether the file named `path` stands in the directory, or is it; the
  // files of one directory come one after another, and their directory is
  // looked up once.
  std::string last_parent, last_key;
  const auto holds = [&](const std::string& path) {
    if (path.empty() || path == "-") return false;
    std::string parent = fs::path(path).parent_path().string();
    if (parent.empty()) parent = ".";
    if (parent != last_parent || last_key.empty()) {
      last_parent = parent;
      last_key = DirectoryKey(parent);
    }
    const std::string name = fs::path(path).filename().string();
    return last_key == key || (last_key.ends_with('/') ? last_key + name : last_key + "/" + name) == key;
  };
  for (const NamedSetup& setup : setups) {
    if (holds(setup.input)) return "--review=" + dir + " holds the setup " + setup.input;
  }
  for (const OutputPlan& plan : plans) {
    if (holds(plan.output)) return "--review=" + dir + " holds the output " + plan.output;
  }
  for (const std::string& list : lists) {
    if (holds(list) || (!list.empty() && DirectoryKey(list) == key)) return "--review=" + dir + " holds " + list;
  }
  return {};
}

std::string DirectoryClash(const std::string& option, const std::string& output_dir,
                           const std::vector<std::string>& operands) {
  const std::string dir = DirectoryKey(output_dir);
  for (const std::string& operand : operands) {
    struct stat st;
    if (::stat(operand.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const std::string key = DirectoryKey(operand);
    if (dir == key) return option + "=" + output_dir + " is the operand " + operand;
    if (dir.starts_with(key.ends_with('/') ? key : key + "/")) {
      return option + "=" + output_dir + " lies inside the operand " + operand;
    }
  }
  return {};
}
