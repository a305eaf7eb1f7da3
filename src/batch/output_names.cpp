#include "batch/output_names.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string Directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name that every path to one place shares: absolute, with the links of
// the part that exists resolved.
std::string PlaceKey(const std::string& path) {
  std::error_code ec;
  fs::path key = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path).lexically_normal().string() : key.string();
}

using FileId = std::pair<dev_t, ino_t>;

}  // namespace

std::string OutputNameFor(const std::string& input, const std::string& below, const std::string& output_dir,
                          const std::string& suffix) {
  std::string name = BaseName(input);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  name += '.';
  name += suffix;
  if (output_dir.empty()) return Directory(input) + name;
  return JoinPath(output_dir, Directory(below) + name);
}

std::vector<OutputPlan> PlanOutputs(const std::vector<NamedSetup>& setups, const BatchOptions& options) {
  std::vector<OutputPlan> plans(setups.size());
  std::map<FileId, std::size_t> setup_files;
  for (std::size_t i = 0; i < setups.size(); ++i) {
    struct stat st;
    if (setups[i].failure.empty() && ::stat(setups[i].input.c_str(), &st) == 0) {
      setup_files.emplace(FileId{st.st_dev, st.st_ino}, i);
    }
  }
  std::map<std::string, std::size_t> first_at;
  for (std::size_t i = 0; i < setups.size(); ++i) {
    OutputPlan& plan = plans[i];
    const NamedSetup& setup = setups[i];
    plan.output = !options.output.empty()
                      ? options.output
                      : OutputNameFor(setup.input, setup.below, options.output_dir, options.suffix);
    if (!setup.failure.empty()) {
      plan.action = PlanAction::Fail;
      plan.failure = "cannot read " + setup.input + ": " + setup.failure;
      continue;
    }
    if (plan.output == "-") continue;
    auto [at, fresh] = first_at.emplace(PlaceKey(plan.output), i);
    if (!fresh) {
      OutputPlan& first = plans[at->second];
      const std::string clash = "output " + plan.output + " is also the output of ";
      if (first.action != PlanAction::Fail || first.failure.find(" is also the output of ") == std::string::npos) {
        first.action = PlanAction::Fail;
        first.failure = "output " + first.output + " is also the output of " + setup.input;
      }
      plan.action = PlanAction::Fail;
      plan.failure = clash + setups[at->second].input;
      continue;
    }
    struct stat st;
    if (::lstat(plan.output.c_str(), &st) != 0) continue;
    struct stat target;
    if (::stat(plan.output.c_str(), &target) == 0) {
      if (auto same = setup_files.find(FileId{target.st_dev, target.st_ino}); same != setup_files.end()) {
        plan.action = PlanAction::Fail;
        plan.failure = "output " + plan.output + " is the setup " + setups[same->second].input;
        continue;
      }
    }
    switch (options.existing) {
      case ExistingOutput::Refuse:
        plan.action = PlanAction::Fail;
        plan.failure = "output " + plan.output + " exists (--existing=skip or --existing=overwrite)";
        break;
      case ExistingOutput::Skip:
        plan.action = PlanAction::Skip;
        break;
      case ExistingOutput::Overwrite:
        break;
    }
  }
  return plans;
}
