// The listing tests that rest on POSIX facilities: the time zone of the
// process, symbolic links and permissions.
#include "listing/list_texts.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/legacy/legacy_fixture.h"

namespace sarumo {
namespace {

using test::TempFolder;

class LocalTimeZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = ::getenv("TZ")) saved_ = tz, hadTz_ = true;
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string saved_;
  bool hadTz_ = false;
};

TEST_F(LocalTimeZone, DateTimeTextIsLocalWithEvenSeconds) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970/01/01 09:00:00"},
      {1, "1970/01/01 09:00:00"},
      {1709179507, "2024/02/29 13:05:06"},  // 04:05:07 UTC
      {1709179506, "2024/02/29 13:05:06"},
      {946652400, "2000/01/01 00:00:00"},  // 15:00 UTC the day before
  };
  for (auto [t, want] : cases) EXPECT_EQ(DateTimeText(t), want) << t;
}

std::vector<std::string> Names(const FolderListing& listing) {
  std::vector<std::string> names;
  for (const auto& row : listing.Rows) names.push_back(row.Name);
  std::sort(names.begin(), names.end());
  return names;
}

// A link is listed as what it leads to: a link to a file as a file, a link
// to a folder or to nothing not at all.
TEST(ListDrawingFolder, LinksAreListedAsWhatTheyLeadTo) {
  TempFolder dir;
  dir.Write("a.jww", "x");
  dir.Write("b.txt", "x");
  std::filesystem::create_directory(dir.Path() / "sub.jww");
  std::filesystem::create_symlink(dir.Path() / "a.jww", dir.Path() / "link.jww");
  std::filesystem::create_symlink(dir.Path() / "sub.jww", dir.Path() / "dirlink.jww");
  std::filesystem::create_symlink(dir.Path() / "missing", dir.Path() / "broken.jww");

  using V = std::vector<std::string>;
  EXPECT_EQ(Names(ListDrawingFolder(dir.Path(), 0, 8)), (V{"a.jww", "b.txt", "link.jww"}));
  EXPECT_EQ(Names(ListDrawingFolder(dir.Path(), 2, 8)), (V{"a.jww", "link.jww"}));
}

TEST(ListDrawingFolder, ReadOnlyIsWhatThisUserMayNotWrite) {
  TempFolder dir;
  const auto path = dir.Write("plan.jww", "x");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const FolderListing listing = ListDrawingFolder(dir.Path(), 0, 9);
  ASSERT_EQ(listing.Rows.size(), 1u);
  // Root may write any file, so it never sees a file as read-only; no file
  // has an archive attribute here.
  EXPECT_EQ(listing.Rows[0].AttributeText, ::geteuid() == 0 ? "" : "R ");
  EXPECT_EQ(ColumnText(listing.Rows[0], 6), listing.Rows[0].AttributeText);
}

}  // namespace
}  // namespace sarumo
