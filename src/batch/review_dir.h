// The directory of a run's review pages: each setup's page written by its job under a temporary name, linked to its neighbours with items and put at its name in the order of the setups; the index last.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/list_file.h"
#include "batch/review_model.h"

class ReviewPages {
 public:
  ReviewPages() = default;
  ~ReviewPages() { Discard(); }
  ReviewPages(const ReviewPages&) = delete;
  ReviewPages& operator=(const ReviewPages&) = delete;

  // Makes `dir` and its parents as needed; pages get `mode`. A failure
  // throws FatalError naming the directory.
  void Open(const std::string& dir, mode_t mode);
  bool IsOpen() const { return dir_fd_ >= 0; }

  // The file name of the page of setup `i` (from 0): "s00000001.html".
  static std::string PageName(std::size_t i);

  // On a job's thread: writes `page` (its links to its neighbours set
  // here) under a temporary name. A failure throws FatalError naming the
  // page and leaves nothing.
  WrittenPage Write(std::size_t i, SetupPage& page) const;
  // On a job's thread: the page of setup `i`, named `input`, converted into
  // `output` as `r` tells, its lines read again from the setup (when it is
  // a regular file) and from the output `r` kept; Write.
  WrittenPage WriteSetup(std::size_t i, const std::string& input, const std::string& output, SetupResult& r) const;
  // In the order of the setups: setup i's page (none for a setup not
  // converted) and whether the setup has items. A page is put at its name
  // once the next setup with items is known; a failure throws FatalError.
  void Add(std::size_t i, const WrittenPage& page, bool has_items);
  // Every page waiting is put at its name, its next link to the index; the
  // index is written from `index`. A failure throws FatalError.
  void Close(const IndexPage& index);
  // Removes the pages not yet at their names. Never throws.
  void Discard() noexcept;

 private:
  // Writes `href` (as long as any page's name) at `at` of the temporary.
  void SetLink(const std::string& temporary, std::int64_t at, std::string_view href);
  void Place(std::size_t i, const WrittenPage& page);
  // The link of `page` to its previous (or next) neighbour with items, the
  // setup `neighbour`, or, for -1, no link.
  void SetNeighbour(const WrittenPage& page, bool previous, std::int64_t neighbour);

  std::string dir_;
  int dir_fd_ = -1;
  mode_t mode_ = 0644;
  // The pages waiting for their next link, with their setup's index.
  std::vector<std::pair<std::size_t, WrittenPage>> waiting_;
  std::int64_t last_with_items_ = -1;
  std::size_t pages_ = 0;  // the setups told of so far
};
