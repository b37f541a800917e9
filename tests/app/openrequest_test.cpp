// What a list of given paths asks the window to show, without a window: the
// plan, the messages, the paths as the file system has them, the command line.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QCommandLineParser>
#include <QDir>

#include "app/openrequest.h"
#include "drawing_fixture.h"
#include "path_texts.h"
#include "scratch_dir.h"

namespace sarumo {

// For the messages of failed expectations.
void PrintTo(const GivenPath& given, std::ostream* os) {
  *os << given.path.toStdString() << "#" << static_cast<int>(given.kind);
}

namespace test {
namespace {

namespace fs = std::filesystem;

// In the cases below each path comes with its kind already decided, so planOpening is tested on
// paths that need not exist on the disk.
constexpr GivenKind kMissing = GivenKind::kMissing;
constexpr GivenKind kFolder = GivenKind::kFolder;
constexpr GivenKind kFile = GivenKind::kFile;

// A plan written out: "folder | names... | fileType | problems..." with a
// problem as M (missing), N (not a drawing), O (other folder) and its path.
std::string Describe(const OpenPlan& plan) {
  // The bars are written even when a part is empty, so a plan with nothing to show and filter 0
  // reads " | | 0 |", with the leading space left by the empty folder.
  std::string text = plan.folder.toStdString() + " |";
  for (const QString& name : plan.fileNames) text += " " + name.toStdString();
  text += " | " + std::to_string(plan.fileType) + " |";
  for (const OpenProblem& problem : plan.problems) {
    // The last branch takes whatever kind is left, here kNotListed. No case of the planning test
    // expects an "L"; that kind appears only in the test of the messages.
    const char* kind = problem.kind == OpenProblemKind::kMissing       ? "M"
                       : problem.kind == OpenProblemKind::kNotDrawing  ? "N"
                       : problem.kind == OpenProblemKind::kOtherFolder ? "O"
                                                                       : "L";
    text += std::string(" ") + kind + ":" + problem.path.toStdString();
  }
  return text;
}

// The folder comes from the first path that can be shown: a folder itself, or the folder a drawing
// lies in. Missing paths and other files never set it, so /gone.jww, /d/notes.txt, /d/a.jww still
// gives "/d/". The folder ends in one "/", and the root stays "/".
TEST(PlanOpening, FirstFolderWithItsDrawingsAndEveryOtherPathAProblem) {
  struct Case {
    const char* what;
    std::vector<GivenPath> given;
    // The filter selected before the call; the plan carries the one to use after it. Only a
    // selected drawing that the filter would hide changes it: 2 with a.jww and b.jws becomes 1,
    // while 2 with a folder alone stays 2.
    int fileType;
    std::string want;
  };
  const Case cases[] = {
      {"one drawing: its folder, itself selected", {{"/d/a.jww", kFile}}, 0, "/d/ | a.jww | 0 |"},
      {"a folder alone: nothing selected", {{"/d", kFolder}}, 2, "/d/ | | 2 |"},
      {"drawings of the folder in the order given, each once, the folder itself too",
       {{"/d/c.jws", kFile}, {"/d", kFolder}, {"/d/a.JWW", kFile}, {"/d/c.jws", kFile}},
       1,
       "/d/ | c.jws a.JWW | 1 |"},
      {"drawings of another folder are left out, in whatever order they come",
       {{"/d/a.jww", kFile}, {"/e/b.jww", kFile}, {"/d/c.jws", kFile}, {"/e", kFolder}},
       0,
       "/d/ | a.jww c.jws | 0 | O:/e/b.jww O:/e"},
      {"the first folder wins over a drawing's folder given after it",
       {{"/e", kFolder}, {"/d/a.jww", kFile}},
       0,
       "/e/ | | 0 | O:/d/a.jww"},
      {"a sub-folder is another folder",
       {{"/d", kFolder}, {"/d/sub/a.jww", kFile}},
       0,
       "/d/ | | 0 | O:/d/sub/a.jww"},
      {"missing paths and files that are not drawings are named, and what follows is shown",
       {{"/gone.jww", kMissing}, {"/d/notes.txt", kFile}, {"/d/a.jww", kFile}},
       0,
       "/d/ | a.jww | 0 | M:/gone.jww N:/d/notes.txt"},
      {"drawings only by their extension, any case: .jw$, .bak, none are not",
       {{"/d/a.jw$", kFile},
        {"/d/a.bak", kFile},
        {"/d/jww", kFile},
        {"/d/a.jww.txt", kFile},
        {"/d/B.Jws", kFile}},
       0,
       "/d/ | B.Jws | 0 | N:/d/a.jw$ N:/d/a.bak N:/d/jww N:/d/a.jww.txt"},
      {"a folder named like a drawing is a folder",
       {{"/d/x.jww", kFolder}},
       0,
       "/d/x.jww/ | | 0 |"},
      {"nothing to show: no folder, the filter as it was",
       {{"/gone", kMissing}, {"/d/notes.txt", kFile}},
       2,
       " | | 2 | M:/gone N:/d/notes.txt"},
      {"no paths", {}, 0, " | | 0 |"},
      {"the file system's root", {{"/", kFolder}, {"/a.jws", kFile}}, 0, "/ | a.jws | 0 |"},
      {"a filter that would hide a drawing gives way to *.jw?",
       {{"/d/a.jww", kFile}, {"/d/b.jws", kFile}},
       2,
       "/d/ | a.jww b.jws | 1 |"},
      {"a filter that shows them stays", {{"/d/b.JWS", kFile}}, 3, "/d/ | b.JWS | 3 |"},
      {"no filter selected shows everything", {{"/d/b.jws", kFile}}, -1, "/d/ | b.jws | -1 |"},
      {"a folder alone never changes the filter",
       {{"/d", kFolder}, {"/d/notes.txt", kFile}},
       3,
       "/d/ | | 3 | N:/d/notes.txt"},
      {"Windows paths",
       {{"C:/図面/a.jww", kFile}, {"C:/図面", kFolder}, {"D:/b.jww", kFile}},
       0,
       "C:/図面/ | a.jww | 0 | O:D:/b.jww"},
  };
  for (const Case& c : cases) {
    // The whole plan is compared as one text, so a wrong order of names or problems fails as well
    // as a wrong entry.
    EXPECT_EQ(Describe(planOpening(c.given, c.fileType)), c.want) << c.what;
  }
}

TEST(OpenProblems, GroupedByKindWithTheSystemsSeparatorsAndCutShort) {
  // The kinds are mixed, with the two paths of other folders first and last, so the text has to
  // gather them under one heading and still keep their order. The missing path is at index 2,
  // which is used alone further down.
  std::vector<OpenProblem> problems = {
      {OpenProblemKind::kOtherFolder, "/e/b.jww"}, {OpenProblemKind::kNotDrawing, "/d/notes.txt"},
      {OpenProblemKind::kMissing, "/gone.jww"},    {OpenProblemKind::kNotListed, "/d/.hidden.jww"},
      {OpenProblemKind::kOtherFolder, "/f"},
  };
  // The paths are held with "/" and shown with the system's separator.
  EXPECT_EQ(openProblemsText(problems).toStdString(),
            ShownText("次のファイル・フォルダが見つかりません。\n"
                      "　/gone.jww\n\n"
                      "次のファイルは図面（*.jww、*.jws）ではないため開きません。\n"
                      "　/d/notes.txt\n\n"
                      "一度に開けるのは一つのフォルダの図面です。"
                      "別のフォルダの次のものは開きませんでした。\n"
                      "　/e/b.jww\n"
                      "　/f\n\n"
                      "次の図面はファイル一覧に表示されないため選択していません。\n"
                      "　/d/.hidden.jww"));
  // The status names the first problem given, not the first group of the long text, and counts the
  // rest: five problems, one named, four more.
  EXPECT_EQ(openProblemStatus(problems).toStdString(),
            ShownText("「/e/b.jww」は別のフォルダにあるため開きませんでした。（ほか 4件）"));
  // A single problem gets no count behind it.
  EXPECT_EQ(openProblemStatus({problems[2]}).toStdString(),
            ShownText("「/gone.jww」が見つかりません。"));
  EXPECT_EQ(openProblemsText({}).toStdString(), "");
  EXPECT_EQ(openProblemStatus({}).toStdString(), "");

  // A drop of many: ten paths, then how many more.
  std::vector<OpenProblem> many;
  for (int i = 0; i < 13; ++i) {
    many.push_back({OpenProblemKind::kNotDrawing, QStringLiteral("/d/%1.txt").arg(i)});
  }
  const QStringList lines = openProblemsText(many).split(QLatin1Char('\n'));
  // An assertion that ends the test, because the lines are indexed next.
  ASSERT_EQ(lines.size(), 12);
  EXPECT_EQ(lines[10].toStdString(), ShownText("　/d/9.txt"));
  EXPECT_EQ(lines[11].toStdString(), "　ほか 3件");
}

TEST(LookUpPaths, RelativePathsAreTakenFromTheCurrentFolderAndCleaned) {
  ScratchDir dir;
  const fs::path root = dir.Sub("root");
  // A folder with a drawing's extension: its kind has to come from the file system, not from the
  // name. The same call makes "sub", which becomes the current folder.
  fs::create_directories(root / "sub" / "x.jww");
  WriteFileBytes(root / "a.jww", "a");
  std::error_code ec;
  fs::create_symlink(root / "gone", root / "broken.jww", ec);
  const bool linked = !ec;  // a link that leads nowhere, where links can be made

  const QString r = Q(root);
  // Five paths go in and four results are wanted: the null string gives no entry. The others are
  // read from root/sub, so "../a.jww" is root/a.jww, and "x.jww/" loses its trailing slash.
  QStringList paths = {QStringLiteral("../a.jww"), QStringLiteral("x.jww/"), QStringLiteral("."),
                       QString(), QStringLiteral("./nothing.jww")};
  std::vector<GivenPath> want = {
      {r + "/a.jww", kFile},
      {r + "/sub/x.jww", kFolder},
      {r + "/sub", kFolder},
      {r + "/sub/nothing.jww", kMissing},
  };
  if (linked) {
    paths << QStringLiteral("../broken.jww");
    want.push_back({r + "/broken.jww", kMissing});
  }
  // With the system's separators, as a command line gives it.
  paths << QString::fromStdString(ShownText(Held(root) + "//sub/../a.jww"));
  // The same file as the first entry, wanted a second time: lookUpPaths keeps duplicates, and
  // planOpening is what drops them.
  want.push_back({r + "/a.jww", kFile});

  // The current folder belongs to the whole process, so it is put back right after the lookup,
  // before an assertion can leave the test.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Q(root / "sub")));
  const std::vector<GivenPath> given = lookUpPaths(paths);
  QDir::setCurrent(before);

  ASSERT_EQ(given.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(given[i].path, want[i].path) << i;
    EXPECT_EQ(given[i].kind, want[i].kind) << i;
  }
}

TEST(LookUpPaths, DotDotAfterALinkIsTakenWhereTheLinkLeads) {
  ScratchDir dir;
  // Links in the scratch folder's own path are resolved first; otherwise the expected paths built
  // from root could differ from those found by following links.
  const fs::path root = fs::canonical(dir.Sub("root"));
  fs::create_directories(root / "projB");
  fs::create_directories(root / "elsewhere" / "sub");
  // plan.jww lies in both folders, so only the resulting path tells which was taken. only.jww lies
  // in projB alone: dropping "link/.." as mere text would find it, following the link must not.
  WriteFileBytes(root / "projB" / "plan.jww", "b");
  WriteFileBytes(root / "projB" / "only.jww", "b");
  WriteFileBytes(root / "elsewhere" / "plan.jww", "e");
  std::error_code ec;
  fs::create_directory_symlink(root / "elsewhere" / "sub", root / "projB" / "link", ec);
  // The skip leaves the test here; the links made below have no error code and would throw where
  // links are not allowed.
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  fs::create_symlink(root / "elsewhere" / "plan.jww", root / "projB" / "linked.jww");
  // A link to itself can never be resolved, so its path is wanted back as given, ".." included,
  // and as missing.
  fs::create_directory_symlink(root / "loop", root / "loop");

  const QString r = Q(root);
  struct Case {
    const char* given;  // below root
    QString path;
    GivenKind kind;
  };
  const Case cases[] = {
      {"/projB/link/../plan.jww", r + "/elsewhere/plan.jww", kFile},
      {"/projB/link/../only.jww", r + "/elsewhere/only.jww", kMissing},
      {"/projB/link/..", r + "/elsewhere", kFolder},
      {"/projB/link/../../projB/./plan.jww", r + "/projB/plan.jww", kFile},
      // The last name is the drawing given, wherever it leads.
      {"/projB/linked.jww", r + "/projB/linked.jww", kFile},
      {"/projB/link", r + "/projB/link", kFolder},
      {"/loop/../projB/plan.jww", r + "/loop/../projB/plan.jww", kMissing},
  };
  for (const Case& c : cases) {
    const std::vector<GivenPath> given = lookUpPaths({r + QString::fromUtf8(c.given)});
    ASSERT_EQ(given.size(), 1u) << c.given;
    EXPECT_EQ(given[0].path.toStdString(), c.path.toStdString()) << c.given;
    EXPECT_EQ(given[0].kind, c.kind) << c.given;
  }

  // The window then shows the drawing the system would open.
  const OpenPlan plan = planOpening(lookUpPaths({r + "/projB/link/../plan.jww"}), 0);
  EXPECT_EQ(plan.folder.toStdString(), (r + "/elsewhere/").toStdString());
  // The folder is the one the link leads to, so the name is looked for in elsewhere and not in
  // projB.
  EXPECT_EQ(plan.fileNames, QStringList{"plan.jww"});
  EXPECT_TRUE(plan.problems.empty());
}

TEST(CommandLine, PathsOptionsAndTheEndOfOptions) {
  struct Case {
    QStringList arguments;
    bool parsed;
    QStringList paths;
  };
  // The first argument is the program's name and is not a path. After "--" even "-a.jww" and
  // "--help" are paths, while the unknown option "--convert" makes parsing fail.
  const Case cases[] = {
      {{"sarumo"}, true, {}},
      {{"sarumo", "a.jww", "/d/図面 1"}, true, {"a.jww", "/d/図面 1"}},
      {{"sarumo", "--", "-a.jww", "--help"}, true, {"-a.jww", "--help"}},
      {{"sarumo", "--convert", "a.jww"}, false, {}},
  };
  for (const Case& c : cases) {
    QCommandLineParser parser;
    // The options must be described before parsing, since the parser knows no others.
    describeCommandLine(parser);
    EXPECT_EQ(parser.parse(c.arguments), c.parsed) << c.arguments.join(' ').toStdString();
    if (c.parsed) {
      EXPECT_EQ(parser.positionalArguments(), c.paths);
    }
  }
  QCommandLineParser parser;
  describeCommandLine(parser);
  // parse only records the options, where process would print and exit, so both can be checked
  // after one call.
  ASSERT_TRUE(parser.parse({"sarumo", "--version", "--help"}));
  EXPECT_TRUE(parser.isSet(QStringLiteral("version")));
  EXPECT_TRUE(parser.isSet(QStringLiteral("help")));
}

}  // namespace
}  // namespace test
}  // namespace sarumo
