/*
 * Turns a typed DOS path into a normalised name or a refusal message, working through NAME_WORK,
 * NAME_PART and FILE_STATUS in the shared conversion state. CheckFileName splits the entry and
 * hands its directories, except "." and "..", and then its last component to CheckNamePart through
 * NAME_PART; a status other than "OK" ends the split. MapListingEntry reads the NAME_PART and
 * NAME_LAST_CHECKED which that check leaves, and ListDirectory looks for the wildcard it may have
 * added, so a listing needs the three in that order.
 */
#include "dialogue/file_names.h"

#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"

namespace {

// Eight base characters, the period and three of extension make 12, so a longer component can be
// refused before the period is looked at.
constexpr std::size_t kMaxComponentLength = 12;
constexpr std::size_t kMaxBaseLength = 8;
// Columns count from 1: after a full base of eight the period stands in column 9.
constexpr int kMaxDotColumn = 9;
constexpr int kMaxExtensionLength = 3;

// The characters a component may not hold, in the order they are tested.
constexpr std::string_view kIllegalCharacters = "+=[]:;\"/,|<>";

void Trim(std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  // The tail goes first because cutting the front would shift the text and make the found
  // positions stale. A non-blank is known to exist here, so the search cannot fail.
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

bool Contains(const std::string& text, char c) {
  return text.find(c) != std::string::npos;
}

std::string IllegalCharacterMessage(char c) {
  return std::string("*** ILLEGAL '") + c + "' IN PATH/FILENAME ***";
}

// The character scan: small letters become capitals until a blank or a
// control character, which is refused.
void CapitaliseUntilControl(ConversionState& s) {
  for (char& c : s.dialogue.NAME_PART) {
    // Where char is signed, bytes above 127 are negative and would pass for control characters
    // without this cast.
    unsigned char code = static_cast<unsigned char>(c);
    if (code <= 32) {
      s.dialogue.FILE_STATUS = "*** ILLEGAL SPACE OR CONTROL CHARACTER IN PATH/FILENAME ***";
      return;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

}  // namespace

void ShowDirectoryHint(ConversionState& s) {
  s.console->Write("=== Enter [drive:][path\\][wildcard] for directory or");
  s.console->NewLine();
}

void CheckNamePart(ConversionState& s, bool wildcards_allowed) {
  const std::string& part = s.dialogue.NAME_PART;
  std::size_t length = part.size();
  std::size_t dot = part.find('.');
  const int part_len = static_cast<int>(std::min<std::size_t>(length, 0x7fff));
  // Counted from 1 so that 0 can mean no period: "name.text" gives 5, ".profile" gives 1.
  const int dot_at = dot == std::string::npos ? 0 : static_cast<int>(std::min<std::size_t>(dot + 1, 0x7fff));
  s.dialogue.FILE_STATUS = "OK";
  if (length == 0) {
    s.dialogue.FILE_STATUS = "*** ZERO LENGTH PATH/FILENAME ***";
  } else if (length > kMaxComponentLength) {
    s.dialogue.FILE_STATUS = "*** TOO LONG PATH/FILENAME ***";
  } else if (dot == std::string::npos && length > kMaxBaseLength) {
    // Reached with 9 to 12 characters and no period; with a period, its column limits the base
    // instead.
    s.dialogue.FILE_STATUS = "*** PATH/FILENAME TOO LONG ***";
  } else if (dot != std::string::npos && part.find('.', dot + 1) != std::string::npos) {
    s.dialogue.FILE_STATUS = "*** TOO MANY PERIODS IN PATH/FILENAME ***";
  } else if (dot_at == 1 || dot_at > kMaxDotColumn) {
    s.dialogue.FILE_STATUS = "*** ILLEGALLY PLACED '.' IN PATH/FILENAME ***";
  } else if (dot_at > 0 && part_len - dot_at > kMaxExtensionLength) {
    // For "name.text" this is 9 - 5 = 4, one too many; "name." gives 0 and passes.
    s.dialogue.FILE_STATUS = "*** TOO LONG EXTENSION IN PATH/FILENAME ***";
  } else {
    // The list's order picks the message, not the position in the name: "a]b[" is reported for
    // '['.
    for (char c : kIllegalCharacters) {
      if (Contains(part, c)) {
        s.dialogue.FILE_STATUS = IllegalCharacterMessage(c);
        return;
      }
    }
    if (!wildcards_allowed) {
      for (char c : {'*', '?'}) {
        if (Contains(part, c)) {
          s.dialogue.FILE_STATUS = IllegalCharacterMessage(c);
          return;
        }
      }
    }
    CapitaliseUntilControl(s);
  }
}

void CheckFileName(ConversionState& s) {
  DialogueFields& d = s.dialogue;
  // Cleared first, so that each early return below leaves it false for MapListingEntry.
  d.NAME_LAST_CHECKED = false;
  Trim(d.NAME_WORK);
  d.FILE_STATUS = "OK";

  std::size_t colon = d.NAME_WORK.find(':');
  // Only the first colon is judged here. In "c:x:y" the second stays in the rest and CheckNamePart
  // refuses it.
  if (colon != std::string::npos && colon != 1) {
    d.FILE_STATUS = "*** ILLEGALLY PLACED ':' ***";
    return;
  }
  std::string drive;
  if (colon == 1) {
    char letter = d.NAME_WORK[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') {
      d.FILE_STATUS = "*** ILLEGAL DRIVE NAME ***";
      return;
    }
    drive = std::string(1, letter) + ":";
  }

  std::string dir_path;
  std::string name_rest = colon == std::string::npos ? d.NAME_WORK : d.NAME_WORK.substr(colon + 1);
  // Taken off before the split, which would otherwise see an empty first component and refuse it
  // as zero length.
  if (!name_rest.empty() && name_rest[0] == '\\') {
    dir_path = "\\";
    name_rest.erase(0, 1);
  }

  // The split moves along the rest of the name and cuts it once at the end:
  // cutting off each component in turn would take time in the square of the
  // length.
  std::size_t rest = 0;
  std::string dir_part;
  for (std::size_t bs; (bs = name_rest.find('\\', rest)) != std::string::npos; rest = bs + 1) {
    dir_part.assign(name_rest, rest, bs - rest);
    if (dir_part != "." && dir_part != "..") {
      d.NAME_PART = dir_part;
      CheckNamePart(s, false);
      if (d.FILE_STATUS != "OK") return;
      // Picks up the capitals that CheckNamePart wrote into NAME_PART.
      dir_part = d.NAME_PART;
    }
    dir_path += dir_part;
    dir_path += '\\';
  }
  // After an entry ending in a backslash, `rest` equals the length and the last component becomes
  // empty.
  name_rest.erase(0, rest);

  d.NAME_PART = std::move(name_rest);
  // Set before the check, whose result does not matter here: an empty name, "." and ".." are
  // refused below, yet MapListingEntry must still recognise them.
  d.NAME_LAST_CHECKED = true;
  CheckNamePart(s, true);
  if (d.FILE_STATUS != "OK") return;
  // NAME_WORK is rebuilt only on success, so a refused entry keeps its typed letters.
  d.NAME_WORK = drive + dir_path + d.NAME_PART;
}

void MapListingEntry(ConversionState& s) {
  // An entry refused before its last component keeps the check's message,
  // whatever NAME_PART was left holding.
  if (!s.dialogue.NAME_LAST_CHECKED) return;
  if (s.dialogue.NAME_PART.empty()) {
    s.dialogue.NAME_PART = "*.*";
    s.dialogue.NAME_WORK += "*.*";
  } else if (s.dialogue.NAME_PART == "." || s.dialogue.NAME_PART == "..") {
    s.dialogue.NAME_PART += "\\*.*";
    s.dialogue.NAME_WORK += "\\*.*";
  } else {
    return;
  }
  s.dialogue.FILE_STATUS = "WILDCARD";
}

void ListDirectory(ConversionState& s) {
  if (s.dialogue.NAME_PART.find_first_of("*?") == std::string::npos) return;
  s.dialogue.FILE_STATUS = "WILDCARD";
  std::vector<std::string> rows;
  // The message is made a row so that the pattern, which may hold bytes above 127, also passes
  // through ScreenSafeText.
  if (!ListDosDirectory(s.scratch_dir, s.dialogue.NAME_WORK, rows)) rows = {"No files " + s.dialogue.NAME_WORK};
  // Host names may hold any byte but "/"; a line end or an escape sequence
  // in one must not break the listing or act on the terminal.
  for (const std::string& row : rows) {
    s.console->Write(ScreenSafeText(row));
    s.console->NewLine();
  }
}

void ReportOpenError(ConversionState& s, int error_number) {
  switch (error_number) {
    case kDosFileNotFound: s.dialogue.FILE_STATUS = "*** FILE NOT FOUND ***"; break;
    case kDosBadFileName: s.dialogue.FILE_STATUS = "*** BAD FILE NAME ***"; break;
    case kDosPathNotFound: s.dialogue.FILE_STATUS = "*** PATH NOT FOUND ***"; break;
    // The literal has no blank before the number because MessageNumber's text brings its own.
    default: s.dialogue.FILE_STATUS = "*** ERROR NUMBER" + MessageNumber(error_number) + " ***";
  }
}
