// The catalogue of item codes held together with the documentation that
// explains it and with the messages that the engine's sources write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/item_catalogue.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = KORVANEL_SOURCE_DIR;

// The codes composed for the lists alone, which no message of the output
// has.
bool ForListsAlone(std::string_view code) {
  return code == kCopiedCode || code == kLostColumnsCode || code == kNoLinesCode || code == kControlBytesCode;
}

// The `### CODE: summary` headings of the documentation, code to summary; a
// heading of another form, or a code given twice, is a failure.
std::map<std::string, std::string> DocumentedCodes(const std::string& doc) {
  std::map<std::string, std::string> codes;
  std::istringstream lines(doc);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("### ")) continue;
    const std::size_t colon = line.find(": ");
    const std::string code = line.substr(4, colon == std::string::npos ? 0 : colon - 4);
    const bool well_formed = !code.empty() && std::all_of(code.begin(), code.end(), [](unsigned char c) {
      return std::isupper(c) || std::isdigit(c);
    });
    EXPECT_TRUE(well_formed) << "a heading not of the form '### CODE: summary': " << line;
    if (!well_formed) continue;
    EXPECT_TRUE(codes.emplace(code, line.substr(colon + 2)).second) << code << " has two sections";
  }
  return codes;
}

// The string literals of C++ source `text`, adjacent ones joined, with the
// common escapes undone, and raw strings as they stand; comments and
// character literals are passed over.
class LiteralReader {
 public:
  explicit LiteralReader(std::string_view text) : text_(text) {}

  std::vector<std::string> All() {
    std::vector<std::string> found;
    while (at_ < text_.size()) {
      if (Skipped()) continue;
      if (RawAhead()) {
        found.push_back(RawLiteral());
        continue;
      }
      if (text_[at_] != '"') {
        ++at_;
        continue;
      }
      std::string literal;
      do {
        literal += Literal();
        while (at_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[at_])) || Comment())) {
          if (std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
        }
      } while (at_ < text_.size() && text_[at_] == '"');
      found.push_back(literal);
    }
    return found;
  }

 private:
  bool Ahead(std::string_view what) const { return text_.substr(at_).starts_with(what); }

  // A comment at the cursor, passed over.
  bool Comment() {
    if (Ahead("//")) {
      at_ = std::min(text_.find('\n', at_), text_.size());
      return true;
    }
    if (Ahead("/*")) {
      const std::size_t end = text_.find("*/", at_ + 2);
      at_ = end == std::string_view::npos ? text_.size() : end + 2;
      return true;
    }
    return false;
  }

  bool RawAhead() const {
    return Ahead("R\"") && (at_ == 0 || !std::isalnum(static_cast<unsigned char>(text_[at_ - 1])));
  }

  // The raw string at the cursor (on its R), as it stands.
  std::string RawLiteral() {
    const std::size_t open = text_.find('(', at_);
    if (open == std::string_view::npos) {
      at_ = text_.size();
      return "";
    }
    const std::string close = ")" + std::string(text_.substr(at_ + 2, open - at_ - 2)) + "\"";
    const std::size_t end = std::min(text_.find(close, open), text_.size());
    const std::string value(text_.substr(open + 1, end - open - 1));
    at_ = std::min(end + close.size(), text_.size());
    return value;
  }

  // A comment or a character literal at the cursor, passed over. A quote
  // after a digit or letter separates digits (1'000).
  bool Skipped() {
    if (Comment()) return true;
    const bool after_word = at_ > 0 && std::isalnum(static_cast<unsigned char>(text_[at_ - 1]));
    if (text_[at_] == '\'' && !after_word) {
      for (++at_; at_ < text_.size() && text_[at_] != '\''; ++at_) {
        if (text_[at_] == '\\') ++at_;
      }
      ++at_;
      return true;
    }
    return false;
  }

  // The literal at the cursor (on its opening quote), unescaped.
  std::string Literal() {
    std::string value;
    for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
      if (text_[at_] != '\\' || at_ + 1 >= text_.size()) {
        value += text_[at_];
        continue;
      }
      const char escaped = text_[++at_];
      value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped;
    }
    ++at_;
    return value;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Every string literal of the engine's sources: src/ but the tests and the
// catalogue itself.
const std::vector<std::string>& EngineLiterals() {
  static const std::vector<std::string> literals = [] {
    std::vector<std::string> all;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kSourceDir / "src")) {
      const fs::path& p = e.path();
      const std::string name = p.filename().string();
      if (!e.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
      if (name.ends_with("_test.cpp") || p == kSourceDir / "src/batch/item_catalogue.cpp") continue;
      const std::string text = ReadAll(p);
      for (std::string& literal : LiteralReader(text).All()) all.push_back(std::move(literal));
    }
    return all;
  }();
  return literals;
}

// `literal` is a message of `entry`: it begins with the entry's start and
// ends as the entry does (or is that start alone, the first of a message's
// pieces), or it is the beginning of the entry's start.
bool IsMessageOf(const CatalogueEntry& entry, std::string_view literal) {
  if (entry.starts.empty()) return false;
  if (entry.starts.starts_with(literal)) return true;
  return literal.starts_with(entry.starts) &&
         (entry.ends.empty() || literal.ends_with(entry.ends) || literal == entry.starts);
}

// A literal that begins as a syntax error or an advice of the output does.
bool LooksLikeAMessage(std::string_view literal) {
  if (literal.starts_with(" *** rest of this command NOT CONVERTED")) return false;
  return literal.starts_with(" *** ") || literal.starts_with("comment KORVANEL") ||
         literal.starts_with("%$#@!&? KORVANEL") || literal.starts_with("begin data /* KORVANEL");
}

TEST(CatalogueTest, CodesAreUniqueAndLetteredByTheirKind) {
  const std::map<WorkKind, char> letter = {{WorkKind::SyntaxError, 'E'}, {WorkKind::Warning, 'W'},
                                           {WorkKind::Action, 'A'},      {WorkKind::Information, 'I'},
                                           {WorkKind::Copied, 'C'},      {WorkKind::Applied, 'F'}};
  std::set<std::string_view> seen;
  for (const CatalogueEntry& e : Catalogue()) {
    EXPECT_TRUE(seen.insert(e.code).second) << e.code << " is given twice";
    ASSERT_GE(e.code.size(), 2u) << e.code;
    EXPECT_EQ(letter.at(e.kind), e.code[0]) << e.code << " is of kind " << WorkKindName(e.kind);
    EXPECT_TRUE(std::all_of(e.code.begin() + 1, e.code.end(), [](unsigned char c) { return std::isdigit(c); }))
        << e.code;
    EXPECT_EQ(&e, EntryOfCode(e.code)) << e.code;
    EXPECT_FALSE(e.summary.empty() || e.edit.empty()) << e.code << " lacks its summary or edit";
    // A code for the lists alone, or of an edit the finish step makes of
    // its own, has no message to be found by, every other one has.
    EXPECT_EQ(ForListsAlone(e.code) || e.kind == WorkKind::Applied, e.starts.empty()) << e.code;
    // Such an edit says what it does; it comes after every item's code.
    if (e.kind == WorkKind::Applied) {
      EXPECT_FALSE(e.finish.empty()) << e.code;
    }
    EXPECT_EQ(e.kind != WorkKind::Applied, &e < ItemEntries().data() + ItemEntries().size()) << e.code;
  }
  for (std::string_view code : {kCopiedCode, kLostColumnsCode, kNoLinesCode, kControlBytesCode}) {
    EXPECT_NE(nullptr, EntryOfCode(code)) << code << " is not in the catalogue";
  }
}

TEST(CatalogueTest, TheDocumentationHasASectionForEveryCodeAndNoOther) {
  const std::string doc = ReadAll(kSourceDir / "doc/CODES.md");
  ASSERT_FALSE(doc.empty()) << "doc/CODES.md cannot be read";
  std::map<std::string, std::string> documented = DocumentedCodes(doc);
  for (const CatalogueEntry& e : Catalogue()) {
    const auto section = documented.find(std::string(e.code));
    if (section == documented.end()) {
      ADD_FAILURE() << e.code << " has no '### " << e.code << ": " << e.summary << "' section";
      continue;
    }
    EXPECT_EQ(e.summary, section->second) << "the summary of " << e.code;
    documented.erase(section);
  }
  for (const auto& [code, summary] : documented) ADD_FAILURE() << "the documentation names " << code << ", no code of the program";
}

// The text of the section of `code` in the documentation, its lines
// joined by one blank.
std::string SectionText(const std::string& doc, std::string_view code) {
  const std::size_t at = doc.find("\n### " + std::string(code) + ":");
  if (at == std::string::npos) return {};
  const std::size_t end = std::min(doc.find("\n### ", at + 1), doc.find("\n## ", at + 1));
  std::string text;
  std::istringstream words(doc.substr(at, end == std::string::npos ? std::string::npos : end - at));
  for (std::string word; words >> word;) text += (text.empty() ? "" : " ") + word;
  return text;
}

TEST(CatalogueTest, TheDocumentationStatesEachFinishEdit) {
  const std::string doc = ReadAll(kSourceDir / "doc/CODES.md");
  ASSERT_FALSE(doc.empty()) << "doc/CODES.md cannot be read";
  for (const CatalogueEntry& e : Catalogue()) {
    if (e.finish.empty()) continue;
    const std::string stated =
        (e.kind == WorkKind::Applied ? std::string() : std::string("With `--finish`: ")) + std::string(e.finish);
    EXPECT_NE(std::string::npos, SectionText(doc, e.code).find(stated))
        << e.code << ": its section does not say '" << stated << "'";
  }
}

TEST(CatalogueTest, EveryEntryIsAMessageTheSourcesWrite) {
  const std::vector<std::string>& literals = EngineLiterals();
  ASSERT_FALSE(literals.empty());
  for (const CatalogueEntry& e : Catalogue()) {
    if (ForListsAlone(e.code)) continue;
    EXPECT_TRUE(std::any_of(literals.begin(), literals.end(), [&](const std::string& l) { return l.starts_with(e.starts); }))
        << e.code << ": no literal of src/ begins with '" << e.starts << "'";
    if (e.ends.empty()) continue;
    EXPECT_TRUE(std::any_of(literals.begin(), literals.end(), [&](const std::string& l) { return l.ends_with(e.ends); }))
        << e.code << ": no literal of src/ ends with '" << e.ends << "'";
  }
}

TEST(CatalogueTest, EveryMessageTheSourcesWriteHasAnEntry) {
  int messages = 0;
  for (const std::string& literal : EngineLiterals()) {
    if (!LooksLikeAMessage(literal)) continue;
    ++messages;
    const auto entries = Catalogue();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const CatalogueEntry& e) { return IsMessageOf(e, literal); }))
        << "no code for the message '" << literal << "'";
  }
  EXPECT_GT(messages, 0) << "the scan of src/ found no message at all";
}

// The reader that the two scans above rely on.
TEST(CatalogueTest, LiteralReaderFindsTheLiteralsOfSource) {
  const std::vector<std::string> got = LiteralReader(
                                           "f(\" *** first \" \"part ***\"); // \" *** not in a comment\"\n"
                                           "/* \"nor here\" */ char q = '\"'; int n = 1'000; g(\"a\\\"b\");\n"
                                           "h(R\"x(raw \"quoted\")x\", \"last\");")
                                           .All();
  EXPECT_EQ((std::vector<std::string>{" *** first part ***", "a\"b", "raw \"quoted\"", "last"}), got);
}

}  // namespace
