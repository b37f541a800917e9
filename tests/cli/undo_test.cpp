// sarumo-cli undo end to end: a batch and its undo give back every
// destination byte for byte; what changed after the batch stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "util/file_io.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::Drawing;
using test::FolderContents;
using test::Outcome;
using test::Pt;
using Files = std::map<std::string, std::string>;

class UndoCli : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = dir_.Sub("src");
    out_ = dir_.Sub("out");
    records_ = dir_ / "records";
    a_ = test::FixtureJww(Drawing({Pt(1, 1, 1), Pt(2, 2, 1)}));
    b_ = test::FixtureJws(Drawing({Pt(1, 1, 1)}, 420));
    c_ = test::FixtureJww(Drawing({Pt(3, 3, 1)}));
    test::WriteFileBytes(src_ / "a.jww", a_);
    test::WriteFileBytes(src_ / "b.jws", b_);
    test::WriteFileBytes(src_ / "c.jww", c_);
    // What the destination held before: a drawing of the same name, a
    // backup an earlier batch left, and a.jww's part file twin's backup name.
    test::WriteFileBytes(out_ / "a.jww", "the user's earlier a.jww");
    test::WriteFileBytes(out_ / "a.BAK", "an older backup");
    test::WriteFileBytes(out_ / "notes.txt", "the user's notes");
    before_ = FolderContents(out_);
  }
  Outcome Run(std::vector<std::string> args) { return Cli(args, records_); }
  Outcome Convert(const std::vector<std::string>& sources) {
    // One file after the other: the record's order, which undo takes back
    // newest first, is then the batch's.
    std::vector<std::string> args = {"convert", "--jobs", "1", "--dest", PathText(out_)};
    args.insert(args.end(), sources.begin(), sources.end());
    return Run(args);
  }
  std::string S(const char* name) const { return PathText(src_ / name); }

  test::ScratchDir dir_;
  fs::path src_, out_, records_;
  std::string a_, b_, c_;
  Files before_;
};

// Convert, then undo: the destination is as it was, byte for byte; the
// backups are back as the drawings they were, the new drawings gone. The
// dry run says the same and changes nothing. Undoing again changes nothing.
TEST_F(UndoCli, ABatchAndItsUndoGiveBackEveryByte) {
  test::WriteFileBytes(src_ / "a.jws", b_);  // a.jws's backup, if any, would be a.BK1
  test::WriteFileBytes(out_ / "a.jws", "the user's earlier a.jws");
  before_ = FolderContents(out_);
  Outcome r = Convert({S("a.jww"), S("a.jws"), S("b.jws")});
  ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
  Files converted = FolderContents(out_);
  EXPECT_EQ(converted["a.BAK"], "the user's earlier a.jww");
  EXPECT_EQ(converted["a.BK1"], "the user's earlier a.jws");

  Outcome plan = Run({"undo", "--dry-run"});
  EXPECT_EQ(plan.Status, 0) << plan.Err;
  EXPECT_NE(plan.Out.find("would remove: " + PathText(out_ / "b.jws")), std::string::npos)
      << plan.Out;
  EXPECT_NE(plan.Out.find("would restore: " + PathText(out_ / "a.jws")), std::string::npos);
  EXPECT_NE(plan.Out.find("2 restored, 1 removed, 0 left, 0 failed; 3 files; nothing was changed"),
            std::string::npos)
      << plan.Out;
  EXPECT_EQ(FolderContents(out_), converted);

  r = Run({"undo"});
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  // The newest file first.
  EXPECT_EQ(r.Out.find("removed: " + PathText(out_ / "b.jws")), 0u) << r.Out;
  Files want = before_;
  want.erase("a.BAK");  // the older backup was replaced by the batch, as at every save
  EXPECT_EQ(FolderContents(out_), want);

  r = Run({"undo"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("this batch was undone already; nothing was changed"), std::string::npos)
      << r.Err;
  EXPECT_EQ(FolderContents(out_), want);
}

// A drawing edited after the batch, and a backup removed since, are left as
// they are and named; the rest is undone. The report and JSON say so.
TEST_F(UndoCli, WhatChangedSinceTheBatchIsLeftAndNamed) {
  ASSERT_EQ(Convert({S("a.jww"), S("b.jws"), S("c.jww")}).Status, 0);
  test::WriteFileBytes(out_ / "c.jww", "edited in the CAD program after the batch");
  fs::remove(out_ / "a.BAK");
  const std::string report = PathText(dir_ / "戻した結果.csv");
  Outcome r = Run({"undo", "--report", report});
  EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("left: " + PathText(out_ / "c.jww") + ": changed since the batch"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("left: " + PathText(out_ / "a.jww") + ": its backup " +
                       PathText(out_ / "a.BAK") + " is gone"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("0 restored, 1 removed, 2 left, 0 failed; 3 files"), std::string::npos);
  Files after = FolderContents(out_);
  EXPECT_EQ(after.count("b.jws"), 0u);
  EXPECT_EQ(after["c.jww"], "edited in the CAD program after the batch");
  EXPECT_NE(after["a.jww"], "the user's earlier a.jww");  // converted, its backup gone
  const std::string csv = test::ReadFileBytes(dir_ / "戻した結果.csv");
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF保存先,バックアップ,結果,理由,詳細\r\n", 0), 0u) << csv;
  EXPECT_NE(csv.find("変更されていたため残しました"), std::string::npos) << csv;

  // Every file was handled (what changed is left by design): the batch is
  // undone, and a second undo changes nothing and says why, as JSON too.
  r = Run({"undo", "--json"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out.rfind("{\"refused\":{\"kind\":\"already-undone\",\"reason\":\"this batch was "
                        "undone already; nothing was changed\"},\"files\":[]}",
                        0),
            0u)
      << r.Out;
  EXPECT_EQ(FolderContents(out_), after);
}

// A batch given relative paths is undone from any folder: its record holds
// them absolute.
TEST_F(UndoCli, RelativePathsAreRecordedAbsolute) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_.path());
  const Outcome r = Run({"convert", "--dest", "out", PathText(fs::path("src") / "c.jww")});
  fs::current_path(previous);
  ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
  EXPECT_TRUE(fs::exists(out_ / "c.jww"));
  EXPECT_EQ(Run({"undo"}).Status, 0);
  EXPECT_EQ(FolderContents(out_), before_);
}

// The list, a batch by its number, and records that cannot be taken.
TEST_F(UndoCli, ListChooseAndRefuse) {
  ASSERT_EQ(Convert({S("a.jww")}).Status, 0);
  const Files first = FolderContents(out_);
  ASSERT_EQ(Convert({S("b.jws")}).Status, 0);
  Outcome list = Run({"undo", "--list"});
  EXPECT_EQ(list.Status, 0) << list.Err;
  EXPECT_EQ(list.Out.rfind("1\t", 0), 0u) << list.Out;
  EXPECT_NE(list.Out.find("\t" + PathText(out_) +
                          "\t1 file\ttemporary to real, SXF dimensions, "
                          "blocks\n2\t"),
            std::string::npos)
      << list.Out;

  // The second batch made b.jws; undoing it leaves the first batch's work.
  ASSERT_EQ(Run({"undo", "1"}).Status, 0);
  EXPECT_EQ(FolderContents(out_), first);
  list = Run({"undo", "--list"});
  EXPECT_NE(list.Out.find("\t(undone)\n2\t"), std::string::npos) << list.Out;
  EXPECT_EQ(Run({"undo", "3"}).Status, 2);

  // A damaged newest record is refused, not passed over for an older one.
  std::vector<fs::path> records;
  for (const auto& e : fs::directory_iterator(records_)) records.push_back(e.path());
  std::sort(records.begin(), records.end());
  test::WriteFileBytes(records.back(), test::ReadFileBytes(records.back()) + "{\"broken\n");
  Outcome refused = Run({"undo"});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Err.find("refused: the record is damaged"), std::string::npos) << refused.Err;
  std::string newer = test::ReadFileBytes(records.front());
  newer.replace(newer.find("\"sarumo_batch_record\":1"), 23, "\"sarumo_batch_record\":9");
  test::WriteFileBytes(records.front(), newer);
  refused = Run({"undo", PathText(records.front())});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Err.find("written by a newer version of this program"), std::string::npos);
  EXPECT_EQ(FolderContents(out_), first);
  EXPECT_EQ(Run({"undo", "--list", "1"}).Status, 2);
}

}  // namespace
}  // namespace sarumo
