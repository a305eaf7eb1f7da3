// The walk over the operands: which setups a batch converts, in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// One setup to convert, an operand (or an entry below one) that failed
// before any conversion, or one passed over with a reason. Kept small: a
// batch holds one per setup.
struct NamedSetup {
  std::string input;            // as the user named it: the operand joined with the path below it
  std::string failure;          // why it cannot be converted ("" when it can)
  std::uint32_t operand = 0;    // index of the operand it came from
  std::uint32_t below_at = 0;   // where in `input` its place below an output directory begins
  std::string skip_reason{};    // why it is passed over unconverted ("" when it is not)

  // The setup's place below an output directory: the path below its
  // directory operand ("" for a file operand), or a listed path as it is.
  std::string_view Below() const { return std::string_view(input).substr(below_at); }
};

// What a walk chooses.
struct WalkRules {
  std::vector<std::string> extensions{"sps"};  // compared without regard to case
  std::string skip{};                          // a directory never walked ("" none)
  bool follow = false;                         // a link to a file met in a directory is followed
  std::vector<std::string> excludes{};         // shell patterns of what is left out
};

// The setups of a walk, and the directory operands in which none was found.
struct WalkedSetups {
  std::vector<NamedSetup> setups;
  std::vector<std::size_t> empty_directories;  // indices into the operands
  std::vector<std::size_t> excluded_operands;  // operands (not listed paths) left out whole by a pattern
};

// True when the extension of `name` (the text after its last period, none
// when it has no period) is one of `extensions`, without regard to case.
bool HasListedExtension(std::string_view name, const std::vector<std::string>& extensions);

// True when `place` (a path below an operand) or `name` (its last
// component) matches one of the shell `patterns`, "*" never crossing "/".
bool IsExcluded(std::string_view place, std::string_view name, const std::vector<std::string>& patterns);

// A file operand is a setup whatever its name (a link to one is followed);
// a directory operand is walked recursively, names in byte order, entries
// beginning with "." and links to directories passed over, and every
// regular file with a listed extension is a setup. A link with a listed
// extension met in a directory is passed over with its reason, or with
// `rules.follow` counts as what it leads to, and fails when it leads
// nowhere or in a loop. An operand that does not exist, a directory that
// cannot be opened, listed or searched, and an entry that cannot be looked
// at become failed setups naming the error. No path length limits the walk:
// directories are opened from their parent's descriptor. Whatever matches
// `rules.excludes` is left out, the directory `rules.skip` (when it exists)
// is never walked, and a path found twice is a setup once. The operands
// from `first_listed` on were read from lists: each keeps its place below an
// output directory (an absolute one without its leading "/").
WalkedSetups WalkOperands(const std::vector<std::string>& operands, std::size_t first_listed, const WalkRules& rules);

// Appends the setup paths of the list `path` ("-" standard input) to
// `paths`: one a line, or separated by NUL when `null_separated`; empty
// ones are passed over. Returns "" or a message naming the list and the
// error.
std::string ReadSetupList(const std::string& path, bool null_separated, std::vector<std::string>& paths);

// Opens `path` as open(2) does, also when it is longer than the system's
// limit: then by steps of shorter paths, each from the directory the step
// before opened. Returns the descriptor, or -1 with errno set.
int OpenAnyLength(const std::string& path, int flags);

// What a file of mode `mode` is, for a message ("a FIFO", "a directory").
const char* KindOfFile(mode_t mode);

// `a` and `b` joined by one "/".
std::string JoinPath(const std::string& a, const std::string& b);
