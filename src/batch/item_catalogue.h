// The catalogue of item codes: for every kind of item the program gives, its code, kind, message and the edit to make.
#pragma once

#include <span>
#include <string_view>

#include "batch/work_item.h"

// One code of the catalogue. An item of the program's own text has the
// entry whose kind is the item's and whose `starts` and `ends` its first
// line begins and ends with (its frame and prefix included); the items the
// program composes for the lists alone (copied commands, lost columns, an
// input that is hardly a setup) have fixed codes.
struct CatalogueEntry {
  std::string_view code;     // letters and digits: E for syntax errors, W, A, I, C by kind
  WorkKind kind;
  std::string_view starts;   // how the first line of its text begins
  std::string_view ends;     // how it ends ("" for any ending)
  std::string_view summary;  // the message, short, as a rule's description
  std::string_view edit;     // what a person does about it
  std::string_view finish = {};  // the edit the finish step makes itself (--finish), "" none
};

// Every entry, in the order of their codes: the items' first, then the
// edits of the finish step that answer no item (kind Applied, letter F).
std::span<const CatalogueEntry> Catalogue();

// The entries an item can have: all but the finish step's own edits.
std::span<const CatalogueEntry> ItemEntries();

// The entry of an item of `kind` whose first line is `first_line`, or null
// when none is (which no text of the program leaves).
const CatalogueEntry* EntryFor(WorkKind kind, std::string_view first_line);

// The entry of `code`, or null.
const CatalogueEntry* EntryOfCode(std::string_view code);

// The fixed codes of the items the program composes for the lists alone.
inline constexpr std::string_view kCopiedCode = "C01";
inline constexpr std::string_view kLostColumnsCode = "W07";
inline constexpr std::string_view kNoLinesCode = "W08";
inline constexpr std::string_view kControlBytesCode = "W09";
