// The main window's width at first start and its place on the screens: the
// rules on screens a user may have, and the width a usual listing needs.

#include "app/windowplace.h"

#include <gtest/gtest.h>

#include <string>

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include "app_fixture.h"
#include "util/encoding.h"

namespace sarumo::test {
namespace {

std::string Text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

TEST(WindowPlace, FirstWidthIsWhatTheColumnsWantWithinTheScreenAndNeverBelowTheForm) {
  const QMargins frame(8, 31, 8, 8);  // Windows 10 at 100 %, invisible borders included
  struct Case {
    const char* name;
    int wanted;
    QRect available;
    int width;
  };
  const Case cases[] = {
      {"a full HD screen", 1100, QRect(0, 0, 1920, 1040), 1100},
      {"full HD at 150 %", 1100, QRect(0, 0, 1280, 693), 1100},
      {"1366 x 768 at 125 %", 1100, QRect(0, 0, 1093, 582), 1093 - 16},
      {"a second screen left of the first", 1100, QRect(-1280, 0, 1280, 984), 1100},
      {"columns that want less than the form", 500, QRect(0, 0, 1920, 1040), 696},
      {"a screen narrower than the form", 1100, QRect(0, 0, 640, 480), 696},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstWindowWidth(c.wanted, c.available, frame), c.width) << c.name;
  }
}

TEST(WindowPlace, AFrameOffTheScreensMovesOntoTheOneThatHoldsMostOfIt) {
  // The primary screen first: full HD at 150 % with the taskbar below it,
  // and a second screen of 1280 x 1024 to its right.
  const QRect primary(0, 0, 1280, 693), second(1280, 0, 1280, 984);
  const QList<QRect> screens{primary, second};
  struct Case {
    const char* name;
    QRect frame;
    QRect kept;
  };
  const Case cases[] = {
      {"within the primary screen stays", QRect(192, 107, 900, 500), QRect(192, 107, 900, 500)},
      {"within the second screen stays", QRect(1500, 300, 900, 600), QRect(1500, 300, 900, 600)},
      {"at the edges stays", QRect(0, 0, 1280, 693), QRect(0, 0, 1280, 693)},
      // Kept at 100 % on this screen: past its right and bottom edges now.
      {"past the bottom of the primary screen", QRect(300, 400, 900, 500),
       QRect(300, 193, 900, 500)},
      {"mostly on the second screen", QRect(1100, 200, 900, 500), QRect(1280, 200, 900, 500)},
      {"mostly on the primary screen", QRect(800, 100, 600, 400), QRect(680, 100, 600, 400)},
      {"above the screens", QRect(500, -300, 900, 400), QRect(380, 0, 900, 400)},
      {"off every screen goes to the primary one", QRect(-3000, 5000, 900, 500),
       QRect(0, 193, 900, 500)},
      {"larger than the screen is made smaller", QRect(100, 50, 1920, 1040),
       QRect(0, 0, 1280, 693)},
      {"wider than the second screen", QRect(1400, 100, 1500, 500), QRect(1280, 100, 1280, 500)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(keptOnScreen(c.frame, screens)), Text(c.kept)) << c.name;
  }
  // A screen left of the primary one, with coordinates below zero.
  const QList<QRect> leftOf{primary, QRect(-1920, 0, 1920, 1040)};
  EXPECT_EQ(Text(keptOnScreen(QRect(-2100, 100, 900, 500), leftOf)),
            Text(QRect(-1920, 100, 900, 500)));
  EXPECT_EQ(Text(keptOnScreen(QRect(-2100, 100, 900, 500), {})), Text(QRect(-2100, 100, 900, 500)));
}

// The first width holds the columns of a usual listing, fitted as a listing
// fits them, and not much more (the sizes here have fewer digits than the
// usual ones, which counts where the font has wide digits, as under Wine).
TEST(WindowPlace, TheUsualListWidthHoldsTheColumnsOfAUsualListing) {
  ScratchDir dir;
  const std::filesystem::path folder = dir.Sub("drawings");
  const char* const names[] = {"１階平面図.jww", "２階平面図（変更案）.jww", "立面図.jww"};
  const char* const memos[] = {"Ａ邸新築工事　１階平面図", "Ａ邸新築工事　２階平面図", "立面図"};
  for (int i = 0; i < 3; ++i) {
    FixtureDrawing drawing;
    drawing.Memo = ArchiveString(Utf8ToSjis(memos[i]));
    drawing.Points = {Pt(1, 2, 1)};
    WriteFileBytes(folder / PathFromText(names[i]), FixtureJww(drawing));
  }
  AppUnderTest app(dir.path());
  app.Start();
  app.ScanFolder(folder);
  app.ClickNode(0);
  app.prompts.Take();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app.window->pointCountRunning(); }, 10000));

  QTableWidget* grid = app.Grid();
  int needed = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int c = 0; c < grid->columnCount(); ++c) needed += grid->columnWidth(c);
  EXPECT_GE(usualListWidth(grid), needed);
  EXPECT_LE(usualListWidth(grid), needed + needed / 20);
}

}  // namespace
}  // namespace sarumo::test
