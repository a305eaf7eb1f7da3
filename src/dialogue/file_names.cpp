#include "dialogue/file_names.h"

#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"

namespace {

constexpr std::size_t kMaxComponentLength = 12;
constexpr std::size_t kMaxBaseLength = 8;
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
  for (char& c : s.NAME_PART) {
    unsigned char code = static_cast<unsigned char>(c);
    if (code <= 32) {
      s.FILE_STATUS = "*** ILLEGAL SPACE OR CONTROL CHARACTER IN PATH/FILENAME ***";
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

void CheckNamePart(ConversionState& s) {
  const std::string& part = s.NAME_PART;
  std::size_t length = part.size();
  std::size_t dot = part.find('.');
  s.PART_LEN = static_cast<int>(std::min<std::size_t>(length, 0x7fff));
  s.DOT_AT = dot == std::string::npos ? 0 : static_cast<int>(std::min<std::size_t>(dot + 1, 0x7fff));
  s.FILE_STATUS = "OK";
  if (length == 0) {
    s.FILE_STATUS = "*** ZERO LENGTH PATH/FILENAME ***";
  } else if (length > kMaxComponentLength) {
    s.FILE_STATUS = "*** TOO LONG PATH/FILENAME ***";
  } else if (dot == std::string::npos && length > kMaxBaseLength) {
    s.FILE_STATUS = "*** PATH/FILENAME TOO LONG ***";
  } else if (dot != std::string::npos && part.find('.', dot + 1) != std::string::npos) {
    s.FILE_STATUS = "*** TOO MANY PERIODS IN PATH/FILENAME ***";
  } else if (s.DOT_AT == 1 || s.DOT_AT > kMaxDotColumn) {
    s.FILE_STATUS = "*** ILLEGALLY PLACED '.' IN PATH/FILENAME ***";
  } else if (s.DOT_AT > 0 && s.PART_LEN - s.DOT_AT > kMaxExtensionLength) {
    s.FILE_STATUS = "*** TOO LONG EXTENSION IN PATH/FILENAME ***";
  } else {
    for (char c : kIllegalCharacters) {
      if (Contains(part, c)) {
        s.FILE_STATUS = IllegalCharacterMessage(c);
        return;
      }
    }
    if (s.WILD_OK != "YES") {
      for (char c : {'*', '?'}) {
        if (Contains(part, c)) {
          s.FILE_STATUS = IllegalCharacterMessage(c);
          return;
        }
      }
    }
    CapitaliseUntilControl(s);
  }
}

void CheckFileName(ConversionState& s) {
  s.NAME_LAST_CHECKED = false;
  Trim(s.NAME_WORK);
  s.FILE_STATUS = "OK";

  std::size_t colon = s.NAME_WORK.find(':');
  if (colon != std::string::npos && colon != 1) {
    s.FILE_STATUS = "*** ILLEGALLY PLACED ':' ***";
    return;
  }
  s.DRIVE.clear();
  if (colon == 1) {
    char letter = s.NAME_WORK[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') {
      s.FILE_STATUS = "*** ILLEGAL DRIVE NAME ***";
      return;
    }
    s.DRIVE = std::string(1, letter) + ":";
  }

  s.DIR_PATH.clear();
  s.NAME_REST = colon == std::string::npos ? s.NAME_WORK : s.NAME_WORK.substr(colon + 1);
  if (!s.NAME_REST.empty() && s.NAME_REST[0] == '\\') {
    s.DIR_PATH = "\\";
    s.NAME_REST.erase(0, 1);
  }

  // The split moves along NAME_REST and cuts it once at the end: cutting off
  // each component in turn would take time in the square of the length.
  std::size_t rest = 0;
  for (std::size_t bs; (bs = s.NAME_REST.find('\\', rest)) != std::string::npos; rest = bs + 1) {
    s.DIR_PART.assign(s.NAME_REST, rest, bs - rest);
    if (s.DIR_PART != "." && s.DIR_PART != "..") {
      s.NAME_PART = s.DIR_PART;
      CheckNamePart(s);
      if (s.FILE_STATUS != "OK") {
        s.NAME_REST.erase(0, rest);
        return;
      }
      s.DIR_PART = s.NAME_PART;
    }
    s.DIR_PATH += s.DIR_PART;
    s.DIR_PATH += '\\';
  }
  s.NAME_REST.erase(0, rest);

  s.NAME_PART = s.NAME_REST;
  s.NAME_LAST_CHECKED = true;
  s.WILD_OK = "YES";
  CheckNamePart(s);
  s.WILD_OK = "NO";
  if (s.FILE_STATUS != "OK") return;
  s.NAME_WORK = s.DRIVE + s.DIR_PATH + s.NAME_PART;
}

void MapListingEntry(ConversionState& s) {
  // An entry refused before its last component keeps the check's message,
  // whatever NAME_PART was left holding.
  if (!s.NAME_LAST_CHECKED) return;
  if (s.NAME_PART.empty()) {
    s.NAME_PART = "*.*";
    s.NAME_WORK += "*.*";
  } else if (s.NAME_PART == "." || s.NAME_PART == "..") {
    s.NAME_PART += "\\*.*";
    s.NAME_WORK += "\\*.*";
  } else {
    return;
  }
  s.FILE_STATUS = "WILDCARD";
}

void ListDirectory(ConversionState& s) {
  if (s.NAME_PART.find_first_of("*?") == std::string::npos) return;
  s.FILE_STATUS = "WILDCARD";
  std::vector<std::string> rows;
  if (!ListDosDirectory(s.scratch_dir, s.NAME_WORK, rows)) rows = {"No files " + s.NAME_WORK};
  // Host names may hold any byte but "/"; a line end or an escape sequence
  // in one must not break the listing or act on the terminal.
  for (const std::string& row : rows) {
    s.console->Write(ScreenSafeText(row));
    s.console->NewLine();
  }
}

void ReportOpenError(ConversionState& s, int error_number) {
  s.ERR_CODE = error_number;
  switch (error_number) {
    case kDosFileNotFound: s.FILE_STATUS = "*** FILE NOT FOUND ***"; break;
    case kDosBadFileName: s.FILE_STATUS = "*** BAD FILE NAME ***"; break;
    case kDosPathNotFound: s.FILE_STATUS = "*** PATH NOT FOUND ***"; break;
    default: s.FILE_STATUS = "*** ERROR NUMBER" + MessageNumber(error_number) + " ***";
  }
}
