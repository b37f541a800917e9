// A test fixture around one file in a scratch folder, written and read whole.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scratch_dir.h"
#include "util/file_io.h"

namespace sarumo::test {

class FileTest : public ::testing::Test {
 protected:
  explicit FileTest(const std::string& name) : file_(dir_ / name) {}

  void Put(const std::string& bytes) {
    ASSERT_TRUE(FileWriter::Default().WriteWhole(file_, bytes));
  }
  std::string Get() const {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(file_, bytes));
    return bytes;
  }

  ScratchDir scratch_;
  std::filesystem::path dir_ = scratch_.path();
  std::filesystem::path file_;
};

}  // namespace sarumo::test
