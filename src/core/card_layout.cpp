/*
 * Cuts SPEC out of CUR_LINE as a view; 15 characters or fewer give none.
 */
#include "core/card_layout.h"

#include <string_view>

void TakeSpecification(ConversionState& s) {
  if (s.loop.CUR_LINE.size() <= static_cast<std::size_t>(kCommandField)) {
    s.loop.SPEC = {};
  } else {
    s.loop.SPEC = std::string_view(s.loop.CUR_LINE).substr(kCommandField, kSpecificationLength);
  }
}
