// The 48 SPSS-9 reserved words and the class each one has.
#pragma once

#include "core/conversion_state.h"

// Compares TOKEN with the table from index 1 on: at the first equal word
// LEN_VAR_NAME becomes kReservedWord and WORD_CLASS the word's class
// ("Function", "NOT", "Relational", "Logical", or the word itself).
// WORD_CLASS is emptied first; a name that is not reserved keeps
// LEN_VAR_NAME.
void LookupReservedWord(ConversionState& s);
