/*
 * Takes the specification field from the current line; one that ends within the command field has
 * none.
 */
#include "core/specification.h"

#include <string_view>

#include "platform/text_ops.h"

void TakeSpecification(ConversionState& s) {
  if (s.loop.CUR_LINE.size() <= static_cast<std::size_t>(kCommandField)) {
    s.loop.SPEC.clear();
  } else {
    SetText(s.loop.SPEC, std::string_view(s.loop.CUR_LINE).substr(kCommandField, kSpecificationLength));
  }
}
