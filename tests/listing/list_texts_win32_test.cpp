// The listing's attribute column on Windows: the archive and read-only
// attributes as the file has them.
#include "listing/list_texts.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/legacy/legacy_fixture.h"

namespace sarumo {
namespace {

// The attributes set are those the column shows: read-only always, the
// archive attribute where the file system keeps it (not every one Wine
// runs on can clear it).
TEST(ListDrawingFolder, AttributesAreTheFilesOwn) {
  for (DWORD set :
       {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_ARCHIVE}, DWORD{FILE_ATTRIBUTE_READONLY},
        DWORD{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY}}) {
    SCOPED_TRACE(set);
    test::TempFolder dir;
    const auto path = dir.Write("図面.jww", "x");
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), set));
    const DWORD has = ::GetFileAttributesW(path.c_str());
    ASSERT_EQ(has & FILE_ATTRIBUTE_READONLY, set & FILE_ATTRIBUTE_READONLY);
    if ((set & FILE_ATTRIBUTE_ARCHIVE) != 0) {
      ASSERT_NE(has & FILE_ATTRIBUTE_ARCHIVE, 0u);
    }
    const std::string want = std::string((has & FILE_ATTRIBUTE_ARCHIVE) != 0 ? "A " : "") +
                             ((has & FILE_ATTRIBUTE_READONLY) != 0 ? "R " : "");
    const FolderListing listing = ListDrawingFolder(dir.Path(), 0, 9);
    ASSERT_EQ(listing.Rows.size(), 1u);
    EXPECT_EQ(listing.Rows[0].Name, "図面.jww");
    EXPECT_EQ(listing.Rows[0].AttributeText, want);
    EXPECT_EQ(ColumnText(listing.Rows[0], 6), want);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that it can be removed
  }
}

// A file in the cloud, as OneDrive marks its placeholders, is listed
// unread. Where the file system does not keep the attributes (Wine keeps
// only hidden and system), there is nothing to see: the seam's test, in
// list_texts_test.cpp, covers the listing then.
TEST(ListDrawingFolder, FilesMarkedOfflineAreListedUnread) {
  test::TempFolder dir;
  const auto path = dir.Write("cloud.jww", "JwwData.");
  if (!::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_OFFLINE) ||
      (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_OFFLINE) == 0) {
    GTEST_SKIP() << "this file system keeps no offline attribute";
  }
  const FolderListing listing = ListDrawingFolder(dir.Path(), 0, 9);
  ASSERT_EQ(listing.Rows.size(), 1u);
  EXPECT_TRUE(listing.Rows[0].OnlineOnly);
  EXPECT_EQ(listing.Rows[0].VersionText, "");
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace sarumo
