// The walk over the operands: which setups a batch converts, in their order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One setup to convert, or an operand (or a directory below one) that failed
// before any conversion. Kept small: a batch holds one per setup.
struct NamedSetup {
  std::string input;            // as the user named it: the operand joined with the path below it
  std::string failure;          // why it cannot be converted ("" when it can)
  std::uint32_t operand = 0;    // index of the operand it came from
  std::uint32_t below_at = 0;   // where in `input` the path below a directory operand begins

  // The path below its directory operand ("" for a file operand).
  std::string_view Below() const { return std::string_view(input).substr(below_at); }
};

// True when the extension of `name` (the text after its last period, none
// when it has no period) is one of `extensions`, without regard to case.
bool HasListedExtension(const std::string& name, const std::vector<std::string>& extensions);

// A file operand is a setup whatever its name; a directory operand is walked
// recursively, names in byte order, entries beginning with "." and symbolic
// links to directories passed over, and every regular file (also through a
// link) with a listed extension is a setup. An operand that does not exist,
// and a directory that cannot be read, become failed setups. The directory
// `skip` (when not empty and it exists) is never walked.
std::vector<NamedSetup> WalkOperands(const std::vector<std::string>& operands, const std::vector<std::string>& extensions,
                                const std::string& skip);

// `a` and `b` joined by one "/".
std::string JoinPath(const std::string& a, const std::string& b);
