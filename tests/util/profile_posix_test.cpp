// The profile tests that need symbolic links, which Windows gives only to
// administrators.
#include "util/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_test.h"
#include "util/file_io.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

class ProfileLinkTest : public test::FileTest {
 protected:
  ProfileLinkTest() : FileTest("test.ini") {}
};

TEST_F(ProfileLinkTest, ASymbolicLinkStaysALink) {
  const fs::path real = dir_ / "real.ini";
  ASSERT_TRUE(FileWriter::Default().WriteWhole(real, "[JW]\r\nCHM=0\r\n"));
  fs::create_symlink(real, file_);
  EXPECT_TRUE(WriteProfileString("JW", "CHM", "1", file_));
  EXPECT_TRUE(fs::is_symlink(file_));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(real, bytes));
  EXPECT_EQ(bytes, "[JW]\r\nCHM=1\r\n");
}

}  // namespace
}  // namespace sarumo
