// The one record of a conversion run: every field that the routines share,
// grouped by the subsystem that owns it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_files.h"

class Console;
class ProgressDisplay;
class ConversionNotes;

// Class of the character last examined by the scanner.
enum class CharClass : std::uint8_t { None, Digit, Alpha, Delimiter, Period, EqualSign };

// Class of the reserved word last read (the equals sign's is Relational);
// None before any. A word of none of the four named classes is a class of
// its own (ItsOwn), which TOKEN names: TO, THRU, BLANK, CONVERT ...
enum class WordClass : std::uint8_t { None, Function, Not, Relational, Logical, ItsOwn };

// Line ends (CR LF pairs) waiting to be written in front of or behind the
// next line. Kept as a count, so that any number of blank setup lines costs
// no memory.
struct PendingLineEnds {
  std::int64_t count = 0;

  bool empty() const { return count == 0; }
  void clear() { count = 0; }
};

// The construct that the current command has left open across lines, to be
// closed by FinishCommand; None when there is none.
enum class PendingTag : std::uint8_t {
  None,
  VarLabels,
  ValueLabels,
  LogicalExpression,
  ArithmeticExpression,
  RecodeCountMissingValues,
  GetFile,
  SaveFile,
  VariableList,
  AssignMissingValues,
  NoRightParenthesis,
  PrintFormats,
  KeepVars,
  DropVars,
  Reorder,
};

// The scratch files of a run, one per list it parks; Reorder is the last,
// and the count of names follows from it.
enum class ScratchName : std::uint8_t { VarList, MisVals, KeepVars, DropVars, Reorder };
inline constexpr std::size_t kScratchNameCount = static_cast<std::size_t>(ScratchName::Reorder) + 1;

// The line loop: the current line and command.
struct LineLoopFields {
  std::string CUR_LINE;  // the current line, cut to LINE_WIDTH
  int LINE_LEN = 0;
  std::int64_t LINE_NO = 0;  // input lines read, the current one included
  int CMD_NO = 0;            // 1..32 table entry, 33 unknown, 0 none
  std::int64_t CMD_ERRORS = 0;
  // Columns 16 to 80 of CUR_LINE: a view of the line, set for each line
  // before its converter runs and read only while the line is current.
  std::string_view SPEC;
  int LINE_WIDTH = 80;
  std::string INPUT_MEDIUM = "......";
};

// The error protocol and the closing of commands: what the current command
// leaves open, and the error counts.
struct ClosingFields {
  std::int64_t ERRORS_TOTAL = 0;
  PendingTag PENDING = PendingTag::None;
  std::string DEFERRED_NOTE;
  bool REPORT_FLAG = false;
  bool STOP_FLAG = false;
};

// The output writer: the lines being built for file 2 and file 3.
struct OutputFields {
  std::string OUT_LINE;
  PendingLineEnds OUT_PREFIX;
  PendingLineEnds OUT_SUFFIX;
  std::int64_t LINES_OUT = 0;
  std::string PIECE;
  std::string AUX_LINE;
};

// Kinds of token in LEN_VAR_NAME besides a name, whose kind is its length
// (1 to kLongestName; longer is a name that is too long).
inline constexpr int kNoToken = 0;
inline constexpr int kSpecialChar = -1;  // left at SCAN_POS for the caller to step over
inline constexpr int kReservedWord = -2;  // its class in WORD_CLASS
inline constexpr int kEqualSign = -3;
inline constexpr int kLongestName = 8;

// PHASE 0 makes NextToken refuse anything but a name or a reserved word;
// the condition converters use -1, at which special characters are tokens.
inline constexpr int kPhaseNameRequired = 0;
inline constexpr int kPhaseAnyToken = -1;

// A name of an allowed length.
constexpr bool IsName(int kind) { return kind >= 1 && kind <= kLongestName; }
constexpr bool IsNameOrReservedWord(int kind) { return IsName(kind) || kind == kReservedWord; }

// The scanner: the position in the line and the current token, and the
// phase of the converter that reads them.
struct ScannerFields {
  int SCAN_POS = 0;
  // Each converter counts its own phases here; NextToken reads it on every
  // token, for kPhaseNameRequired. Written by the converters only.
  int PHASE = 0;
  // A view of the current line, of a static text, or of TOKEN_KEPT: the
  // token is not copied as it is read; a token that outlives its line is
  // kept in TOKEN_KEPT before the next line is read.
  std::string_view TOKEN;
  std::string TOKEN_KEPT;
  int LEN_VAR_NAME = kNoToken;  // 1..8 name, >8 too long, 0 none, -1 special, -2 reserved, -3 "="
  CharClass CHAR_CLASS = CharClass::None;
  WordClass WORD_CLASS = WordClass::None;
  std::string_view SEP_SEEN;  // " " after a separator or at the start of the specification, else empty
  std::string_view EXPECTED = "variable name";  // static text
};

// The text, file and data-definition converters.
struct CommandFields {
  std::string HANDLE_NAME = "unknown";
  bool VARLIST_SAVED = false;
  bool KEEPVARS_SAVED = false;
  bool DROPVARS_SAVED = false;
  bool REORDER_SAVED = false;
  std::string TEXT_ACC;
  int SLASH_AT = 0;
  std::string SAVE_NAME;
  std::string SAVE_COMPRESSED;
  std::string SUBCMD;
  std::string FORMAT_TYPE;
  std::string RECORDS_SPEC;
};

// The expression converters: the condition and the operand being gathered.
struct ExpressionFields {
  // Counts of the parentheses of a condition, over any number of lines (64
  // bits, so that no input can make them overflow).
  std::int64_t LPAREN_AT = 0;
  std::int64_t RPAREN_AT = 0;
  std::int64_t LPARENS = 0;
  std::int64_t RPARENS = 0;
  std::string LEFT_OPERAND;
  std::string_view REL_OP;  // static text: a relational word or "="
  std::string OPERAND;
  std::string LEAD_PARENS;
  std::string TRAIL_PARENS;
  std::string_view CONNECTOR;  // static text: a logical word or the marker
  std::string OPEN_QUOTE;
};

// The value converters: the value specification being read.
struct ValueFields {
  // Columns of the "(" and ")" of a value specification in CUR_LINE.
  int LPAREN_AT = 0;
  int RPAREN_AT = 0;
  std::string VALUE_SPEC;
  std::string VALUE_TERM;
};

// The style of file 2: packed lines, or one line per command part.
enum class OutputStyle : std::uint8_t { Condensed, Convenient };

// How IF and COMPUTE take a variable's missing values: as missing, or by
// its actual value (every variable read through value()).
enum class MissingMode : std::uint8_t { Missing, Ignore };

// The answers of the dialogue that the converters read.
struct AnswerFields {
  OutputStyle OUTPUT_STYLE = OutputStyle::Condensed;
  std::string BLANKS_AS;    // "sysmis", or the value of a blank field, trimmed
  std::string BLANK_VALUE;  // what BLANK becomes in a condition; set with the header lines
  MissingMode MISSING_MODE = MissingMode::Missing;
  // The wrapping of an operand that goes with MISSING_MODE: "value(" and
  // ")" under Ignore, both empty under Missing.
  std::string WRAP_OPEN;
  std::string WRAP_CLOSE;
};

// The outcome of the latest check or open of a file name in the dialogue.
// Ok and Wildcard accept the name (Wildcard: as a listing); Bad asks again
// without a message; every other is a refusal with its message.
enum class FileStatus : std::uint8_t {
  Bad,
  Ok,
  Wildcard,
  IllegalSpaceOrControl,
  ZeroLength,
  TooLong,       // a component of more than twelve characters
  PathTooLong,   // a component without a period of more than eight
  TooManyPeriods,
  IllegallyPlacedPeriod,
  TooLongExtension,
  IllegalCharacter,  // FILE_STATUS_CHAR
  IllegallyPlacedColon,
  IllegalDriveName,
  FileNotFound,
  BadFileName,
  PathNotFound,
  ErrorNumber,  // any other failed open: FILE_STATUS_NUMBER
};

// The dialogue's own work: the names asked for, and the name under check.
struct DialogueFields {
  FileStatus FILE_STATUS = FileStatus::Bad;
  char FILE_STATUS_CHAR = 0;  // the character refused, under IllegalCharacter
  int FILE_STATUS_NUMBER = 0;  // the DOS error number, under ErrorNumber
  std::string IN_FILE;
  std::string OUT_FILE;
  std::string ANSWER;
  std::string NAME_WORK;
  std::string NAME_PART;  // the last component of the name checked last
  bool NAME_LAST_CHECKED = false;  // the latest name check reached its last component
};

// Every field of a run, grouped by the subsystem that owns it. One instance
// per run, passed by reference to every routine. Flags are bool (true where
// the setup's own record holds -1).
struct ConversionState {
  // --- The outside world -------------------------------------------------
  Console* console = nullptr;          // the dialogue's screen and keyboard
  ProgressDisplay* display = nullptr;  // what the conversion shows: its messages and progress row
  LineReader* input = nullptr;   // file 1, the setup
  LineWriter* output = nullptr;  // file 2, the converted setup
  ScratchFile scratch;           // file 3, the one scratch file open at a time
  std::string scratch_dir;       // where scratch files are made ("" = current directory)
  // The paths of the scratch files in scratch_dir, indexed by their names,
  // made at their first use (scratch_paths_dir: the directory they were
  // made for).
  std::array<std::string, kScratchNameCount> scratch_paths;
  std::string scratch_paths_dir;
  ConversionNotes* notes = nullptr;  // told of errors and advice as they are written; may be null

  LineLoopFields loop;
  ClosingFields closing;
  OutputFields out;
  ScannerFields scan;
  CommandFields cmd;
  ExpressionFields expr;
  ValueFields val;
  AnswerFields answers;
  DialogueFields dialogue;
};

// True when the style chosen is Convenient.
inline bool IsConvenient(const ConversionState& s) { return s.answers.OUTPUT_STYLE == OutputStyle::Convenient; }
