// The listing's attribute column on Windows: the archive and read-only
// attributes as the file has them.
#include "convert/list_texts.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/legacy/legacy_fixture.h"

namespace sarumo {
namespace {

TEST(ListDrawingFolder, AttributesAreTheFilesOwn) {
  const struct {
    DWORD Attributes;
    const char* Text;
  } cases[] = {
      {FILE_ATTRIBUTE_NORMAL, ""},
      {FILE_ATTRIBUTE_ARCHIVE, "A "},
      {FILE_ATTRIBUTE_READONLY, "R "},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, "A R "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    test::TempFolder dir;
    const auto path = dir.Write("図面.jww", "x");
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), c.Attributes));
    const FolderListing listing = ListDrawingFolder(dir.Path(), 0, 9);
    ASSERT_EQ(listing.Rows.size(), 1u);
    EXPECT_EQ(listing.Rows[0].Name, "図面.jww");
    EXPECT_EQ(listing.Rows[0].AttributeText, c.Text);
    EXPECT_EQ(ColumnText(listing.Rows[0], 6), c.Text);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that it can be removed
  }
}

}  // namespace
}  // namespace sarumo
