// Choosing the search folder and scanning its folder tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/foldertree.h"
#include "app_fixture.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;

// Every node's path, in absolute-index order, relative to `root`.
std::vector<std::string> TreePaths(const AppUnderTest& app, const fs::path& root) {
  std::vector<std::string> paths;
  // This prefix ends in a slash, as the expected lists show: the root itself comes out as "" and a
  // subfolder as "alpha/".
  const std::string prefix = HeldFolder(root);
  for (int i = 0; i < nodeCount(app.Tree()); ++i) {
    std::string path = app.window->nodePath(i).toStdString();
    // Searching back from position 0 can match only at the start of the path. A path outside
    // `root` keeps its full text behind a "?", so the comparison fails and shows it.
    paths.push_back(path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : "?" + path);
  }
  return paths;
}

TEST(FolderTree, WholeTreeInDepthFirstOrderSortedWithoutHiddenFolders) {
  ScratchDir dir;
  const fs::path root = dir.Sub("search");
  // Made in an order unlike the sorted one; the file system's own order is
  // whatever it is.
  for (const char* sub : {"zeta/deep/deeper", "beta", "alpha/x", "alpha/.cache/inner", ".hidden/y",
                          "alpha/a", "gamma"}) {
    // Parents are made along the way, so "zeta/deep/deeper" must give three nodes.
    // "alpha/.cache/inner" checks that a hidden folder takes its visible children out of the tree
    // with it.
    fs::create_directories(root / PathFromText(sub));
  }
  WriteFileBytes(root / "file.jww", "not a folder");
  fs::create_directories(root / "readonly");
  // The owner may read and enter this folder but not write to it; listing needs no more, so it
  // must still become a node.
  fs::permissions(root / "readonly", fs::perms::owner_read | fs::perms::owner_exec);

  AppUnderTest app(dir.path());
  app.Start();
  app.ScanFolder(root);
  // The narrowed rights matter only while the scan runs, so the owner gets them all back before
  // the checks.
  fs::permissions(root / "readonly", fs::perms::owner_all);

  EXPECT_TRUE(app.window->treeReady());
  EXPECT_FALSE(app.window->scanCancelled());
  EXPECT_EQ(app.Status(), "");
  EXPECT_EQ(app.Control<QLineEdit>("Edit1")->text().toStdString(), ShownFolder(root));
  EXPECT_EQ(app.Tree()->topLevelItem(0)->text(0).toStdString(), ShownFolder(root));
  // A folder's whole subtree comes before its next sibling: "alpha/", "alpha/a/", "alpha/x/", then
  // "beta/". The list is compared exactly, so a node for file.jww or a hidden folder would fail
  // it.
  EXPECT_EQ(TreePaths(app, root),
            (std::vector<std::string>{"", "alpha/", "alpha/a/", "alpha/x/", "beta/", "gamma/",
                                      "readonly/", "zeta/", "zeta/deep/", "zeta/deep/deeper/"}));
  EXPECT_EQ(app.prompts.Take(), (std::vector<std::string>{"folder: 検索フォルダの指定"}));
}

TEST(FolderTree, SubfoldersAreInNameOrder) {
  ScratchDir dir;
  const fs::path root = dir.Sub("search");
  // Plain byte order would fail here: it puts "B" before "a", "か" before "ウ", and "10th" before
  // "2nd". Names must compare by letter, by syllabary and by the value of their numbers, at the
  // root and one level down.
  for (const char* sub : {"図10", "ウ", "B", "図2", "か", "a/2nd", "a/10th", "あ"}) {
    fs::create_directories(root / PathFromText(sub));
  }
  AppUnderTest app(dir.path());
  app.Start();
  app.ScanFolder(root);
  EXPECT_EQ(TreePaths(app, root), (std::vector<std::string>{"", "a/", "a/2nd/", "a/10th/", "B/",
                                                            "あ/", "ウ/", "か/", "図2/", "図10/"}));
}

// Paths are shown and kept in sarumo.ini with the system's separator, and
// read back from either form; on Windows "\\" is the system's.
TEST(ShownPaths, EachSeparatorIsShownAndReadBackTheSame) {
  // Passing the separator in lets both forms be checked on whichever system runs the test.
  struct Case {
    QChar separator;
    QString shown;
  };
  const QString held = QStringLiteral("Z:/図面/平面図.jww");
  for (const Case& k : {Case{QLatin1Char('/'), QStringLiteral("Z:/図面/平面図.jww")},
                        Case{QLatin1Char('\\'), QStringLiteral("Z:\\図面\\平面図.jww")}}) {
    SCOPED_TRACE(QString(k.separator).toStdString());
    EXPECT_EQ(shownPath(held, k.separator), k.shown);
    // A state file written with either separator reads back as the same path.
    EXPECT_EQ(heldPath(k.shown, k.separator), held);
    // With "\\" as the separator, a path already written with "/" must come back unchanged, so
    // reading a held path twice does no harm.
    EXPECT_EQ(heldPath(held, k.separator), held);
  }
  // Without a separator asked for, the system's: "/" on Linux, "\\" on Windows.
  EXPECT_EQ(shownPath(held), QDir::toNativeSeparators(held));
  EXPECT_EQ(heldPath(QDir::toNativeSeparators(held)), held);
}

TEST(FolderTree, FolderWithoutSubfoldersGivesTheRootAlone) {
  ScratchDir dir;
  const fs::path root = dir.Sub("empty");
  AppUnderTest app(dir.path());
  app.Start();
  app.ScanFolder(root);
  // The root counts as a node, so a folder without subfolders gives 1, not 0.
  EXPECT_EQ(nodeCount(app.Tree()), 1);
  EXPECT_TRUE(app.window->treeReady());
  EXPECT_EQ(app.Status(), "");
  EXPECT_EQ(app.window->nodePath(0).toStdString(), HeldFolder(root));
}

TEST(FolderTree, CancelledDialogChangesNothing) {
  ScratchDir dir;
  AppUnderTest app(dir.path());
  app.Start();
  // The empty choice stands for a cancelled dialog and must be queued before the click that opens
  // it.
  app.prompts.Choices.push_back(std::nullopt);
  QTest::mouseClick(app.Control<QLineEdit>("Edit1"), Qt::LeftButton);  // the field opens it too
  EXPECT_EQ(app.prompts.Take(), (std::vector<std::string>{"folder: 検索フォルダの指定"}));
  // With no search folder chosen yet, the dialog starts at the folder the application was started
  // over.
  EXPECT_EQ(app.prompts.FolderStarts.back().toStdString(), HeldFolder(dir.path()));
  EXPECT_FALSE(app.window->treeReady());
  EXPECT_EQ(app.Status(), "");
}

TEST(FolderTree, FolderGoneAfterItWasChosenKeepsThePreviousTree) {
  ScratchDir dir;
  const fs::path first = dir.Sub("first");
  fs::create_directories(first / "sub");
  AppUnderTest app(dir.path());
  app.Start();
  app.ScanFolder(first);
  app.ClickNode(0);
  ASSERT_EQ(nodeCount(app.Tree()), 2);
  // Drops the prompts of the first scan, so the check below sees only those of the second.
  app.prompts.Take();

  const fs::path gone = dir.Sub("gone");
  // The folder is removed before the scan but is still what the dialog returns, as when a drive is
  // taken out after the choice.
  fs::remove(gone);
  app.ScanFolder(gone);
  EXPECT_EQ(
      app.prompts.Take(),
      (std::vector<std::string>{"folder: 検索フォルダの指定", "beep",
                                "情報: 検索フォルダのディスクドライブの準備が出来ていません。"}));
  EXPECT_EQ(app.Status(), "検索フォルダを指定して下さい。");
  // The failed choice must leave the earlier tree usable: still ready, with its two nodes (the
  // root and "sub") and its old paths.
  EXPECT_TRUE(app.window->treeReady());
  EXPECT_EQ(nodeCount(app.Tree()), 2);
  EXPECT_EQ(app.window->nodePath(0).toStdString(), HeldFolder(first));
}

TEST(FolderTree, EscapeStopsTheScanAndKeepsThePartialTree) {
  ScratchDir dir;
  const fs::path root = dir.Sub("big");
  // A whole scan gives 12 nodes: the root, a to e, and the six folders below a, b and c. Fewer
  // than 12 therefore proves that the scan stopped early.
  for (const char* sub : {"a/1/x", "a/2", "b/1", "b/2", "c/1", "d", "e"}) {
    fs::create_directories(root / sub);
  }
  AppUnderTest app(dir.path());
  app.Start();
  // Waiting in the queue, the key reaches the window at the scan's first look.
  QCoreApplication::postEvent(app.window.get(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  app.ScanFolder(root);
  EXPECT_TRUE(app.window->scanCancelled());
  EXPECT_TRUE(app.window->treeReady());
  EXPECT_TRUE(app.Tree()->isEnabled());
  EXPECT_EQ(app.Status(), "フォルダ検索を中断しました。");
  const int nodes = nodeCount(app.Tree());
  EXPECT_GE(nodes, 1);
  EXPECT_LT(nodes, 12);

  // The partial tree can be used, and the next scan runs whole.
  app.ClickNode(0);
  EXPECT_FALSE(app.window->listShown());  // no files in it
  app.ScanFolder(root);
  EXPECT_FALSE(app.window->scanCancelled());
  // Exactly 12 again: the new scan replaces the partial tree instead of adding to it, and the
  // cancelled state does not carry over.
  EXPECT_EQ(nodeCount(app.Tree()), 12);
  EXPECT_EQ(app.Status(), "");
}

// The window handles events while it scans; commands given meanwhile must
// not start a second scan over the first.
TEST(FolderTree, ChoosingAgainDuringAScanIsIgnored) {
  ScratchDir dir;
  const fs::path root = dir.Sub("busy");
  for (const char* sub : {"a/1", "b", "c"}) fs::create_directories(root / sub);
  AppUnderTest app(dir.path());
  app.Start();
  // The timer fires once events are handled, which the scan itself does, so the menu command
  // arrives while the scan is running.
  QTimer::singleShot(0, [&app] { app.Menu("MnuFileSFolder")->trigger(); });
  app.ScanFolder(root);
  // A second scan would have asked for a folder again, leaving two entries here.
  EXPECT_EQ(app.prompts.Take(), (std::vector<std::string>{"folder: 検索フォルダの指定"}));
  EXPECT_EQ(nodeCount(app.Tree()), 5);
  EXPECT_FALSE(app.window->scanCancelled());
}

TEST(FolderTree, ClosingTheWindowStopsTheScan) {
  ScratchDir dir;
  const fs::path root = dir.Sub("closing");
  // Seven nodes when scanned whole: the root, three folders and one subfolder in each.
  for (const char* sub : {"a/1", "b/2", "c/3"}) fs::create_directories(root / sub);
  AppUnderTest app(dir.path());
  app.Start();
  QTimer::singleShot(0, [&app] { app.window->close(); });
  app.ScanFolder(root);
  EXPECT_TRUE(app.window->scanCancelled());
  EXPECT_LT(nodeCount(app.Tree()), 7);
  // Closing in the middle of a scan must still leave the state file behind.
  EXPECT_TRUE(fs::exists(dir / "sarumo.ini"));
}

TEST(FolderTree, LinksBackUpTheTreeAreLeftOut) {
  ScratchDir dir;
  const fs::path root = dir.Sub("loop");
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  std::error_code ec;
  // The error code keeps a system that refuses links from throwing, so the test can be skipped.
  // The second link needs none, as the first has shown that links work.
  fs::create_directory_symlink(root, root / "a" / "up", ec);  // to the root: endless
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  fs::create_directory_symlink(root / "a", root / "b" / "to_a");  // elsewhere: kept
  AppUnderTest app(dir.path());
  app.Start();
  app.ScanFolder(root);
  // "b/to_a/" stays because "a" is not above it, yet it has no child: the "up" inside it leads to
  // the root, which is above it.
  EXPECT_EQ(TreePaths(app, root), (std::vector<std::string>{"", "a/", "b/", "b/to_a/"}));
}

TEST(FolderTree, ClickBeforeAnyScanIsRefused) {
  ScratchDir dir;
  AppUnderTest app(dir.path());
  app.Start();
  // The tree has no items yet, so the click lands on empty space and must still be answered.
  QTest::mouseClick(app.Tree()->viewport(), Qt::LeftButton);
  EXPECT_EQ(app.prompts.Take(),
            (std::vector<std::string>{"beep", "エラー: 検索フォルダを指定して下さい。"}));
  EXPECT_EQ(app.Status(), "検索フォルダを指定して下さい。");
}

TEST(FolderTree, ClickOnANodeListsItsFolder) {
  ScratchDir dir;
  const fs::path root = dir.Sub("tree");
  fs::create_directories(root / "plans" / "old");
  WriteFileBytes(root / "plans" / "old" / "x.jww", "x");
  AppUnderTest app(dir.path());
  app.Start();
  app.ScanFolder(root);
  // Index 2 is "old": the root is 0 and "plans" is 1, counted depth first.
  QTreeWidgetItem* old = nodeAt(app.Tree(), 2);
  ASSERT_NE(old, nullptr);
  // An item under a collapsed parent has no visible rectangle, so without this the click below
  // would miss it.
  app.Tree()->expandAll();
  app.Tree()->setCurrentItem(old);
  QTest::mouseClick(app.Tree()->viewport(), Qt::LeftButton, {},
                    app.Tree()->visualItemRect(old).center());
  EXPECT_EQ(app.window->nodePath(2).toStdString(), HeldFolder(root / "plans" / "old"));
  EXPECT_TRUE(app.window->listShown());
  EXPECT_EQ(app.ColumnTexts(0), (std::vector<std::string>{"x.jww"}));
}

}  // namespace
}  // namespace sarumo::test
