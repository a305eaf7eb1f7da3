// The private scratch directories of a batch, each lent to one conversion at a time.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

// Private scratch directories, made under the base with mkdtemp (mode
// 0700, an unguessable name) the first time a conversion finds none free,
// and handed to one conversion at a time. A conversion's lists seldom reach
// the disk, so a directory is kept for the next one, emptied, rather than
// made and removed for each.
class ScratchDirectories {
 public:
  explicit ScratchDirectories(std::string base) : base_(std::move(base)) {}
  ~ScratchDirectories() { (void)RemoveAll(); }
  ScratchDirectories(const ScratchDirectories&) = delete;
  ScratchDirectories& operator=(const ScratchDirectories&) = delete;

  // Held shared by every conversion, and alone by one that is tried again
  // for want of descriptors: then no other conversion runs.
  std::shared_mutex& Running() { return running_; }
  // A directory no other conversion uses until it is given back; a failure
  // to make one throws FatalError.
  std::string Take();
  // Empties the directory and keeps it for the next conversion; one that
  // cannot be emptied is used no more, and its removal is left to
  // RemoveAll.
  void Give(std::string path);
  // Empties and removes every directory made, each tried again where that
  // fails; the messages for those that stay.
  std::vector<std::string> RemoveAll() noexcept;

 private:
  std::string base_;
  std::shared_mutex running_;
  std::mutex mutex_;
  std::vector<std::string> made_;  // every directory made, free or taken
  std::vector<std::string> free_;  // those no conversion holds now
};

// A scratch directory taken for one conversion, given back (emptied) when
// it ends.
class TakenScratch {
 public:
  // Throws FatalError when no directory can be made.
  explicit TakenScratch(ScratchDirectories& from) : from_(from), path_(from.Take()) {}
  ~TakenScratch();
  TakenScratch(const TakenScratch&) = delete;
  TakenScratch& operator=(const TakenScratch&) = delete;
  const std::string& path() const { return path_; }

 private:
  ScratchDirectories& from_;
  std::string path_;
};
