// Folders and drawings given from outside: on the command line, as main()
// hands them to the window once it is shown, and dropped on the window from
// a file manager.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

#include "app/filelist.h"
#include "app_fixture.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

FixtureDrawing TemporaryPoint() {
  FixtureDrawing d;
  d.Version = 600;
  d.Points = {Pt(1, 2, 1)};
  return d;
}

class OpenPathsTest : public ::testing::Test {
 protected:
  // search/ (the search folder of the last run) holds jobs/ with drawings and
  // an empty folder; other/ lies outside it.
  void SetUp() override {
    search_ = dir_.Sub("search");
    jobs_ = dir_.Sub("search/jobs");
    other_ = dir_.Sub("other");
    out_ = dir_.Sub("out");
    dir_.Sub("search/empty");
    for (const char* name : {"a.jww", "d.jww", "e.jww", ".hidden.jww"}) {
      WriteFileBytes(jobs_ / name, FixtureJww(TemporaryPoint()));
    }
    WriteFileBytes(jobs_ / "c.jws", FixtureJws(TemporaryPoint()));
    WriteFileBytes(jobs_ / "b.txt", "text");
    WriteFileBytes(other_ / "x.jww", FixtureJww(TemporaryPoint()));
    WriteFileBytes(other_ / "notes.txt", "text");
    WriteFileBytes(dir_ / "sarumo.ini", "[Set]\r\nFLD1=" + ShownFolder(search_) + "\r\n");
    app_ = std::make_unique<AppUnderTest>(dir_.path());
    app_->Start();
  }

  // As main() does with its arguments once the window is shown; they come
  // with the system's separators.
  void Open(const std::vector<fs::path>& paths) {
    QStringList list;
    for (const fs::path& path : paths) list << Native(path);
    app_->window->openPaths(list);
  }

  // Drags `urls` over `target` (a control of the window) and drops them, as a
  // file manager does: through the window's native window, which finds the
  // widget that takes drops. True when the window took the drop; the
  // window's events are handled afterwards.
  bool Drop(QWidget* target, const QList<QUrl>& urls, QMimeData* data = nullptr) {
    QMimeData own;
    if (data == nullptr) {
      own.setUrls(urls);
      data = &own;
    }
    QWindow* window = app_->window->windowHandle();
    const QPoint at = target->mapTo(app_->window.get(), target->rect().center());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) {
      QDragLeaveEvent leave;
      QCoreApplication::sendEvent(window, &leave);
      return false;
    }
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
  }
  static QList<QUrl> Urls(const std::vector<fs::path>& paths) {
    QList<QUrl> urls;
    for (const fs::path& path : paths) urls << QUrl::fromLocalFile(Q(path));
    return urls;
  }

  // The names of the selected rows, top to bottom.
  Log SelectedNames() const {
    Log names;
    for (int row = 0; row < app_->Grid()->rowCount(); ++row) {
      QTableWidgetItem* item = app_->Grid()->item(row, 0);
      if (item != nullptr && item->isSelected()) names.push_back(item->text().toStdString());
    }
    return names;
  }
  std::string CurrentNode() const {
    return nodeFolderText(app_->Tree()->currentItem()).toStdString();
  }
  // What the window shows: search folder, tree, list and selection, filter.
  Log View() const {
    Log shown = {app_->window->searchFolder().toStdString(),
                 app_->Control<QLineEdit>("Edit1")->text().toStdString(),
                 std::to_string(nodeCount(app_->Tree())), CurrentNode(),
                 std::to_string(app_->Control<QComboBox>("ComboBox1")->currentIndex())};
    for (const std::string& name : app_->ColumnTexts(0)) shown.push_back("row " + name);
    for (const std::string& name : SelectedNames()) shown.push_back("selected " + name);
    return shown;
  }
  std::string Listed(const fs::path& folder, int files) const {
    return std::to_string(files) + " Files  パス名「" + ShownFolder(folder) + "」";
  }

  ScratchDir dir_;
  fs::path search_, jobs_, other_, out_;
  std::unique_ptr<AppUnderTest> app_;
};

TEST_F(OpenPathsTest, DrawingsGivenAtStartAreSelectedInTheirFolderBelowTheSearchFolder) {
  Open({jobs_ / "e.jww", jobs_ / "a.jww", jobs_ / "c.jws"});

  EXPECT_EQ(app_->prompts.Take(), Log{});
  EXPECT_TRUE(app_->window->treeReady());
  EXPECT_EQ(app_->window->searchFolder().toStdString(), HeldFolder(search_));
  EXPECT_EQ(app_->Control<QLineEdit>("Edit1")->text().toStdString(), ShownFolder(search_));
  EXPECT_EQ(nodeCount(app_->Tree()), 3);  // search/, empty/, jobs/
  EXPECT_EQ(CurrentNode(), HeldFolder(jobs_));
  EXPECT_EQ(app_->ColumnTexts(0), (Log{"a.jww", "b.txt", "c.jws", "d.jww", "e.jww"}));
  EXPECT_EQ(SelectedNames(), (Log{"a.jww", "c.jws", "e.jww"}));
  EXPECT_EQ(app_->Grid()->currentRow(), 0);
  EXPECT_EQ(app_->Status(), Listed(jobs_, 5));
  EXPECT_EQ(FolderContents(out_).size(), 0u) << "nothing is converted by itself";

  // Ready for 変換: it converts those three, and not the rows between them.
  app_->prompts.Choices.push_back(Q(out_));
  app_->Control<QPushButton>("Button3")->click();
  app_->prompts.Answers = {true};
  app_->Control<QPushButton>("Button4")->click();
  app_->WaitForBatch();
  EXPECT_EQ(app_->Status(),
            "変換作業を完了しました。変換 3件、バックアップ 0件、失敗・スキップ 0件");
  Log written;
  for (const auto& [name, bytes] : FolderContents(out_)) written.push_back(name);
  EXPECT_EQ(written, (Log{"a.jww", "c.jws", "e.jww"}));
}

// A drawing deep below the search folder, in folders made after its tree was
// scanned (it is scanned anew), opened in a narrow tree: its folder is named
// whole, and the tree scrolls sideways to it.
TEST_F(OpenPathsTest, ADeepFolderIsNamedWholeInTheTree) {
  const fs::path deep =
      dir_.Sub("search/jobs/2026/東京都千代田区丸の内一丁目計画/設計図面/意匠図/平面図/一階");
  WriteFileBytes(deep / "a.jww", FixtureJww(TemporaryPoint()));
  app_->Control<QSplitter>("Splitter1")->setSizes({160, 600});
  Open({deep / "a.jww"});

  QTreeWidget* tree = app_->Tree();
  QTreeWidgetItem* node = tree->currentItem();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(CurrentNode(), HeldFolder(deep));
  const auto nameInView = [&] {
    const QRect shown = tree->visualItemRect(node);
    const int name = tree->fontMetrics().horizontalAdvance(node->text(0));
    EXPECT_GE(shown.width(), name) << "the name is cut short";
    EXPECT_GE(shown.left(), 0) << "scrolled to it";
    EXPECT_LE(shown.left() + name, tree->viewport()->width()) << "scrolled to it";
  };
  EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
  nameInView();
}

// "jobs/link/../x.jww" with link leading to other/sub is other/x.jww to the
// system, not jobs/x.jww, which the same text cleaned would name.
TEST_F(OpenPathsTest, AGivenPathIsTakenThroughItsLinksAsTheSystemOpensIt) {
  fs::create_directories(other_ / "sub");
  std::error_code ec;
  fs::create_directory_symlink(other_ / "sub", jobs_ / "link", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  WriteFileBytes(jobs_ / "x.jww", FixtureJww(TemporaryPoint()));

  Open({jobs_ / "link" / ".." / "x.jww"});
  EXPECT_EQ(app_->prompts.Take(), Log{});
  EXPECT_EQ(app_->window->searchFolder().toStdString(), HeldFolder(other_));
  EXPECT_EQ(CurrentNode(), HeldFolder(other_));
  EXPECT_EQ(SelectedNames(), Log{"x.jww"});
}

TEST_F(OpenPathsTest, AFolderOutsideTheSearchFolderBecomesTheSearchFolder) {
  Open({other_});
  EXPECT_EQ(app_->prompts.Take(), Log{});
  EXPECT_EQ(app_->window->searchFolder().toStdString(), HeldFolder(other_));
  EXPECT_EQ(app_->Control<QLineEdit>("Edit1")->text().toStdString(), ShownFolder(other_));
  EXPECT_EQ(nodeCount(app_->Tree()), 1);
  EXPECT_EQ(CurrentNode(), HeldFolder(other_));
  EXPECT_EQ(app_->ColumnTexts(0), (Log{"notes.txt", "x.jww"}));
  EXPECT_EQ(app_->Status(), Listed(other_, 2));
}

TEST_F(OpenPathsTest, TheScannedTreeIsUsedAndScannedAgainOnlyForAFolderItLacks) {
  app_->ScanFolder(search_);
  app_->prompts.Take();
  fs::create_directory(search_ / "later");
  const fs::path hidden = dir_.Sub("search/.private");
  WriteFileBytes(hidden / "p.jww", FixtureJww(TemporaryPoint()));

  // In the tree: selected there, the tree as it was.
  Open({jobs_ / "d.jww"});
  EXPECT_EQ(nodeCount(app_->Tree()), 3);
  EXPECT_EQ(CurrentNode(), HeldFolder(jobs_));
  EXPECT_EQ(SelectedNames(), Log{"d.jww"});

  // Made after the scan: the search folder is scanned again.
  Open({search_ / "later"});
  EXPECT_EQ(nodeCount(app_->Tree()), 4);
  EXPECT_EQ(CurrentNode(), HeldFolder(search_ / "later"));
  EXPECT_EQ(app_->window->searchFolder().toStdString(), HeldFolder(search_));

  // Never in the tree (hidden folders are left out): it becomes the search folder.
  Open({hidden / "p.jww"});
  EXPECT_EQ(app_->window->searchFolder().toStdString(), HeldFolder(hidden));
  EXPECT_EQ(CurrentNode(), HeldFolder(hidden));
  EXPECT_EQ(SelectedNames(), Log{"p.jww"});
  EXPECT_EQ(app_->prompts.Take(), Log{});
}

TEST_F(OpenPathsTest, DrawingsDroppedAnywhereOnTheWindowAreOpened) {
  struct Case {
    const char* control;
    std::vector<fs::path> dropped;
    fs::path folder;
    Log selected;
  };
  const Case cases[] = {
      {"StringGrid1", {jobs_ / "d.jww", jobs_ / "a.jww"}, jobs_, {"a.jww", "d.jww"}},
      {"TreeView1", {other_ / "x.jww"}, other_, {"x.jww"}},
      {"Edit1", {jobs_}, jobs_, {}},  // a folder: listed as a click on it lists it, nothing chosen
      {"Edit2", {jobs_ / "c.jws"}, jobs_, {"c.jws"}},
      {"Button4", {jobs_ / "e.jww"}, jobs_, {"e.jww"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_TRUE(Drop(app_->Control<QWidget>(c.control), Urls(c.dropped)));
    EXPECT_EQ(app_->prompts.Take(), Log{});
    EXPECT_EQ(CurrentNode(), HeldFolder(c.folder));
    EXPECT_EQ(SelectedNames(), c.selected);
  }
  // The preview pane and the status bar take them too.
  EXPECT_TRUE(Drop(app_->window->findChild<QSplitter*>("PreviewSplitter")->widget(1),
                   Urls({jobs_ / "a.jww"})));
  EXPECT_EQ(SelectedNames(), Log{"a.jww"});
  EXPECT_TRUE(Drop(app_->Control<QWidget>("StatusPanel"), Urls({jobs_ / "d.jww"})));
  EXPECT_EQ(SelectedNames(), Log{"d.jww"});
}

TEST_F(OpenPathsTest, DropsWithoutLocalFilesAreNotTaken) {
  Open({jobs_ / "a.jww"});
  const Log before = View();
  QWidget* grid = app_->Grid()->viewport();
  EXPECT_FALSE(Drop(grid, {QUrl(QStringLiteral("https://example.com/a.jww"))}));
  EXPECT_FALSE(Drop(grid, {QUrl::fromLocalFile(Q(jobs_ / "d.jww")),
                           QUrl(QStringLiteral("https://example.com/a.jww"))}));
  QMimeData text;
  text.setText(Q(jobs_ / "d.jww"));
  EXPECT_FALSE(Drop(grid, {}, &text));
  EXPECT_EQ(View(), before);
  EXPECT_EQ(app_->prompts.Take(), Log{});
}

TEST_F(OpenPathsTest, AMissingPathOrAFileThatIsNoDrawingIsNamedAndChangesNothing) {
  // Before anything is shown.
  Open({jobs_ / "gone.jww"});
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"beep", "エラー: 次のファイル・フォルダが見つかりません。\n　" +
                             Shown(jobs_ / "gone.jww")}));
  EXPECT_EQ(app_->Status(), "「" + Shown(jobs_ / "gone.jww") + "」が見つかりません。");
  EXPECT_FALSE(app_->window->treeReady());
  EXPECT_EQ(nodeCount(app_->Tree()), 0);
  EXPECT_EQ(app_->Control<QLineEdit>("Edit1")->text().toStdString(), "");

  // With a folder shown and drawings selected.
  Open({jobs_ / "c.jws", jobs_ / "d.jww"});
  app_->prompts.Take();
  const Log before = View();
  fs::remove(jobs_ / "e.jww");
  Open({jobs_ / "e.jww", dir_ / "gone"});
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"beep", "エラー: 次のファイル・フォルダが見つかりません。\n　" +
                             Shown(jobs_ / "e.jww") + "\n　" + Shown(dir_ / "gone")}));
  EXPECT_EQ(app_->Status(), "「" + Shown(jobs_ / "e.jww") + "」が見つかりません。（ほか 1件）");
  EXPECT_EQ(View(), before);  // e.jww still listed: the list is not read again

  EXPECT_TRUE(Drop(app_->Grid()->viewport(), Urls({other_ / "notes.txt"})));
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"beep", "エラー: 次のファイルは図面（*.jww、*.jws）ではないため開きません。\n　" +
                             Shown(other_ / "notes.txt")}));
  EXPECT_EQ(app_->Status(), "「" + Shown(other_ / "notes.txt") + "」は図面ではありません。");
  EXPECT_EQ(View(), before);
}

TEST_F(OpenPathsTest, OneFolderIsShownAndEverythingLeftOutIsNamed) {
  EXPECT_TRUE(Drop(app_->Grid()->viewport(),
                   Urls({dir_ / "gone.jww", jobs_ / "a.jww", other_ / "x.jww", jobs_ / "b.txt",
                         jobs_ / ".hidden.jww", other_, jobs_ / "c.jws"})));
  EXPECT_EQ(CurrentNode(), HeldFolder(jobs_));
  EXPECT_EQ(SelectedNames(), (Log{"a.jww", "c.jws"}));
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"beep", "エラー: 次のファイル・フォルダが見つかりません。\n　" +
                             Shown(dir_ / "gone.jww") +
                             "\n\n次のファイルは図面（*.jww、*.jws）ではないため開きません。\n　" +
                             Shown(jobs_ / "b.txt") +
                             "\n\n一度に開けるのは一つのフォルダの図面です。"
                             "別のフォルダの次のものは開きませんでした。\n　" +
                             Shown(other_ / "x.jww") + "\n　" + Shown(other_) +
                             "\n\n次の図面はファイル一覧に表示されないため選択していません。\n　" +
                             Shown(jobs_ / ".hidden.jww")}));
  // The listing's own status stays.
  EXPECT_EQ(app_->Status(), Listed(jobs_, 5));

  // Only drawings of other folders left out: information, no beep.
  Open({jobs_ / "d.jww", other_ / "x.jww"});
  EXPECT_EQ(SelectedNames(), Log{"d.jww"});
  EXPECT_EQ(app_->prompts.Take(), (Log{"情報: 一度に開けるのは一つのフォルダの図面です。"
                                       "別のフォルダの次のものは開きませんでした。\n　" +
                                       Shown(other_ / "x.jww")}));

  // No given drawing listed: the list as a click on the folder shows it,
  // with nothing chosen.
  Open({jobs_ / ".hidden.jww"});
  EXPECT_EQ(SelectedNames(), Log{});
  EXPECT_EQ(app_->Grid()->currentRow(), 0);
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"情報: 次の図面はファイル一覧に表示されないため選択していません。\n　" +
                 Shown(jobs_ / ".hidden.jww")}));
}

TEST_F(OpenPathsTest, AFilterThatWouldHideAGivenDrawingShowsAllDrawings) {
  app_->Menu("MnuFileType2")->trigger();  // *.JWW
  Open({jobs_ / "c.jws"});
  EXPECT_EQ(app_->Control<QComboBox>("ComboBox1")->currentIndex(), 1);  // *.JW?
  EXPECT_EQ(app_->ColumnTexts(0), (Log{"a.jww", "c.jws", "d.jww", "e.jww"}));
  EXPECT_EQ(SelectedNames(), Log{"c.jws"});

  // One that shows it is kept.
  app_->Menu("MnuFileType3")->trigger();  // *.JWS
  Open({jobs_ / "c.jws"});
  EXPECT_EQ(app_->Control<QComboBox>("ComboBox1")->currentIndex(), 3);
  EXPECT_EQ(app_->ColumnTexts(0), Log{"c.jws"});
}

}  // namespace
}  // namespace sarumo::test
