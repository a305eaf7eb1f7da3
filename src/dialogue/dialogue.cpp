/*
 * Asks the user for the input and output file names, the output style and the treatment of blanks
 * and missing values, then runs the conversion on the answers. Everything asked is kept in the
 * ConversionState: names and FILE_STATUS in its dialogue part, the other choices in its answers
 * part. FILE_STATUS drives both file questions, whose loops go on until it stays Ok through the
 * name check and the test on disk. The input has to be asked before the output, because the output
 * name is compared with IN_FILE. StartConversion comes last and hands over names, answers and a
 * callback that creates the output file.
 */
#include "dialogue/dialogue.h"

#include <cerrno>

#include "dialogue/file_names.h"
#include "driver/conversion.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/fatal_error.h"

namespace {

constexpr int kWhite = 7;
constexpr int kBlue = 1;

// The information text ends with its "End info" item, which is not shown.
constexpr const char* kInformationText[] = {
    "This is a quick and dirty preliminary prerelease of a prototype program",
    "that converts SPSS-9 command-setups into those for SPSS-X.",
    "This program has been developed for testing and evaluation purposes only.",
    "The user interface is minimal and the conversion algorithms are experimental.",
    "Far not all SPSS-9 control words (commands, procedures) are supported.",
    "Many are left unchanged, a part of them may indeed be left unchanged.",
    "No warranty is given for its use. Error-free conversion cannot be guaranteed.",
    "End info",
};

constexpr std::string_view kInputPrompt = "--- Enter INPUT [drive:][path\\]filename : ";
constexpr std::string_view kOutputPrompt = "--- Enter OUTPUT [drive:][path\\]filename: ";
constexpr std::string_view kEqualNames = "*** Output file name equal to input file name: not permitted! ***";
constexpr std::string_view kBlanksPrompt = "    a specific, UNIQUE value, e.g. 0? Enter value or nothing for SYSMIS: ";
static_assert(kBlanksPrompt.size() == 73, "\"sysmis\" goes into column 74, directly behind the prompt");
constexpr int kSysmisColumn = 74;
constexpr const char* kInputEnded = "Input ended before the dialogue was answered: run ended";

void ShowLine(ConversionState& s, std::string_view text) {
  s.console->Write(text);
  s.console->NewLine();
}

void ShowRefusal(ConversionState& s, std::string_view message) {
  s.console->Beep();
  ShowLine(s, message);
}

void ReadAnswerLine(ConversionState& s, std::string& answer) {
  if (!s.console->ReadLine(answer)) throw FatalError(kInputEnded);
}

// One round of a file question: hint, prompt, answer, check. True when the
// name passed the check; `name` is then normalised (or the listing pattern,
// after a listing, with FILE_STATUS Wildcard).
bool AskFileNameOnce(ConversionState& s, std::string_view prompt, std::string& name) {
  // A refused name leaves the raw typed text in `name`, so callers must go by FILE_STATUS or the
  // result before using it. The check works on NAME_WORK, which is copied back once it has passed.
  ShowDirectoryHint(s);
  s.console->Write(prompt);
  ReadAnswerLine(s, name);
  s.dialogue.NAME_WORK = name;
  CheckFileName(s.dialogue);
  MapListingEntry(s.dialogue);
  // Wildcard counts as passed here so that the listing can be shown, yet the callers' loops wait
  // for Ok and therefore ask again after it.
  if (s.dialogue.FILE_STATUS != FileStatus::Ok && s.dialogue.FILE_STATUS != FileStatus::Wildcard) {
    ShowRefusal(s, FileStatusText(s.dialogue));
    return false;
  }
  name = s.dialogue.NAME_WORK;
  ListDirectory(s);
  return true;
}

}  // namespace

void ShowBanner(ConversionState& s) {
  s.console->SetColours(kWhite, kBlue);
  s.console->Clear();
  ShowLine(s, "+++ " + std::string(kProgramIdentity) + " +++");
  // The loop has no other bound than the "End info" item, so that item must stay last in the
  // table.
  for (const char* const* line = kInformationText; std::string_view(*line) != "End info"; ++line) ShowLine(s, *line);
}

void AskInputFile(ConversionState& s) {
  // Bad makes the inner loop ask at least once, whatever status an earlier step left behind.
  s.dialogue.FILE_STATUS = FileStatus::Bad;
  for (;;) {
    while (s.dialogue.FILE_STATUS != FileStatus::Ok) AskFileNameOnce(s, kInputPrompt, s.dialogue.IN_FILE);
    // A name that passes the check can still fail to open. ReportOpenError then has to leave a
    // status other than Ok, since that status alone decides between returning and asking again.
    if (int error = OpenDosFileForReading(s.scratch_dir, s.dialogue.IN_FILE, *s.input); error != 0) {
      ReportOpenError(s.dialogue, error);
    }
    if (s.dialogue.FILE_STATUS == FileStatus::Ok) return;
    ShowRefusal(s, FileStatusText(s.dialogue));
  }
}

// A name is settled in two stages: the inner loop gets a well-formed name that is not the input,
// then the disk decides whether it is new, unusable or in need of permission to overwrite. Any
// setback leaves FILE_STATUS other than Ok, which sends control back to the inner loop.
void AskOutputFile(ConversionState& s) {
  s.dialogue.FILE_STATUS = FileStatus::Bad;
  for (;;) {
    while (s.dialogue.FILE_STATUS != FileStatus::Ok) {
      if (!AskFileNameOnce(s, kOutputPrompt, s.dialogue.OUT_FILE)) continue;
      // Another path or a link to the input is refused as well: writing the
      // output would destroy the setup being read.
      if (s.dialogue.OUT_FILE == s.dialogue.IN_FILE ||
          (s.dialogue.FILE_STATUS == FileStatus::Ok &&
           IsSameDosFile(s.scratch_dir, s.dialogue.OUT_FILE, s.dialogue.IN_FILE))) {
        // The status may be Ok at this point, and without this reset the inner loop would end and
        // accept the input as output.
        s.dialogue.FILE_STATUS = FileStatus::Bad;
        ShowRefusal(s, kEqualNames);
      }
    }

    // File 2 is opened for reading only to see whether it exists.
    if (int error = TestDosFileExists(s.scratch_dir, s.dialogue.OUT_FILE); error != 0) ReportOpenError(s.dialogue, error);
    // Not found is the good case here: the name is free, so the status is turned back to Ok. A
    // status still Ok after the test means that the file exists, and other errors, such as a
    // missing path, refuse the name.
    if (s.dialogue.FILE_STATUS == FileStatus::FileNotFound) {
      s.dialogue.FILE_STATUS = FileStatus::Ok;
      return;
    }
    if (s.dialogue.FILE_STATUS != FileStatus::Ok) {
      ShowRefusal(s, FileStatusText(s.dialogue));
      continue;
    }
    s.console->Beep();
    s.console->Write("*** File already exists! Do you want to overwrite it? Y/N: ");
    s.dialogue.ANSWER = ReadAllowedKey(s, "YyNn");
    // The key is widened to the full word, which is echoed and also decides the next step; N
    // resets the status so that the name is asked again.
    s.dialogue.ANSWER = (s.dialogue.ANSWER == "Y" || s.dialogue.ANSWER == "y") ? "YES" : "NO";
    ShowLine(s, s.dialogue.ANSWER);
    if (s.dialogue.ANSWER == "YES") return;
    s.dialogue.FILE_STATUS = FileStatus::Bad;
  }
}

void AskOutputStyle(ConversionState& s) {
  ShowLine(s, "--- Do you want 1) condensed {default} or 2) conveniently arranged output?");
  s.console->Write("    [1]/2: ");
  s.answers.OUTPUT_STYLE = ReadAllowedKey(s, "12\r") == "2" ? OutputStyle::Convenient : OutputStyle::Condensed;
  ShowLine(s, OutputStyleText(s.answers.OUTPUT_STYLE));
}

void AskBlanks(ConversionState& s) {
  for (;;) {
    s.answers.BLANKS_AS.clear();
    ShowLine(s, "--- Do you want to interprete blanks in data as system missing or as");
    s.console->Write(kBlanksPrompt);
    // The row is taken before the answer is read, because reading moves the cursor on and "sysmis"
    // must still land behind the prompt.
    int prompt_row = s.console->CurrentRow();
    ReadAnswerLine(s, s.answers.BLANKS_AS);
    // True for an empty answer as well as for one of blanks alone, so "   " also gives sysmis,
    // written over the echoed blanks.
    if (s.answers.BLANKS_AS.find_first_not_of(' ') == std::string::npos) {
      s.answers.BLANKS_AS = "sysmis";
      s.console->WriteAt(prompt_row, kSysmisColumn, s.answers.BLANKS_AS);
    }
    if (const std::string refusal = BlanksAnswerRefusal(s.answers.BLANKS_AS); !refusal.empty()) {
      ShowRefusal(s, "*** " + refusal + ".....re-enter:");
      continue;
    }
    s.answers.BLANKS_AS = NormaliseBlanksAnswer(s.answers.BLANKS_AS);
    return;
  }
}

void AskMissingMode(ConversionState& s) {
  ShowLine(s, "--- Do you want to interprete missing values within logical and arithmetic");
  ShowLine(s, "    expressions of IF and COMPUTE implicitely as M)issing or do you want to");
  ShowLine(s, "    I)gnore missing value indicators, using the original, actual value?");
  s.console->Write("    (Select Missing if there are many ASSIGN MISSING's) [M]/I: ");
  std::string key = ReadAllowedKey(s, "MmIi\r");
  // The mode is set through this function, not by assignment, because the wrap texts have to
  // change along with it.
  SetMissingMode(s.answers, key == "I" || key == "i" ? MissingMode::Ignore : MissingMode::Missing);
  ShowLine(s, MissingModeText(s.answers.MISSING_MODE));
}

std::string ReadAllowedKey(ConversionState& s, std::string_view allowed) {
  for (;;) {
    std::string key;
    if (!s.console->ReadKey(key)) throw FatalError(kInputEnded);
    // The size test comes first, so a two-character key is refused even if its first character is
    // allowed, and key[0] is not read from an empty key.
    if (key.size() == 1 && allowed.find(key[0]) != std::string_view::npos) return key;
    s.console->Beep();
  }
}

void RunDialogue(ConversionState& s) {
  ShowBanner(s);
  AskInputFile(s);
  AskOutputFile(s);
  AskOutputStyle(s);
  AskBlanks(s);
  AskMissingMode(s);
}

void StartConversion(ConversionState& s) {
  ConversionFiles files;
  files.input = s.input;
  files.input_name = s.dialogue.IN_FILE;
  files.output_name = s.dialogue.OUT_FILE;
  // Creation is left to a callback, so an existing output file is not touched before the
  // conversion asks for it. The callback holds `s` by reference and is used within ConvertFile,
  // while `s` is alive. Keep other calls from coming between CreateDosFile and the use of errno,
  // or the message could name the wrong error.
  files.make_output = [&s](LineWriter& output) {
    if (CreateDosFile(s.scratch_dir, s.dialogue.OUT_FILE, output) != 0) {
      throw FatalError(FileFailureMessage("cannot create output file", s.dialogue.OUT_FILE, errno));
    }
  };
  files.scratch_dir = s.scratch_dir;
  const ConversionAnswers answers{s.answers.OUTPUT_STYLE, s.answers.BLANKS_AS, s.answers.MISSING_MODE};
  ConvertFile(files, *s.console, answers);
}
