#include "core/specification.h"

#include <string_view>

#include "platform/text_ops.h"

void TakeSpecification(ConversionState& s) {
  if (s.CUR_LINE.size() <= static_cast<std::size_t>(kCommandField)) {
    s.SPEC.clear();
  } else {
    SetText(s.SPEC, std::string_view(s.CUR_LINE).substr(kCommandField, kSpecificationLength));
  }
}
