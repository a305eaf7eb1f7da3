/*
 * Checks and normalises a typed DOS-style file name, turns entries that name a directory into
 * listings, and words the outcome as a message. The steps share one DialogueFields: the check
 * splits NAME_WORK into drive, directories and last component, tests the parts through NAME_PART,
 * and rebuilds NAME_WORK only when all of them pass. The listing steps read what the check left
 * behind, so the order is CheckFileName, MapListingEntry, ListDirectory. A refusal is a
 * FILE_STATUS value, with FILE_STATUS_CHAR or FILE_STATUS_NUMBER beside it where the message needs
 * one.
 */
#include "dialogue/file_names.h"

#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"

namespace {

// Eight characters of base, the period and three of extension make 12.
constexpr std::size_t kMaxComponentLength = 12;
constexpr std::size_t kMaxBaseLength = 8;
// Columns count from 1, so the period after a full base of eight stands in column 9.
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
  // A non-blank exists at this point, so find_last_not_of cannot return npos, and cutting the tail
  // leaves `first` valid. Only blanks are cut: a tab at either end stays and is refused by the
  // character scan.
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

bool Contains(const std::string& text, char c) {
  return text.find(c) != std::string::npos;
}

void RefuseCharacter(DialogueFields& d, char c) {
  d.FILE_STATUS = FileStatus::IllegalCharacter;
  d.FILE_STATUS_CHAR = c;
}

// The character scan: small letters become capitals until a blank or a
// control character, which is refused.
void CapitaliseUntilControl(DialogueFields& d) {
  for (char& c : d.NAME_PART) {
    // Through unsigned char, bytes above 127 count as large codes; as negative values of a signed
    // char they would pass for control characters.
    unsigned char code = static_cast<unsigned char>(c);
    if (code <= 32) {
      d.FILE_STATUS = FileStatus::IllegalSpaceOrControl;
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

// The tests run from the shape of the part to its characters, and the first failure decides the
// message. The later length tests rely on the earlier ones: once the period test has passed, at
// most one period is left, so everything after it is the extension.
void CheckNamePart(DialogueFields& d, bool wildcards_allowed) {
  const std::string& part = d.NAME_PART;
  std::size_t length = part.size();
  std::size_t dot = part.find('.');
  const int part_len = static_cast<int>(std::min<std::size_t>(length, 0x7fff));
  // Column of the first period counted from 1, with 0 for none. For "name.text" it is 5, and 9 - 5
  // = 4 characters of extension are one too many.
  const int dot_at = dot == std::string::npos ? 0 : static_cast<int>(std::min<std::size_t>(dot + 1, 0x7fff));
  d.FILE_STATUS = FileStatus::Ok;
  if (length == 0) {
    d.FILE_STATUS = FileStatus::ZeroLength;
  } else if (length > kMaxComponentLength) {
    d.FILE_STATUS = FileStatus::TooLong;
  } else if (dot == std::string::npos && length > kMaxBaseLength) {
    d.FILE_STATUS = FileStatus::PathTooLong;
  } else if (dot != std::string::npos && part.find('.', dot + 1) != std::string::npos) {
    d.FILE_STATUS = FileStatus::TooManyPeriods;
  } else if (dot_at == 1 || dot_at > kMaxDotColumn) {
    d.FILE_STATUS = FileStatus::IllegallyPlacedPeriod;
  } else if (dot_at > 0 && part_len - dot_at > kMaxExtensionLength) {
    d.FILE_STATUS = FileStatus::TooLongExtension;
  } else {
    // The order of the list decides which character is named, not the position in the part:
    // "a=b+c" is refused for '+'. These tests also come before the blank and control scan, so "a
    // b+" is refused for '+' too.
    for (char c : kIllegalCharacters) {
      if (Contains(part, c)) {
        RefuseCharacter(d, c);
        return;
      }
    }
    if (!wildcards_allowed) {
      for (char c : {'*', '?'}) {
        if (Contains(part, c)) {
          RefuseCharacter(d, c);
          return;
        }
      }
    }
    CapitaliseUntilControl(d);
  }
}

void CheckFileName(DialogueFields& d) {
  // Cleared first, because the early returns below must not leave the mark of a previous entry
  // standing.
  d.NAME_LAST_CHECKED = false;
  Trim(d.NAME_WORK);
  d.FILE_STATUS = FileStatus::Ok;

  std::size_t colon = d.NAME_WORK.find(':');
  // Only the first colon is judged here, and it must be the second character. A further one, as in
  // "c:x:y", stays in the rest and is refused as an illegal character of its component.
  if (colon != std::string::npos && colon != 1) {
    d.FILE_STATUS = FileStatus::IllegallyPlacedColon;
    return;
  }
  std::string drive;
  if (colon == 1) {
    char letter = d.NAME_WORK[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') {
      d.FILE_STATUS = FileStatus::IllegalDriveName;
      return;
    }
    drive = std::string(1, letter) + ":";
  }

  std::string dir_path;
  std::string name_rest = colon == std::string::npos ? d.NAME_WORK : d.NAME_WORK.substr(colon + 1);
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
    // "." and ".." skip the check because the period rules would refuse both: one has its period
    // in column 1, the other has two periods.
    if (dir_part != "." && dir_part != "..") {
      d.NAME_PART = dir_part;
      CheckNamePart(d, false);
      if (d.FILE_STATUS != FileStatus::Ok) return;
      // The check capitalised NAME_PART, so the component is read back from there before it joins
      // the path.
      dir_part = d.NAME_PART;
    }
    dir_path += dir_part;
    dir_path += '\\';
  }
  name_rest.erase(0, rest);

  d.NAME_PART = std::move(name_rest);
  // Set before the check of the last component, so that an empty, "." or ".." ending counts as
  // reached even though CheckNamePart refuses it; MapListingEntry depends on this.
  d.NAME_LAST_CHECKED = true;
  CheckNamePart(d, true);
  if (d.FILE_STATUS != FileStatus::Ok) return;
  d.NAME_WORK = drive + dir_path + d.NAME_PART;
}

void MapListingEntry(DialogueFields& d) {
  // An entry refused before its last component keeps the check's refusal,
  // whatever NAME_PART was left holding.
  if (!d.NAME_LAST_CHECKED) return;
  // The pattern goes into NAME_PART as well as NAME_WORK, since ListDirectory looks for wildcards
  // in NAME_PART. NAME_WORK is still the trimmed entry in its typed case: "c:\data\" becomes
  // "c:\data\*.*".
  if (d.NAME_PART.empty()) {
    d.NAME_PART = "*.*";
    d.NAME_WORK += "*.*";
  } else if (d.NAME_PART == "." || d.NAME_PART == "..") {
    d.NAME_PART += "\\*.*";
    d.NAME_WORK += "\\*.*";
  } else {
    return;
  }
  d.FILE_STATUS = FileStatus::Wildcard;
}

void ListDirectory(ConversionState& s) {
  if (s.dialogue.NAME_PART.find_first_of("*?") == std::string::npos) return;
  s.dialogue.FILE_STATUS = FileStatus::Wildcard;
  std::vector<std::string> rows;
  if (!ListDosDirectory(s.scratch_dir, s.dialogue.NAME_WORK, rows)) rows = {"No files " + s.dialogue.NAME_WORK};
  // Host names may hold any byte but "/"; a line end or an escape sequence
  // in one must not break the listing or act on the terminal.
  for (const std::string& row : rows) {
    s.console->Write(ScreenSafeText(row));
    s.console->NewLine();
  }
}

void ReportOpenError(DialogueFields& d, int error_number) {
  switch (error_number) {
    case kDosFileNotFound: d.FILE_STATUS = FileStatus::FileNotFound; break;
    case kDosBadFileName: d.FILE_STATUS = FileStatus::BadFileName; break;
    case kDosPathNotFound: d.FILE_STATUS = FileStatus::PathNotFound; break;
    default:
      d.FILE_STATUS = FileStatus::ErrorNumber;
      // FileStatusText reads this number for ErrorNumber alone, so the named errors leave it
      // untouched.
      d.FILE_STATUS_NUMBER = error_number;
  }
}

std::string FileStatusText(const DialogueFields& d) {
  switch (d.FILE_STATUS) {
    case FileStatus::Bad: return "BAD";
    case FileStatus::Ok: return "OK";
    case FileStatus::Wildcard: return "WILDCARD";
    case FileStatus::IllegalSpaceOrControl: return "*** ILLEGAL SPACE OR CONTROL CHARACTER IN PATH/FILENAME ***";
    case FileStatus::ZeroLength: return "*** ZERO LENGTH PATH/FILENAME ***";
    case FileStatus::TooLong: return "*** TOO LONG PATH/FILENAME ***";
    case FileStatus::PathTooLong: return "*** PATH/FILENAME TOO LONG ***";
    case FileStatus::TooManyPeriods: return "*** TOO MANY PERIODS IN PATH/FILENAME ***";
    case FileStatus::IllegallyPlacedPeriod: return "*** ILLEGALLY PLACED '.' IN PATH/FILENAME ***";
    case FileStatus::TooLongExtension: return "*** TOO LONG EXTENSION IN PATH/FILENAME ***";
    case FileStatus::IllegalCharacter: return std::string("*** ILLEGAL '") + d.FILE_STATUS_CHAR + "' IN PATH/FILENAME ***";
    case FileStatus::IllegallyPlacedColon: return "*** ILLEGALLY PLACED ':' ***";
    case FileStatus::IllegalDriveName: return "*** ILLEGAL DRIVE NAME ***";
    case FileStatus::FileNotFound: return "*** FILE NOT FOUND ***";
    case FileStatus::BadFileName: return "*** BAD FILE NAME ***";
    case FileStatus::PathNotFound: return "*** PATH NOT FOUND ***";
    case FileStatus::ErrorNumber: return "*** ERROR NUMBER" + MessageNumber(d.FILE_STATUS_NUMBER) + " ***";
  }
  // Reached only by a value outside the listed cases. With no default label, compilers that check
  // switches can report a status added without a text.
  return {};
}
