// sarumo-cli end to end: the built program run on fixture drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "util/encoding.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::Drawing;
using test::FilesBelow;
using test::FixtureDrawing;
using test::Join;
using test::Marker;
using test::Outcome;
using test::Pt;
using test::RunProgram;
using test::SortedLines;

// The version line is compared whole, so a new version number must be changed here too. Of a help
// text only the first words are compared, so the rest can be reworded freely; stderr has to stay
// empty, which keeps help that was asked for apart from the usage errors below.
TEST(Cli, VersionAndHelp) {
  Outcome version = Cli({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, "sarumo-cli 1.02\n");

  struct Case {
    std::vector<std::string> Args;
    const char* Starts;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: sarumo-cli COMMAND"},
      {{"-h"}, "Usage: sarumo-cli COMMAND"},
      {{"convert", "--help"}, "Usage: sarumo-cli convert"},
      {{"list", "-h"}, "Usage: sarumo-cli list"},
      {{"info", "--help"}, "Usage: sarumo-cli info"},
      {{"render", "-h"}, "Usage: sarumo-cli render"},
  };
  for (const Case& c : cases) {
    // back() needs at least one argument, which every case here has; UsageErrors below has a case
    // with none and joins the words instead.
    SCOPED_TRACE(c.Args.back());
    Outcome r = Cli(c.Args);
    EXPECT_EQ(r.Status, 0);
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the text, without searching the rest of it.
    EXPECT_EQ(r.Out.rfind(c.Starts, 0), 0u) << r.Out;
    EXPECT_EQ(r.Err, "");
  }
}

// Usage errors exit with 2, say what is wrong on stderr and touch nothing.
TEST(Cli, UsageErrors) {
  // One set of folders serves all the cases, because none of them may write anything.
  test::ScratchDir dir;
  const std::string src = PathText(dir.Sub("src"));
  const std::string out = PathText(dir.Sub("out"));
  const std::string a = Join(src, "a.jww");
  // A drawing that converts, so that a case which names it fails for its bad option and not for
  // want of a source.
  test::WriteFileBytes(PathFromText(a), test::FixtureJww(Drawing({Pt(1, 1, 1)})));

  struct Case {
    std::vector<std::string> Args;
    const char* Says;
  };
  // Says is a part of the message: long where the wording matters, just the option's name where
  // the same message was already checked. The two --scale values lie just outside the range:
  // 100000001 is above 1e8 and 0.000000009 is 9e-9, below 1e-8. SettingsFileThenOptions shows that
  // both ends themselves are accepted. For "-1" the message has to name the option before it, so
  // the value may not be reported as an unknown option.
  const std::vector<Case> cases = {
      {{}, "Usage:"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"convert", "--bogus", "--dest", out, a}, "unknown option '--bogus'"},
      {{"convert", "-x", "--dest", out, a}, "unknown option '-x'"},
      {{"convert", "--dest", out}, "no file or folder to convert"},
      {{"convert", a}, "no destination folder"},
      {{"convert", a, "--dest"}, "option '--dest' needs a value"},
      {{"convert", "--recursive=yes", "--dest", out, a}, "option '--recursive' takes no value"},
      {{"convert", "--scale", "0", "--dest", out, a}, "--scale takes a number from 1e-8 to 1e8"},
      {{"convert", "--scale", "100000001", "--dest", out, a}, "--scale"},
      {{"convert", "--scale", "0.000000009", "--dest", out, a}, "--scale"},
      {{"convert", "--scale=abc", "--dest", out, a}, "--scale"},
      {{"convert", "--scale", "-1", "--dest", out, a}, "--scale"},
      {{"convert", "--shape", "7", "--dest", out, a}, "--shape takes a number from 0 to 6"},
      {{"convert", "--shape", "-1", "--dest", out, a}, "--shape"},
      {{"convert", "--shape", "2x", "--dest", out, a}, "--shape"},
      {{"convert", "--to", "sideways", "--dest", out, a}, "--to takes 'real' or 'temporary'"},
      {{"convert", "--jobs", "0", "--dest", out, a}, "--jobs takes a number"},
      // The report is checked before the batch: never a drawing, nor a file
      // of the batch; and a plan is not reported.
      {{"convert", "--report", Join(out, "r.JWW"), "--dest", out, a}, "refused --report"},
      {{"convert", "--report", Join(out, "r.jwk"), "--dest", out, a},
       "it is named like a drawing (*.jw?)"},
      {{"convert", "--report", Join(src, "list.csv"), "--dest", out, a, Join(src, "list.csv")},
       "it is a drawing being read or written, or the backup of one"},
      {{"convert", "--report", Join(out, "a.jww"), "--dest", out, a}, "refused --report"},
      {{"convert", "--report", Join(out, "r.csv"), "--dry-run", "--dest", out, a},
       "--report takes the results of a run, not --dry-run"},
      {{"convert", "--json", "--dry-run", "--dest", out, a},
       "--json takes the results of a run, not --dry-run"},
      {{"convert", "--settings", Join(src, "none.set"), "--dest", out, a},
       "cannot read the settings file"},
      {{"list"}, "list takes exactly one folder"},
      {{"list", src, out}, "list takes exactly one folder"},
      {{"list", "--type", "pdf", src}, "--type takes all, jw?, jww or jws"},
      {{"info"}, "info takes exactly one file"},
      // render takes the settings options of convert, with the same errors.
      {{"render", a, "-o", Join(out, "a.svg"), "--to", "sideways"},
       "--to takes 'real' or 'temporary'"},
      {{"render", a, "-o", Join(out, "a.svg"), "--shape=7"}, "--shape takes a number from 0 to 6"},
      {{"render", a, "-o", Join(out, "a.svg"), "--scale", "0"}, "--scale takes a number from 1e-8"},
      {{"render", a, "-o", Join(out, "a.svg"), "--settings", Join(src, "none.set")},
       "cannot read the settings file"},
      {{"render", a, "-o", Join(out, "a.svg"), "--jobs", "2"}, "unknown option '--jobs'"},
      {{"render", a, "-o"}, "option '-o' needs a value"},
      {{"render", a, a, "-o", Join(out, "a.svg")}, "render takes exactly one drawing"},
  };
  for (const Case& c : cases) {
    // The whole command line names the case in a failure, as the first case has no argument to
    // show and many others differ in one word only.
    std::string joined;
    for (const std::string& arg : c.Args) joined += arg + " ";
    SCOPED_TRACE(joined);
    Outcome r = Cli(c.Args);
    EXPECT_EQ(r.Status, 2);
    // Nothing on stdout, so a script that reads the results never takes an error message for one.
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
  }
  // Looked at once after all the cases: a backup, a report or a converted drawing left by any of
  // them would show here.
  EXPECT_TRUE(fs::is_empty(out));
}

// Every drawing converted: exit 0, one line each in the order given, a
// summary, and the converted bytes; nothing on stderr when it is no terminal.
TEST(Cli, ConvertsAndReportsEachFile) {
  // The same expectations with one job and with two: the order of the lines may not depend on
  // which drawing is finished first.
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    test::ScratchDir dir;
    const fs::path src = dir.Sub("src");
    const fs::path out = dir.Sub("out");
    // The third number of Pt is 1 for a temporary point and 0 for a real one. The sources have 1
    // and the expected results 0, which is the whole conversion with default settings.
    test::WriteFileBytes(src / "b.jww", test::FixtureJww(Drawing({Pt(1, 1, 1)})));
    test::WriteFileBytes(src / "a.jws", test::FixtureJws(Drawing({Pt(2, 2, 1)}, 420)));
    // This file stands where the first result goes, so the run has to move it to b.BAK before it
    // writes; a.jws meets no such file and its line names no backup.
    test::WriteFileBytes(out / "b.jww", "previous");

    Outcome r = Cli({"convert", "--jobs", jobs, "--dest", PathText(out), PathText(src / "b.jww"),
                     PathText(src / "a.jws")});

    EXPECT_EQ(r.Status, 0) << r.Err;
    // b.jww comes before a.jws because it was given first: files named on the command line are not
    // sorted by name.
    EXPECT_EQ(r.Out, "converted: " + PathText(src / "b.jww") + " -> " + PathText(out / "b.jww") +
                         " (previous file kept as " + PathText(out / "b.BAK") + ")\n" +
                         "converted: " + PathText(src / "a.jws") + " -> " +
                         PathText(out / "a.jws") + "\n2 converted, 0 skipped, 2 files\n");
    EXPECT_EQ(r.Err, "");
    // The expected file is built by the same fixture with nothing but the point's flag changed, so
    // one altered byte anywhere else in the drawing fails the test. The JWS below has to keep its
    // version 420 in the same way.
    EXPECT_EQ(test::ReadFileBytes(out / "b.jww"), test::FixtureJww(Drawing({Pt(1, 1, 0)})));
    EXPECT_EQ(test::ReadFileBytes(out / "a.jws"), test::FixtureJws(Drawing({Pt(2, 2, 0)}, 420)));
    EXPECT_EQ(test::ReadFileBytes(out / "b.BAK"), "previous");
  }
}

// Exit 1 when a drawing is skipped. Other kinds of file found in a folder
// are reported but do not count; one named on the command line does.
TEST(Cli, SkippedFilesAndTheExitStatus) {
  // Two folders that differ in one thing: src has a broken drawing beside the notes, good has
  // none. That separates the skip that fails a run from the one that does not.
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path good = dir.Sub("good");
  test::WriteFileBytes(src / "a.jww", test::FixtureJww(Drawing({Pt(1, 1, 1)})));
  test::WriteFileBytes(src / "b.jww", "JwwDatX.not really");
  test::WriteFileBytes(src / "c.txt", "notes");
  test::WriteFileBytes(good / "a.jww", test::FixtureJww(Drawing({Pt(1, 1, 1)})));
  test::WriteFileBytes(good / "c.txt", "notes");

  // Lines holds the output in sorted order, so the summary comes first, as digits sort before
  // letters. The order of the files themselves is checked in
  // AFoldersFilesAreConvertedInTheOrderOfNames.
  struct Case {
    const char* Name;
    std::vector<std::string> Paths;
    int Status;
    std::vector<std::string> Lines;  // sorted
  };
  const std::string s = PathText(src);
  const std::string g = PathText(good);
  // FolderWithNotes and NamedNotes print the same three lines and differ only in the status: c.txt
  // found in a folder gives 0, the same file named by the user gives 1.
  const std::vector<Case> cases = {
      {"FolderWithBadDrawing",
       {s},
       1,
       {"1 converted, 2 skipped, 3 files",
        "converted: " + Join(s, "a.jww") + " -> " + Join("OUT", "a.jww"),
        "skipped: " + Join(s, "b.jww") + ": wrong signature",
        "skipped: " + Join(s, "c.txt") + ": not a drawing"}},
      {"FolderWithNotes",
       {g},
       0,
       {"1 converted, 1 skipped, 2 files",
        "converted: " + Join(g, "a.jww") + " -> " + Join("OUT", "a.jww"),
        "skipped: " + Join(g, "c.txt") + ": not a drawing"}},
      {"NamedNotes",
       {Join(g, "a.jww"), Join(g, "c.txt")},
       1,
       {"1 converted, 1 skipped, 2 files",
        "converted: " + Join(g, "a.jww") + " -> " + Join("OUT", "a.jww"),
        "skipped: " + Join(g, "c.txt") + ": not a drawing"}},
      {"MissingFile",
       {Join(g, "none.jww")},
       1,
       {"0 converted, 1 skipped, 1 file",
        "skipped: " + Join(g, "none.jww") + ": failed to load (cannot open the file)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new destination for each case. With a shared one, the second a.jww would find the first
    // and its line would gain the words about a kept previous file.
    test::ScratchDir outDir;
    std::vector<std::string> args = {"convert", "--dest", PathText(outDir.path())};
    args.insert(args.end(), c.Paths.begin(), c.Paths.end());
    Outcome r = Cli(args);
    EXPECT_EQ(r.Status, c.Status);
    std::string text = r.Out;
    // The scratch folder's path differs from run to run, so it is replaced by OUT before
    // comparing. Each search starts again from the beginning; the loop ends because OUT does not
    // contain the path.
    for (std::size_t at; (at = text.find(PathText(outDir.path()))) != std::string::npos;) {
      text.replace(at, PathText(outDir.path()).size(), "OUT");
    }
    EXPECT_EQ(SortedLines(text), c.Lines);
  }
}

// Refused batches exit with 2 before anything is written.
TEST(Cli, RefusedBatches) {
  test::ScratchDir dir;
  const fs::path x = dir.Sub("x");
  // x and y both hold an a.jww, so converting both into one folder would write the same path
  // twice.
  const fs::path y = dir.Sub("y");
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(x / "a.jww", test::FixtureJww(Drawing({Pt(1, 1, 1)})));
  test::WriteFileBytes(y / "a.jww", test::FixtureJww(Drawing({Pt(2, 2, 1)})));
  test::WriteFileBytes(x / "b.jww", test::FixtureJww(Drawing({Pt(3, 3, 1)})));

  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    const char* Says;
  };
  // The trailing slash in the second case has to be seen through when folders are compared. In
  // SameDestination the first operand, b.jww, clashes with nothing, yet it may not be converted
  // either: the whole batch is checked before its first file is written.
  const std::vector<Case> cases = {
      {"DestinationMissing",
       {"--dest", PathText(dir / "nowhere"), PathText(x / "a.jww")},
       "the destination folder does not exist"},
      {"DestinationIsTheSourceFolder",
       {"--dest", PathText(x) + "/", PathText(x / "b.jww")},
       "the destination folder is the folder of a source file"},
      {"DestinationIsAFoldersOperand", {"--dest", PathText(x), PathText(x)}, "folder of a source"},
      {"SameDestination",
       {"--dest", PathText(out), PathText(x / "b.jww"), PathText(x / "a.jww"),
        PathText(y / "a.jww")},
       "two source files would be written to the same destination path"},
      {"SameDestinationFromFolders",
       {"--dest", PathText(out), PathText(x), PathText(y)},
       "same destination path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    Outcome r = Cli(args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    // Looked at inside the loop, because a file left by one case could change what the next one
    // meets.
    EXPECT_TRUE(fs::is_empty(out));
    // x is the destination in two of the cases, so a backup or a result written there by mistake
    // would show up as a third name.
    EXPECT_EQ(FilesBelow(x), (std::vector<std::string>{"a.jww", "b.jww"}));
  }
}

// --recursive takes sub-folders too and mirrors them under the destination;
// hidden files and folders are left out.
TEST(Cli, RecursiveMirrorsSubfolders) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  // One drawing serves for all the JWW files; this test looks at which files are written and
  // where, not at their bytes.
  std::string drawing = test::FixtureJww(Drawing({Pt(1, 1, 1)}));
  test::WriteFileBytes(src / "a.jww", drawing);
  test::WriteFileBytes(dir.Sub("src/sub") / "b.jww", drawing);
  test::WriteFileBytes(dir.Sub("src/sub/deep") / "c.jws", test::FixtureJws(Drawing({})));
  // Two ways to be hidden: a plain name inside a folder that starts with a dot, and, below, a file
  // whose own name does. Neither may appear in the expected lists, with or without --recursive.
  test::WriteFileBytes(dir.Sub("src/.hidden") / "d.jww", drawing);
  test::WriteFileBytes(src / ".e.jww", drawing);
  dir.Sub("src/empty");

  struct Case {
    bool Recursive;
    std::vector<std::string> Files;
  };
  const Case cases[] = {
      {true, {"a.jww", "sub/b.jww", "sub/deep/c.jws"}},
      {false, {"a.jww"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Recursive);
    test::ScratchDir out;
    std::vector<std::string> args = {"convert", "--dest", PathText(out.path()), PathText(src)};
    // begin() + 1 puts the option right after the command word, which has to stay first.
    if (c.Recursive) args.insert(args.begin() + 1, "--recursive");
    Outcome r = Cli(args);
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    // FilesBelow joins folders by "/" on every system and sorts the names, so the same expected
    // list holds on Windows.
    EXPECT_EQ(FilesBelow(out.path()), c.Files);
    // FilesBelow lists files alone and would miss an empty folder, so the rule that folders
    // without drawings are not mirrored needs its own check.
    EXPECT_FALSE(fs::exists(out / "empty"));
  }
}

// The settings start from the defaults, then the settings file, then the
// options, wherever --settings stands.
TEST(Cli, SettingsFileThenOptions) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  // A temporary point and a real marker. The forward direction may change just the first, the
  // reverse direction just the second, so each case shows in one file what was converted and what
  // was left alone.
  test::WriteFileBytes(src / "a.jww",
                       test::FixtureJww(Drawing({Pt(1, 1, 1), Marker(2, 2, 0, -2, 0, 1)})));
  // CH1 turns markers on, COD picks the shape, BAI the scale, and CH4 lets the reverse direction
  // take markers. Each value differs from the default, so a line that was not read changes the
  // result of a case below.
  test::WriteFileBytes(dir / "markers.set", "[JW]\r\nCH1=1\r\nCOD=3\r\nBAI=2\r\nCH4=1\r\n");
  const std::string set = PathText(dir / "markers.set");

  struct Case {
    const char* Name;
    std::vector<std::string> Options;
    std::vector<TEntTen> Want;
  };
  // The fourth number of a marker is the shape's number plus one, negated: COD=3 gives -4, --shape
  // 5 gives -6, and the default shape 0 gives -1, as in LargestScale. The last number is the
  // scale: 2 from BAI, or what --scale says. A marker turned back into a temporary point has its
  // flag set to 1 and its other three numbers set to 0.
  const std::vector<Case> cases = {
      {"Defaults", {}, {Pt(1, 1, 0), Marker(2, 2, 0, -2, 0, 1)}},
      {"File", {"--settings", set}, {Marker(1, 1, 0, -4, 0, 2), Marker(2, 2, 0, -2, 0, 1)}},
      {"OptionBeforeFileStillWins",
       {"--no-markers", "--settings", set},
       {Pt(1, 1, 0), Marker(2, 2, 0, -2, 0, 1)}},
      {"ShapeAndScale",
       {"--settings", set, "--shape", "5", "--scale", "1e-8"},
       {Marker(1, 1, 0, -6, 0, 1e-8), Marker(2, 2, 0, -2, 0, 1)}},
      {"LargestScale",
       {"--markers", "--scale=100000000"},
       {Marker(1, 1, 0, -1, 0, 1e8), Marker(2, 2, 0, -2, 0, 1)}},
      // The file's CH4 lets the reverse direction take the marker.
      {"ReverseFromFile",
       {"--settings", set, "--to", "temporary"},
       {Pt(1, 1, 1), Marker(2, 2, 1, 0, 0, 0)}},
      {"ReverseWithoutMarkers", {"--to", "temporary"}, {Pt(1, 1, 1), Marker(2, 2, 0, -2, 0, 1)}},
      {"ReverseWithMarkersOption",
       {"--to=temporary", "--reverse-markers"},
       {Pt(1, 1, 1), Marker(2, 2, 1, 0, 0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::ScratchDir out;
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.insert(args.end(), {"--dest", PathText(out.path()), PathText(src / "a.jww")});
    Outcome r = Cli(args);
    // ASSERT and not EXPECT: after a failed run there may be no a.jww to read, and a comparison of
    // bytes would only hide the message on stderr.
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(test::ReadFileBytes(out / "a.jww"), test::FixtureJww(Drawing(c.Want)));
  }
}

// `when` counts seconds from 1970 in UTC. The file clock may count from another moment, which
// differs between standard libraries, so from_sys converts it instead of the number being used as
// it is.
void SetModified(const fs::path& path, std::int64_t when) {
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(
                                std::chrono::sys_seconds(std::chrono::seconds(when))));
}

// Each expected line is put together from the real sizes and attributes of the files, and the
// whole output is compared, so an extra line, a missing tab or another order fails.
TEST(Cli, ListPrintsTheSevenColumns) {
  test::ScratchDir dir;
  FixtureDrawing memoDrawing = Drawing({});
  // The line break in the memo may not reach the output, where it would split the line in two: the
  // expected column has both parts joined with nothing between them.
  memoDrawing.Memo = ArchiveString(Utf8ToSjis("図面メモ\r\n二行目"));
  FixtureDrawing wide = Drawing({}, 700);
  // The memo of this version 700 drawing is stored as a wide string and not in Shift-JIS, so the
  // two ways of reading a memo are both covered.
  wide.Memo = test::WideString(u"ワイド");
  const std::string a = test::FixtureJww(memoDrawing);
  const std::string b = test::FixtureJws(Drawing({}, 351));
  const std::string c = test::FixtureJww(wide);
  test::WriteFileBytes(dir / "a.jww", a);
  test::WriteFileBytes(dir / "b.jws", b);
  test::WriteFileBytes(dir / "c.JWW", c);
  test::WriteFileBytes(dir / "d.txt", "12345");
  // A hidden file and a folder named like a drawing: neither may be listed, although both would
  // pass a check of the extension.
  test::WriteFileBytes(dir / ".hidden.jww", a);
  dir.Sub("folder.jww");
  for (const char* name : {"a.jww", "b.jws", "c.JWW", "d.txt"}) {
    // Set after all the files are written, since writing a file again would renew its time. The
    // expected text is in UTC, the zone in which Cli runs the program.
    SetModified(dir / name, 1714979290);  // 2024-05-06 07:08:10 UTC
  }
  const std::string date = "\t2024/05/06 07:08:10\t";
  // The last column: the archive attribute that a new file has on Windows
  // (never elsewhere), and no read-only one.
  auto attributes = [&dir](const char* name) {
    os::FileInfo info;
    EXPECT_TRUE(os::RegularFileInfo(dir / name, info));
    EXPECT_FALSE(info.ReadOnly);
    return std::string(info.Archive ? "A " : "");
  };
  // `date` brings the tabs on both of its sides, so the memo stands directly before it. For b.jws,
  // whose memo is empty, "351", a tab and then `date` make two tabs in a row.
  const std::string aLine = "a.jww\t" + std::to_string(a.size()) + "\t.JWW\t600\t図面メモ二行目" +
                            date + attributes("a.jww");
  const std::string bLine =
      "b.jws\t" + std::to_string(b.size()) + "\t.JWS\t351\t" + date + attributes("b.jws");
  const std::string cLine =
      "c.JWW\t" + std::to_string(c.size()) + "\t.JWW\t700\tワイド" + date + attributes("c.JWW");
  // A file that is no drawing has neither version nor memo: the two columns stay there empty, so
  // the date is the sixth column in every line.
  const std::string dLine = "d.txt\t5\t.TXT\t\t" + date + attributes("d.txt");

  struct Case {
    std::vector<std::string> Options;
    std::vector<std::string> Lines;
  };
  // The types go by the extension without regard to case: c.JWW counts as jww, and jw? leaves out
  // nothing but the text file.
  const std::vector<Case> cases = {
      {{}, {aLine, bLine, cLine, dLine}},
      {{"--type", "all"}, {aLine, bLine, cLine, dLine}},
      {{"--type", "jw?"}, {aLine, bLine, cLine}},
      {{"--type=jww"}, {aLine, cLine}},
      {{"--type", "jws"}, {bLine}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Options.empty() ? "default" : k.Options.back());
    std::vector<std::string> args = {"list"};
    args.insert(args.end(), k.Options.begin(), k.Options.end());
    args.push_back(PathText(dir.path()));
    Outcome r = Cli(args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::string want;
    for (const std::string& line : k.Lines) want += line + "\n";
    EXPECT_EQ(r.Out, want);  // in name order
  }

  Outcome missing = Cli({"list", PathText(dir / "none")});
  // A folder that cannot be read gives 1, a failure while running; 2 is kept for a command line
  // that is wrong in itself.
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("cannot read the folder"), std::string::npos);
}

// The window's order of names (tests/app/filelist_test.cpp), not the bytes'.
TEST(Cli, ListSortsNamesAsTheWindowDoes) {
  test::ScratchDir dir;
  // Sorted by their UTF-8 bytes these names would come as B, b, 平面図, Ａマンション, 𠮷. Here the
  // full-width Ａ sorts as a letter before b, and b comes before B, so a plain comparison of
  // strings cannot pass.
  std::vector<std::string> ordered = {"Ａマンション.jww", "b.jww", "B.jww", "平面図.jww", "𠮷.jww"};
  // Where the folder ignores case, "b.jww" and "B.jww" are one file.
  if (os::FolderIgnoresCase(dir.path())) ordered.erase(ordered.begin() + 2);
  // The contents do not matter: list shows every file with its name, even one that does not hold
  // the drawing its extension promises.
  for (const std::string& name : ordered)
    test::WriteFileBytes(dir.path() / PathFromText(name), "x");
  Outcome r = Cli({"list", PathText(dir.path())});
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::vector<std::string> names;
  std::istringstream lines(r.Out);
  for (std::string line; std::getline(lines, line);) {
    names.push_back(line.substr(0, line.find('\t')));
  }
  EXPECT_EQ(names, ordered);
}

// The point columns count as info does: the entity list, the block
// definitions and, from version 420 on, the SXF points of dimensions; real
// points include the markers. Files that are no drawing, or cannot be
// read, have empty columns and null in JSON.
TEST(Cli, ListPointsAddsTheCountsOfInfo) {
  test::ScratchDir dir;
  // The counts of a.jww add up from three places. Temporary: 1 here, 2 in the dimension and 2 in
  // the block definition make 5. Real: 2 here and 2 in the dimension make 4. Markers: one here and
  // one in the dimension make 2.
  FixtureDrawing d = Drawing({Pt(1, 1, 1), Pt(2, 2, 0), Marker(3, 3, 0, -2, 0, 1)}, 700);
  d.Dimensions = {test::Dim(0, {Pt(0, 0, 1), Pt(1, 0, 1), Marker(2, 0, 0, 3, 0, 1), Pt(3, 0, 0)})};
  test::FixtureBlockDef def;
  // The second point has a marker's number, -1, but is temporary. It counts as a temporary point
  // and not as a marker, since markers are a part of the real points.
  def.Points = {Pt(5, 5, 1), Marker(6, 6, 1, -1, 0, 1)};
  d.BlockDefs = {def};
  test::WriteFileBytes(dir / "a.jww", test::FixtureJww(d));
  FixtureDrawing part = Drawing({Pt(1, 1, 1), Pt(2, 2, 0)}, 351);
  part.Dimensions = {test::Dim(0, {})};  // no SXF points before version 420
  test::WriteFileBytes(dir / "b.jws", test::FixtureJws(part));
  test::WriteFileBytes(dir / "c.jww", "not a drawing");
  test::WriteFileBytes(dir / "d.txt", "12345");

  Outcome text = Cli({"list", "--points", PathText(dir.path())});
  EXPECT_EQ(text.Status, 0) << text.Err;
  std::vector<std::string> counts;
  std::istringstream lines(text.Out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    // getline gives no last field when the line ends in a tab: "a" and a tab yield one cell, not
    // two. The empty cell is added by hand, so that a row with empty counts has ten fields like
    // the others.
    if (line.back() == '\t') fields.emplace_back();
    // ASSERT keeps the indexes up to 9 below within the vector when a line has too few columns.
    ASSERT_EQ(fields.size(), 10u) << line;
    // Fields 0 to 6 are the seven columns of a plain list; 7, 8 and 9 are the temporary points,
    // the real points and the markers. The text has no total, the JSON below does.
    counts.push_back(fields[0] + ":" + fields[7] + "," + fields[8] + "," + fields[9]);
  }
  // a.jww: 3 + 4 SXF + 2 in the definition, whose temporary point of the
  // marker pen style is no marker; b.jws: 2, its SXF points not counted.
  EXPECT_EQ(counts,
            (std::vector<std::string>{"a.jww:5,4,2", "b.jws:1,1,0", "c.jww:,,", "d.txt:,,"}));

  // With jw? the text file is left out, so the null looked for below belongs to c.jww, which is
  // named like a drawing and cannot be read as one.
  Outcome json = Cli({"list", "--points", "--json", "--type", "jw?", PathText(dir.path())});
  EXPECT_EQ(json.Status, 0) << json.Err;
  EXPECT_NE(json.Out.find("\"name\":\"a.jww\""), std::string::npos);
  EXPECT_NE(json.Out.find("\"points\":{\"total\":9,\"temporary\":5,\"real\":4,\"markers\":2}}"),
            std::string::npos)
      << json.Out;
  EXPECT_NE(json.Out.find("\"points\":{\"total\":2,\"temporary\":1,\"real\":1,\"markers\":0}"),
            std::string::npos)
      << json.Out;
  EXPECT_NE(json.Out.find("\"points\":null}"), std::string::npos) << json.Out;
  // Without --points, no counts.
  Outcome plain = Cli({"list", "--json", PathText(dir.path())});
  // Without the option the key is missing altogether and not null, so a reader can tell "not
  // counted" from "could not be counted".
  EXPECT_EQ(plain.Out.find("\"points\""), std::string::npos) << plain.Out;
}

// The whole output is compared, so a new or reworded line has to be entered here. Points are
// counted in four separate places, and the fixture gives each place other numbers or kinds, so
// that counts printed on the wrong line are noticed.
TEST(Cli, InfoDescribesTheDrawing) {
  test::ScratchDir dir;
  FixtureDrawing d = Drawing({Pt(1, 1, 1), Pt(2, 2, 0), Marker(3, 3, 0, -2, 0, 1)}, 700);
  d.Memo = ArchiveString(Utf8ToSjis("メモ"));
  d.Lines = {test::Line(0, 0, 1, 1)};
  // The text names the bound image below, yet it counts as an ordinary text among the entities.
  d.Texts = {test::Text(0, 0, "^@BM%temp%pic.bmp,1,1")};
  d.Dimensions = {test::Dim(0, {Pt(0, 0, 1), Pt(1, 0, 1), Marker(2, 0, 0, 3, 0, 1), Pt(3, 0, 0)})};
  test::FixtureBlockDef def;
  def.Name = ArchiveString(Utf8ToSjis("柱"));
  def.Points = {Pt(5, 5, 1)};
  def.Dimensions = {test::Dim(0, {Pt(0, 0, 1), Pt(1, 0, 1), Pt(2, 0, 1), Pt(3, 0, 1)})};
  d.BlockDefs = {def};
  d.Images = {{"pic.bmp", "12345678"}};
  test::WriteFileBytes(dir / "d.jww", test::FixtureJww(d));
  FixtureDrawing part = Drawing({Pt(1, 1, 1)}, 351);
  // The dimension counts as an entity, but below version 420 it has no SXF points. The output then
  // says so in one line instead of printing zeros, and leaves out the line on dimensions in block
  // definitions.
  part.Dimensions = {test::Dim(0, {})};
  test::WriteFileBytes(dir / "p.jws", test::FixtureJws(part));
  test::WriteFileBytes(dir / "n.jww", "not a drawing");

  Outcome jww = Cli({"info", PathText(dir / "d.jww")});
  EXPECT_EQ(jww.Status, 0) << jww.Err;
  // The 6 entities are one line, three points, one text and one dimension; what the block
  // definition holds is not among them. Its own line says 2 entities, the point and the dimension,
  // and 1 points, as its four SXF points are counted apart.
  EXPECT_EQ(jww.Out, "file: " + PathText(dir / "d.jww") +
                         "\n"
                         "format: JWW\n"
                         "version: 700\n"
                         "memo: メモ\n"
                         "entities: 6 (lines 1, arcs 0, points 3, texts 1, dimensions 1, solids 0, "
                         "blocks 0)\n"
                         "points: 3 (temporary 1, real 2, markers 1)\n"
                         "points in block definitions: 1 (temporary 1, real 0, markers 0)\n"
                         "SXF points of dimensions: 4 (temporary 2, real 2, markers 1)\n"
                         "SXF points of dimensions in block definitions: 4 (temporary 4, real 0, "
                         "markers 0)\n"
                         "block definitions: 1\n"
                         "  柱: 2 entities, 1 points\n"
                         "bound images: 1\n"
                         "  pic.bmp: 8 bytes\n");

  Outcome jws = Cli({"info", PathText(dir / "p.jws")});
  EXPECT_EQ(jws.Status, 0) << jws.Err;
  EXPECT_EQ(jws.Out, "file: " + PathText(dir / "p.jws") +
                         "\n"
                         "format: JWS\n"
                         "version: 351\n"
                         "memo: \n"
                         "entities: 2 (lines 0, arcs 0, points 1, texts 0, dimensions 1, solids 0, "
                         "blocks 0)\n"
                         "points: 1 (temporary 1, real 0, markers 0)\n"
                         "points in block definitions: 0 (temporary 0, real 0, markers 0)\n"
                         "SXF points of dimensions: none before version 420\n"
                         "block definitions: 0\n"
                         "bound images: 0\n");

  struct Failing {
    std::string Path;
    const char* Says;
  };
  // The first file has a drawing's extension but not its contents, the second does not exist. Each
  // has its own message, and both exit with 1, because the command line itself was right.
  const Failing failing[] = {{PathText(dir / "n.jww"), "not a JWW or JWS drawing"},
                             {PathText(dir / "none.jww"), "no such file"}};
  for (const Failing& f : failing) {
    Outcome r = Cli({"info", f.Path});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(f.Says), std::string::npos) << r.Err;
  }
}

// --dry-run names the destination, the backup and the point changes the
// real run then makes, writes nothing, and exits as the run would.
TEST(Cli, DryRunSaysWhatTheRunWouldDo) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(
      src / "a.jww",
      test::FixtureJww(Drawing({Pt(1, 1, 1), Pt(2, 2, 0), Marker(3, 3, 0, -2, 0, 1)})));
  // a.jww and a.jws share the name before the extension, so both their backups would be called
  // a.BAK. The second has to take a.BK1.
  test::WriteFileBytes(src / "a.jws", test::FixtureJws(Drawing({Pt(1, 1, 1)}, 420)));
  test::WriteFileBytes(dir.Sub("src/sub") / "b.jww", "JwwDatX.not really");
  test::WriteFileBytes(src / "c.txt", "notes");
  test::WriteFileBytes(out / "a.jww", "previous jww");
  test::WriteFileBytes(out / "a.jws", "previous jws");
  const std::string s = PathText(src);
  const std::string o = PathText(out);

  // --dry-run stands between the two operands on purpose: options are accepted anywhere after the
  // command.
  Outcome plan =
      Cli({"convert", "--markers", "--dest", o, Join(s, "a.jww"), "--dry-run", Join(s, "a.jws")});
  EXPECT_EQ(plan.Status, 0) << plan.Err;
  // When the plan is made, a.BAK does not exist yet. It still has to give a.BK1 to the second
  // file, so it must keep in mind the names it has promised to earlier ones.
  EXPECT_EQ(plan.Out,
            "would convert: " + Join(s, "a.jww") + " -> " + Join(o, "a.jww") +
                " (previous file would be kept as " + Join(o, "a.BAK") +
                ") (points: 1 temporary to real, 1 of them as markers, 0 real to temporary)\n"
                "would convert: " +
                Join(s, "a.jws") + " -> " + Join(o, "a.jws") + " (previous file would be kept as " +
                Join(o, "a.BK1") +
                ") (points: 1 temporary to real, 1 of them as markers, 0 real to "
                "temporary)\n"
                "2 would be converted, 0 skipped, 2 files; nothing was written\n");
  EXPECT_EQ(plan.Err, "");
  // No a.BAK and no a.BK1: the previous files were neither moved nor replaced.
  EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"a.jws", "a.jww"}));
  EXPECT_EQ(test::ReadFileBytes(out / "a.jww"), "previous jww");

  // The same batch for real. The two backup names found below have to be those the plan gave,
  // which is what makes the plan worth reading.
  Outcome run = Cli({"convert", "--markers", "--dest", o, Join(s, "a.jww"), Join(s, "a.jws")});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("(previous file kept as " + Join(o, "a.BAK") + ")"), std::string::npos);
  EXPECT_NE(run.Out.find("(previous file kept as " + Join(o, "a.BK1") + ")"), std::string::npos);

  // Back to temporary through a folder: the bad drawing fails the run, the
  // notes do not, and no mirrored folder is made.
  test::ScratchDir empty;
  Outcome folder = Cli({"convert", "--dry-run", "--recursive", "--to", "temporary",
                        "--reverse-markers", "--dest", PathText(empty.path()), s});
  EXPECT_EQ(folder.Status, 1);
  const std::string e = PathText(empty.path());
  // Both sides are sorted, as this check is about the lines and not their order. The point of
  // a.jws is temporary already, so 0 change; in a.jww the plain real point and the marker do,
  // which makes 2.
  EXPECT_EQ(SortedLines(folder.Out),
            SortedLines("would convert: " + Join(s, "a.jws") + " -> " + Join(e, "a.jws") +
                        " (points: 0 temporary to real, 0 of them as markers, 0 real to "
                        "temporary)\n"
                        "would convert: " +
                        Join(s, "a.jww") + " -> " + Join(e, "a.jww") +
                        " (points: 0 temporary to real, 0 of them as markers, 2 real to "
                        "temporary)\n"
                        "would skip: " +
                        Join(s, "c.txt") +
                        ": not a drawing\n"
                        "would skip: " +
                        Join(Join(s, "sub"), "b.jww") +
                        ": wrong signature\n"
                        "2 would be converted, 2 skipped, 4 files; nothing was written\n"));
  EXPECT_TRUE(fs::is_empty(empty.path()));

  // A plain file where a mirrored folder goes: the plan fails the drawing
  // as the run does, with the same exit status.
  test::ScratchDir blocked;
  // The mirrored folder would be blocked/sub, where this plain file stands, so the folder cannot
  // be made.
  test::WriteFileBytes(blocked / "sub", "a file, not a folder");
  test::WriteFileBytes(dir.Sub("tree/sub") / "d.jww", test::FixtureJww(Drawing({Pt(1, 1, 1)})));
  const std::string b = PathText(blocked.path());
  const std::string t = PathText(dir / "tree");
  // The plan goes first, while the destination is as the run will find it. The run then fails on
  // its one drawing, so neither leaves anything behind for the other.
  for (bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun);
    std::vector<std::string> args = {"convert", "--recursive", "--dest", b, t};
    if (dryRun) args.push_back("--dry-run");
    Outcome subfolder = Cli(args);
    EXPECT_EQ(subfolder.Status, 1);
    // The text looked for starts after the first word of the line, which differs between plan and
    // run; from the path on, both have to say the same.
    EXPECT_NE(subfolder.Out.find(Join(Join(t, "sub"), "d.jww") +
                                 ": failed to save (cannot create folder " + Join(b, "sub") +
                                 ": a file is in the way)"),
              std::string::npos)
        << subfolder.Out;
  }
  EXPECT_EQ(test::ReadFileBytes(blocked / "sub"), "a file, not a folder");

  // A plan is refused for the same reasons as a run and with the same status 2, so a script can
  // test a batch this way first.
  Outcome refused = Cli({"convert", "--dry-run", "--dest", s, Join(s, "a.jww")});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_EQ(refused.Out, "");
  EXPECT_NE(refused.Err.find("refused: the destination folder is the folder of a source file"),
            std::string::npos);
}

// A path as a JSON string's contents: a Windows separator escaped.
std::string JsonPath(std::string path) {
  // After an insertion `at` moves on by 2, past the new backslash and the old one; by less, the
  // loop would find the same one again and never end. For a\b it finds 1, makes a\\b and goes on
  // at 3. Backslashes are all it escapes, so the path may hold no quotes or control characters.
  for (std::size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2) {
    path.insert(at, 1, '\\');
  }
  return path;
}

// --report writes the CSV after a batch that partly failed, with the exit
// status of the batch; --json prints the results instead of the lines. A
// report that cannot be written fails the run, after the batch.
TEST(Cli, ReportAndJsonOfABatch) {
  test::ScratchDir dir;
  const std::string s = PathText(dir.Sub("src"));
  const std::string o = PathText(dir.Sub("out"));
  test::WriteFileBytes(PathFromText(Join(s, "a.jww")),
                       test::FixtureJww(Drawing({Pt(1, 1, 1), Pt(2, 2, 1)})));
  // The comma in this name makes the report put quotes around both of its paths; the names without
  // one stay unquoted.
  test::WriteFileBytes(PathFromText(Join(s, "b, c.jws")),
                       test::FixtureJws(Drawing({Pt(1, 1, 0)}, 420)));
  // The first 40 bytes of a good drawing: the signature is right but the header is cut off. It
  // therefore fails as cut short and not as a wrong signature.
  test::WriteFileBytes(PathFromText(Join(s, "d.jww")),
                       test::FixtureJww(Drawing({Pt(1, 1, 1)})).substr(0, 40));
  test::WriteFileBytes(PathFromText(Join(o, "a.jww")), "previous");
  const std::string report = PathText(dir / "結果.csv");
  // The report has to replace this file and not add to it: the comparison below is with the whole
  // file.
  test::WriteFileBytes(dir / "結果.csv", "an older report");

  Outcome r = Cli({"convert", "--report", report, "--dest", o, Join(s, "a.jww"),
                   Join(s, "b, c.jws"), Join(s, "d.jww")});
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_NE(r.Out.find("2 converted, 1 skipped, 3 files\n"), std::string::npos) << r.Out;
  const std::string csv = test::ReadFileBytes(dir / "結果.csv");
  // The file starts with the UTF-8 byte order mark and its lines end in CR LF. After the backup
  // come three counts before and three after: for a.jww 2,0,0 and then 0,2,0, two temporary points
  // made real. The drawing that could not be read keeps its empty fields, so each row has the same
  // 14 columns.
  const std::string rows =
      "\xEF\xBB\xBF"
      "元のファイル,保存先,結果,理由,詳細,バックアップ,変換前の仮点,変換前の実点,"
      "変換前の点マーカー,変換後の仮点,変換後の実点,変換後の点マーカー,警告,警告の詳細\r\n" +
      Join(s, "a.jww") + "," + Join(o, "a.jww") + ",変換済み,,," + Join(o, "a.BAK") +
      ",2,0,0,0,2,0,,\r\n\"" + Join(s, "b, c.jws") + "\",\"" + Join(o, "b, c.jws") +
      "\",変換済み,,,,0,1,0,0,1,0,,\r\n" + Join(s, "d.jww") + "," + Join(o, "d.jww") +
      ",読込失敗,ファイルが途中で切れているか、壊れています,"
      "ファイルは 40 バイトで終わっています（38 バイト目、ヘッダーを読むところ）,,,,,,,,,\r\n";
  EXPECT_EQ(csv, rows);

  // Again, as JSON: the first results are now backups.
  r = Cli({"convert", "--json", "--dest", o, Join(s, "a.jww"), Join(s, "d.jww")});
  EXPECT_EQ(r.Status, 1) << r.Err;
  // The comparison stops inside the detail, after "unexpected end of data", so what follows there
  // may change. Unlike the report, the JSON gives the detail in English, while the reason is in
  // Japanese in both.
  EXPECT_EQ(r.Out.rfind("{\"files\":[{\"source\":\"" + JsonPath(Join(s, "a.jww")) +
                            "\",\"destination\":\"" + JsonPath(Join(o, "a.jww")) +
                            "\",\"outcome\":\"converted\",\"kind\":\"none\",\"reason\":\"\","
                            "\"detail\":\"\",\"backup\":\"" +
                            JsonPath(Join(o, "a.BAK")) +
                            "\",\"warnings\":[],\"warning_reason\":\"\",\"warning\":\"\","
                            "\"points_before\":{\"total\":2,\"temporary\":2,\"real\":0,"
                            "\"markers\":0},\"points_after\":{\"total\":2,\"temporary\":0,"
                            "\"real\":2,\"markers\":0}},{\"source\":\"" +
                            JsonPath(Join(s, "d.jww")) + "\",\"destination\":\"" +
                            JsonPath(Join(o, "d.jww")) +
                            "\",\"outcome\":\"load-failed\",\"kind\":\"cut-short\","
                            "\"reason\":\"ファイルが途中で切れているか、壊れています\","
                            "\"detail\":\"unexpected end of data",
                        0),
            0u)
      << r.Out;
  // The end of the same document. A drawing that was never loaded has null for its counts, which a
  // reader can tell from a drawing without points; the summary's one backup is that of a.jww.
  EXPECT_NE(r.Out.find("\"backup\":null,\"warnings\":[],\"warning_reason\":\"\",\"warning\":\"\","
                       "\"points_before\":null,\"points_after\":null}],"
                       "\"summary\":{\"files\":2,\"converted\":1,\"skipped\":1,\"cancelled\":0,"
                       "\"backups\":1,\"leftovers_removed\":0}}\n"),
            std::string::npos)
      << r.Out;

  // A refused batch is one JSON document too, saying why.
  r = Cli({"convert", "--json", "--dest", s, Join(s, "a.jww")});
  // A refused batch converts nothing, so `files` is there but empty, and a reader can go through
  // it without asking first whether the batch ran.
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out.rfind("{\"refused\":{\"kind\":\"destination-is-source\","
                        "\"reason\":\"the destination folder is the folder of a source file\","
                        "\"path\":",
                        0),
            0u)
      << r.Out;
  EXPECT_NE(r.Out.find("},\"files\":[]}\n"), std::string::npos) << r.Out;

  // A report that cannot be written: the batch is done, the run fails.
  const std::string nowhere = Join(Join(PathText(dir.path()), "none"), "r.csv");
  r = Cli({"convert", "--report", nowhere, "--dest", o, Join(s, "b, c.jws")});
  EXPECT_EQ(r.Status, 1);
  // The summary shows that the drawing was converted although the report failed: the status 1
  // speaks of the report alone here.
  EXPECT_NE(r.Out.find("1 converted, 0 skipped, 1 file\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Err.find("cannot write the report '" + nowhere + "'"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// The files of a folder go through a batch in the order list and the window
// show them: names as people read them, a folder's own files before its
// sub-folders'.
TEST(Cli, AFoldersFilesAreConvertedInTheOrderOfNames) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const std::string drawing = test::FixtureJww(Drawing({Pt(1, 1, 1)}));
  // By bytes 図面10 would come before 図面2, and B before a. The files are also written in another
  // order than the expected one, so neither sorting by bytes nor the order of creation can pass.
  for (const char* name : {"図面10.jww", "図面2.jww", "B.jww", "a.jww", "b/c.jww", "A/z.jww"}) {
    // For a name without a folder the parent is src itself, which exists, and create_directories
    // then does nothing.
    fs::create_directories((src / PathFromText(name)).parent_path());
    test::WriteFileBytes(src / PathFromText(name), drawing);
  }
  const Outcome list = Cli({"list", PathText(src)});
  std::vector<std::string> listed;
  // Takes the text before the first tab of each line, then goes on behind the line break. The last
  // line has to end in a line break too: otherwise find gives npos, and npos + 1 wraps round to 0,
  // the start of the text.
  for (std::size_t at = 0; at < list.Out.size(); at = list.Out.find('\n', at) + 1) {
    listed.push_back(list.Out.substr(at, list.Out.find('\t', at) - at));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"a.jww", "B.jww", "図面2.jww", "図面10.jww"}));

  // A plan is enough here, as its lines come in the order in which the batch takes the files, and
  // it leaves nothing to compare or remove.
  const Outcome plan = Cli(
      {"convert", "--dry-run", "--recursive", "--dest", PathText(dir.Sub("out")), PathText(src)});
  std::vector<std::string> planned;
  for (std::size_t at = 0; (at = plan.Out.find("would convert: ", at)) != std::string::npos;) {
    // 15 is the length of "would convert: ", so `at` now stands on the first character of the
    // source path, which runs up to the arrow.
    at += 15;
    planned.push_back(plan.Out.substr(at, plan.Out.find(" -> ", at) - at));
  }
  const std::string s = PathText(src);
  EXPECT_EQ(planned,
            (std::vector<std::string>{Join(s, "a.jww"), Join(s, "B.jww"), Join(s, "図面2.jww"),
                                      Join(s, "図面10.jww"), Join(Join(s, "A"), "z.jww"),
                                      Join(Join(s, "b"), "c.jww")}))
      << plan.Out;
}

// The folder a test runs sarumo-cli in, for operands relative to it; the
// test's own folder again at the end.
class InFolder {
 public:
  // The old folder is stored in the initializer, before the body changes to the new one; the other
  // way round there would be nothing to go back to. The current folder belongs to the whole
  // process, and programs started from it inherit it.
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  // Runs at the end of the scope however that is left, so a failed ASSERT does not leave the later
  // tests in a scratch folder that is about to be removed.
  ~InFolder() { fs::current_path(previous_); }
  // No copies: a second object would change the folder back once more, at a moment when another
  // one may be in use.
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path previous_;
};

// Operands relative to the folder the command ran in are absolute in the
// report, as the window writes them; names that start like a formula stay
// text, so a spreadsheet never runs them.
TEST(Cli, ReportPathsAreAbsoluteAndNeverFormulas) {
  test::ScratchDir dir;
  // The program sees its current folder with symbolic links resolved, while the temporary folder's
  // path may go through one. The expected absolute paths are built on the resolved form to match.
  const fs::path root = fs::canonical(dir.path());
  // Three first characters that a spreadsheet can take for the start of a formula: "=" in a
  // folder's name, "@" and "-" in files' names.
  test::WriteFileBytes(dir.Sub("=1+2") / "a.jww", test::FixtureJww(Drawing({Pt(1, 1, 1)})));
  test::WriteFileBytes(dir / "@SUM(1+1)b.jww", test::FixtureJww(Drawing({Pt(1, 1, 1)})));
  test::WriteFileBytes(dir / "-c.txt", "text");
  dir.Sub("out");
  Outcome r;
  {
    InFolder in(root);
    // "--" ends the options. Without it -c.txt would be read as an unknown option, and the run
    // would end with status 2 and no report.
    r = Cli({"convert", "--report", "r.csv", "--dest", "out", "--",
             PathText(fs::path("=1+2") / "a.jww"), "@SUM(1+1)b.jww", "-c.txt"});
  }
  EXPECT_EQ(r.Status, 1) << r.Err;  // -c.txt is no drawing
  const std::string csv = test::ReadFileBytes(root / "r.csv");
  const std::string out = PathText(root / "out");
  // With absolute paths each cell starts with the path's root, and the odd character stands
  // further inside. The text file has a row as well, with the destination it would have had,
  // though it is not converted.
  const std::string rows =
      Join(PathText(root / "=1+2"), "a.jww") + "," + Join(out, "a.jww") +
      ",変換済み,,,,1,0,0,0,1,0,,\r\n" + Join(PathText(root), "@SUM(1+1)b.jww") + "," +
      Join(out, "@SUM(1+1)b.jww") + ",変換済み,,,,1,0,0,0,1,0,,\r\n" +
      Join(PathText(root), "-c.txt") + "," + Join(out, "-c.txt") + ",対象外,,,,,,,,,,,\r\n";
  // The sizes are unsigned: were the report shorter than the rows, the subtraction below would
  // wrap round to a huge position and substr would throw.
  ASSERT_GE(csv.size(), rows.size()) << csv;
  // Just the end of the file is compared; the header row is checked in ReportAndJsonOfABatch.
  EXPECT_EQ(csv.substr(csv.size() - rows.size()), rows);
}

// info --json in UTF-8, whatever the system's code page, with a Japanese
// name and memo; what the JSON holds is parsed in the POSIX tests.
TEST(Cli, JsonOutputs) {
  test::ScratchDir dir;
  FixtureDrawing memoDrawing = Drawing({Pt(1, 1, 1)});
  memoDrawing.Memo = ArchiveString(Utf8ToSjis("一行目\r\n\"二\"\\行目"));
  test::FixtureBlockDef def;
  def.Name = ArchiveString(Utf8ToSjis("柱\"1\""));
  def.Points = {Pt(5, 5, 1)};
  memoDrawing.BlockDefs = {def};
  test::WriteFileBytes(dir / "図面.jww", test::FixtureJww(memoDrawing));

  Outcome info = Cli({"info", "--json", PathText(dir / "図面.jww")});
  EXPECT_EQ(info.Status, 0) << info.Err;
  std::string file = PathText(dir / "図面.jww");
  // The path is escaped in the same way as in JsonPath above, as the expected text is JSON and not
  // the bare path.
  for (std::size_t at = 0; (at = file.find('\\', at)) != std::string::npos; at += 2) {
    file.insert(at, 1, '\\');  // a Windows separator, escaped
  }
  EXPECT_EQ(
      info.Out,
      "{\"file\":\"" + file +
          "\",\"format\":\"JWW\",\"version\":600,"
          "\"memo\":\"一行目\\u000D\\u000A\\\"二\\\"\\\\行目\","
          "\"entities\":{\"total\":1,\"lines\":0,\"arcs\":0,\"points\":1,\"texts\":0,"
          "\"dimensions\":0,\"solids\":0,\"blocks\":0},"
          "\"points\":{\"total\":1,\"temporary\":1,\"real\":0,\"markers\":0},"
          "\"points_in_block_definitions\":{\"total\":1,\"temporary\":1,\"real\":0,"
          "\"markers\":0},"
          "\"sxf_points_of_dimensions\":{\"total\":0,\"temporary\":0,\"real\":0,\"markers\":0},"
          "\"sxf_points_of_dimensions_in_block_definitions\":{\"total\":0,\"temporary\":0,"
          "\"real\":0,\"markers\":0},"
          "\"block_definitions\":[{\"name\":\"柱\\\"1\\\"\",\"entities\":1,\"points\":1}],"
          "\"bound_images\":[]}\n");

  Outcome list = Cli({"list", "--json", PathText(dir.path())});
  EXPECT_EQ(list.Status, 0) << list.Err;
  EXPECT_NE(list.Out.find("\"name\":\"図面.jww\""), std::string::npos) << list.Out;
}

// Binary mode keeps the bytes as they are on Windows too. A file that cannot be opened gives an
// empty string and no error, so a caller has to check for that, as the next test does.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every option of every help text is in the manual page (and completed:
// see the POSIX tests).
TEST(Cli, ManPageKeepsUpWithTheHelp) {
  std::string man = ReadText(fs::path(SARUMO_DOCS_DIR) / "sarumo-cli.1");
  ASSERT_FALSE(man.empty());
  // The manual page's source writes a hyphen as "\-", so --dest stands there as "\-\-dest". Each
  // is turned into a plain "-", and the options can then be looked up as the help prints them.
  // Every step shortens the text, so the loop ends.
  for (std::size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
  EXPECT_NE(ReadText(fs::path(SARUMO_DOCS_DIR) / "sarumo.1").find("sarumo.ini"), std::string::npos);

  // The empty string stands for the general help, sarumo-cli --help without a command.
  for (const char* command : {"", "convert", "list", "info", "render"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args;
    if (*command != '\0') args.push_back(command);
    args.push_back("--help");
    const Outcome help = Cli(args);
    ASSERT_EQ(help.Status, 0);
    const std::set<std::string> options = test::HelpOptions(help.Out);
    // If HelpOptions found nothing, the loop below would pass without having checked a single
    // option.
    EXPECT_FALSE(options.empty());
    for (const std::string& option : options) {
      EXPECT_NE(man.find(option), std::string::npos) << option << " is not in sarumo-cli.1";
    }
  }
}

// The drawings of examples/ are what the generator writes.
TEST(Examples, AreUpToDate) {
  test::ScratchDir dir;
  // The generator takes the folder to write to, so the test compares a new set with the committed
  // one without touching it.
  Outcome r = RunProgram(SARUMO_MAKE_EXAMPLES_PATH, {PathText(dir.path())});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const fs::path committed = SARUMO_EXAMPLES_DIR;
  std::vector<std::string> made = FilesBelow(dir.path());
  // Without this, a generator that wrote nothing would pass, as the loop would have no file to
  // compare.
  ASSERT_FALSE(made.empty());
  // Goes by the files just made, so a new example fails until it is committed, while other files
  // kept in the examples folder are not looked at.
  for (const std::string& name : made) {
    SCOPED_TRACE(name);
    EXPECT_EQ(test::ReadFileBytes(committed / name), test::ReadFileBytes(dir / name))
        << "run make_examples " << committed << " and commit the result";
  }
}

}  // namespace
}  // namespace sarumo
