// A fresh directory for one test of the batch layer, removed at its end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class BatchTestDir {
 public:
  BatchTestDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/korvanel-batch-test-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
    EXPECT_FALSE(path_.empty());
  }
  ~BatchTestDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  // `path` under the directory, made with its directories and `text`.
  std::string Make(const std::string& path, const std::string& text = "TITLE          X\n") const {
    std::filesystem::path p = std::filesystem::path(path_) / path;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

 private:
  std::string path_;
};
