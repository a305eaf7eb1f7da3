// The card-image layout of a setup line: the command field and the
// specification field, and TakeSpecification.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/conversion_state.h"

// Columns 1 to 15 hold the command name; the specification starts at
// column 16 and is at most 65 characters long.
inline constexpr int kCommandField = 15;
inline constexpr int kSpecificationColumn = 16;
inline constexpr std::size_t kSpecificationLength = 65;
// A card's columns: text past them is lost (after NUMBERED the last eight
// are the card's sequence field).
inline constexpr std::size_t kCardColumns = 80;

// SPEC = the 65 characters of CUR_LINE from column 16 on (fewer, or none).
// Reads and sets nothing else.
inline void TakeSpecification(ConversionState& s) {
  const std::string_view line = s.loop.CUR_LINE;
  s.loop.SPEC = line.size() <= static_cast<std::size_t>(kCommandField)
                    ? std::string_view()
                    : line.substr(kCommandField, kSpecificationLength);
}
