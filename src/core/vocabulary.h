// The constant vocabulary of SPSS-9: the 32 command names and the 48 reserved
// words, in their fixed order, with the indices the program tests by name.
#pragma once

#include <string_view>

// Number of entries of the command table; kUnknownCommand is the value of
// CMD_NO after a command line whose name is not in it, kNoCommand its value
// while no command is current.
inline constexpr int kCommandCount = 32;
inline constexpr int kNoCommand = 0;
inline constexpr int kUnknownCommand = 33;
inline constexpr int kReservedWordCount = 48;

// The command names by index (1..32), in lookup order; entry 0 is empty.
inline constexpr std::string_view kCommandNames[kCommandCount + 1] = {
    "",
    "RUN NAME",       "TASK NAME",      "COMMENT",         "GET FILE",
    "VARIABLE LIST",  "INPUT FORMAT",   "DATA LIST",       "N OF CASES",
    "VAR LABELS",     "VALUE LABELS",   "IF",              "DO IF",
    "ELSE IF",        "SELECT IF",      "REJECT IF",       "COMPUTE",
    "RECODE",         "COUNT",          "MISSING VALUES",  "ASSIGN MISSING",
    "INPUT MEDIUM",   "FILE NAME",      "READ INPUT DATA", "SAVE FILE",
    "SAVE ARCHIVE",   "KEEP VARS",      "DELETE VARS",     "REORDER VARS",
    "EDIT",           "END REPEAT",     "NUMBERED",        "PRINT FORMATS",
};

// Entries of the command table, one per command; the dispatch table checks
// its rows against them.
enum CommandIndex : int {
  kRunName = 1, kTaskName, kComment, kGetFile,
  kVariableList, kInputFormat, kDataList, kNOfCases,
  kVarLabels, kValueLabels, kIf, kDoIf,
  kElseIf, kSelectIf, kRejectIf, kCompute,
  kRecode, kCount, kMissingValues, kAssignMissing,
  kInputMedium, kFileName, kReadInputData, kSaveFile,
  kSaveArchive, kKeepVars, kDeleteVars, kReorderVars,
  kEdit, kEndRepeat, kNumbered, kPrintFormats,
};
static_assert(kPrintFormats == kCommandCount);
// The indices that converters test for, against their names.
static_assert(kCommandNames[kIf] == "IF" && kCommandNames[kDoIf] == "DO IF" && kCommandNames[kElseIf] == "ELSE IF" &&
              kCommandNames[kRejectIf] == "REJECT IF");
static_assert(kCommandNames[kRecode] == "RECODE" && kCommandNames[kCount] == "COUNT" &&
              kCommandNames[kAssignMissing] == "ASSIGN MISSING" && kCommandNames[kReadInputData] == "READ INPUT DATA");

// The reserved words by index (1..48); entry 0 is empty. A word's class
// follows from its index (see the scanner's reserved-word lookup).
inline constexpr std::string_view kReservedWords[kReservedWordCount + 1] = {
    "",
    "ABS",   "ACCUM",  "ARCSIN",    "ATAN",       "COS",    "EXP",      "JULIAN", "LAG",
    "LG10",  "LN",     "MOD10",     "NORMAL",     "POISSON", "RND",     "SIN",    "SQRT",
    "TRUNC", "UNIFORM", "YRMODA",   "NOT",        "GE",     "LE",       "GT",     "LT",
    "EQ",    "NE",     "AND",       "OR",         "TO",     "THRU",     "WITH",   "BY",
    "CONVERT", "LO",   "LOWEST",    "HI",         "HIGHEST", "ELSE",    "BLANK",  "SEQNUM",
    "CASWGT", "SUBFIL", "FIXED",    "BINARY",     "FREEFIELD", "COMPRESSED", "FILE", "VARIABLES",
};

// Entries of the reserved-word table, one per word; a converter that tests
// for a word by its index uses these names.
enum ReservedWordIndex : int {
  kAbsWord = 1, kAccumWord, kArcsinWord, kAtanWord, kCosWord, kExpWord, kJulianWord, kLagWord,
  kLg10Word, kLnWord, kMod10Word, kNormalWord, kPoissonWord, kRndWord, kSinWord, kSqrtWord,
  kTruncWord, kUniformWord, kYrmodaWord, kNotWord, kGeWord, kLeWord, kGtWord, kLtWord,
  kEqWord, kNeWord, kAndWord, kOrWord, kToWord, kThruWord, kWithWord, kByWord,
  kConvertWord, kLoWord, kLowestWord, kHiWord, kHighestWord, kElseWord, kBlankWord, kSeqnumWord,
  kCaswgtWord, kSubfilWord, kFixedWord, kBinaryWord, kFreefieldWord, kCompressedWord, kFileWord, kVariablesWord,
};
static_assert(kVariablesWord == kReservedWordCount);
// The indices that the scanner and the converters test for, against their
// words.
static_assert(kReservedWords[kYrmodaWord] == "YRMODA" && kReservedWords[kNotWord] == "NOT" &&
              kReservedWords[kGeWord] == "GE" && kReservedWords[kNeWord] == "NE" &&
              kReservedWords[kAndWord] == "AND" && kReservedWords[kOrWord] == "OR" &&
              kReservedWords[kToWord] == "TO" && kReservedWords[kVariablesWord] == "VARIABLES");
