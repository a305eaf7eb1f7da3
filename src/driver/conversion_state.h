// The one record of a conversion run: every field that the routines share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_files.h"

class Console;

// Class of the character last examined by the scanner.
enum class CharClass : std::uint8_t { None, Digit, Alpha, Delimiter, Period, EqualSign };

// Number of entries of the command table; kUnknownCommand is the value of
// CMD_NO after a command line whose name is not in it.
constexpr int kCommandCount = 32;
constexpr int kUnknownCommand = 33;
constexpr int kReservedWordCount = 48;

// Line ends (CR LF pairs) waiting to be written in front of or behind the
// next line. Kept as a count, so that any number of blank setup lines costs
// no memory.
struct PendingLineEnds {
  std::int64_t count = 0;

  bool empty() const { return count == 0; }
  void clear() { count = 0; }
};

// Every field of a run, grouped by the unit that owns it. One instance per
// run, passed by reference to every routine. Flags are bool (true where the
// setup's own record holds -1).
struct ConversionState {
  // --- The outside world -------------------------------------------------
  Console* console = nullptr;
  LineReader* input = nullptr;   // file 1, the setup
  LineWriter* output = nullptr;  // file 2, the converted setup
  ScratchFile scratch;           // file 3, the one scratch file open at a time
  std::string scratch_dir;       // where scratch files are made ("" = current directory)

  // --- Vocabulary tables, filled by InitialiseState ----------------------
  std::array<std::string, kCommandCount + 1> COMMAND_TABLE;        // 1-based
  std::array<std::string, kReservedWordCount + 1> RESERVED_WORDS;  // 1-based

  // --- Line loop ---------------------------------------------------------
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

  // --- Error protocol and command closing --------------------------------
  std::string SYNTAX_BANNER = "%$#@!&? *** KORVANEL *** SPSS-9 syntax error in line below ***";
  std::int64_t ERRORS_TOTAL = 0;
  std::string_view PENDING;  // a pending tag (static text), or empty
  std::string DEFERRED_NOTE;
  bool REPORT_FLAG = false;
  bool STOP_FLAG = false;

  // --- Output writer -----------------------------------------------------
  std::string OUT_LINE;
  PendingLineEnds OUT_PREFIX;
  PendingLineEnds OUT_SUFFIX;
  std::string CRLF = "\r\n";
  std::int64_t LINES_OUT = 0;
  std::string PIECE;
  std::string AUX_LINE;
  std::string OUTPUT_STYLE;  // "Condensed" or "Convenient"

  // --- Scanner -----------------------------------------------------------
  int SCAN_POS = 0;
  int SCAN_END = 0;
  std::string TOKEN;
  int LEN_VAR_NAME = 0;  // 1..8 name, >8 too long, 0 none, -1 special, -2 reserved, -3 "="
  CharClass CHAR_CLASS = CharClass::None;
  int CHAR_CODE = 0;
  std::string_view WORD_CLASS;  // static text
  std::string_view SEP_SEEN;  // " " or empty
  std::string_view EXPECTED = "variable name";  // static text
  int I = 0;

  // --- Command converters (text, file and data definition) ---------------
  std::string HANDLE_NAME = "unknown";
  int PHASE = 0;
  bool VARLIST_SAVED = false;
  bool KEEPVARS_SAVED = false;
  bool DROPVARS_SAVED = false;
  bool REORDER_SAVED = false;
  std::string TEXT_ACC;
  int SLASH_AT = 0;
  std::string SAVE_NAME;
  std::string SAVE_COMPRESSED;
  std::string TEMP_BASE;
  std::string SUBCMD;
  std::string FORMAT_TYPE;
  std::string RECORDS_SPEC;

  // --- Expression converters ---------------------------------------------
  // In a condition, counts of parentheses over any number of lines (64 bits,
  // so that no input can make them overflow). The value converters use
  // LPAREN_AT and RPAREN_AT for the columns of "(" and ")" of a value.
  std::int64_t LPAREN_AT = 0;
  std::int64_t RPAREN_AT = 0;
  std::int64_t LPARENS = 0;
  std::int64_t RPARENS = 0;
  std::string LEFT_OPERAND;
  std::string REL_OP;
  std::string OPERAND;
  std::string LEAD_PARENS;
  std::string TRAIL_PARENS;
  std::string CONNECTOR;
  std::string OPEN_QUOTE;

  // --- Value converters --------------------------------------------------
  std::string VALUE_SPEC;
  std::string VALUE_TERM;

  // --- Dialogue ----------------------------------------------------------
  std::string FILE_STATUS;
  std::string IN_FILE;
  std::string OUT_FILE;
  std::string ANSWER;
  std::string BLANKS_AS;
  std::string BLANK_VALUE;
  std::string MISSING_MODE;  // "Missing" or "Ignore"
  std::string WRAP_OPEN;
  std::string WRAP_CLOSE;
  std::string NAME_WORK;
  std::string DRIVE;
  std::string DIR_PATH;
  std::string NAME_REST;
  std::string NAME_PART;
  std::string DIR_PART;
  std::string WILD_OK;
  int DOT_AT = 0;
  int PART_LEN = 0;
  int ERR_CODE = 0;
  bool NAME_LAST_CHECKED = false;  // the latest name check reached its last component
};

// Fills the command and reserved-word tables and gives every field its
// initial value (the member initialisers above hold them).
void InitialiseState(ConversionState& s);

// True when the style chosen is "Convenient".
inline bool IsConvenient(const ConversionState& s) {
  return s.OUTPUT_STYLE == std::string_view("Convenient");
}
