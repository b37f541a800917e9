// sarumo-cli end to end where the test needs POSIX: names that Windows
// does not allow, python3 to parse the JSON and bash for the completion.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cli/json.h"
#include "cli_fixture.h"
#include "util/encoding.h"
#include "util/file_io.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::Drawing;
using test::FixtureDrawing;
using test::Outcome;
using test::Pt;
using test::RunProgram;
using test::SortedLines;

const char* const kPython = "/usr/bin/python3";

// list --json and info --json parse as JSON, in UTF-8, with names that hold
// quotes, control characters, Japanese and bytes that are not UTF-8 (names
// that Windows does not allow). Such a name comes with its bytes, which
// name the file; the others come without.
TEST(Cli, JsonOutputsParse) {
  test::ScratchDir dir;
  FixtureDrawing memoDrawing = Drawing({Pt(1, 1, 1)});
  memoDrawing.Memo = ArchiveString(Utf8ToSjis("一行目\r\n\"二\"\\行目"));
  test::FixtureBlockDef def;
  def.Name = ArchiveString(Utf8ToSjis("柱\"1\""));
  def.Points = {Pt(5, 5, 1)};
  memoDrawing.BlockDefs = {def};
  const std::string drawing = test::FixtureJww(memoDrawing);
  test::WriteFileBytes(dir / "図面.jww", drawing);
  test::WriteFileBytes(dir / "say \"hi\".jws", test::FixtureJws(Drawing({}, 351)));
  test::WriteFileBytes(dir /
                           "\x01"
                           "a.txt",
                       "x");
  test::WriteFileBytes(dir / "\xff.txt", "y");

  Outcome info = Cli({"info", "--json", PathText(dir / "図面.jww")});
  EXPECT_EQ(info.Status, 0) << info.Err;

  Outcome list = Cli({"list", PathText(dir.path()), "--json"});
  EXPECT_EQ(list.Status, 0) << list.Err;
  if (!fs::exists(kPython)) GTEST_SKIP() << "python3 is not installed: the JSON was not parsed";
  test::WriteFileBytes(dir / "list.json", list.Out);
  test::WriteFileBytes(dir / "info.json", info.Out);
  // Strict parsing: a raw control character or a byte that is not UTF-8
  // fails it.
  Outcome parsed = RunProgram(
      kPython,
      {"-c",
       "import json, os, sys\n"
       "d = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
       "print(ascii(d['folder'] == sys.argv[3]))\n"
       "for f in d['files']:\n"
       "    print(ascii(f['name']), f['size'] > 0, f['type'], f['version'], ascii(f['memo']))\n"
       "    if 'name_bytes' in f:\n"
       "        name = bytes.fromhex(f['name_bytes'])\n"
       "        print(name, os.path.isfile(os.path.join(os.fsencode(sys.argv[3]), name)))\n"
       "i = json.loads(open(sys.argv[2], 'rb').read().decode('utf-8'))\n"
       "print(ascii(i['memo']), ascii(i['block_definitions'][0]['name']))\n",
       PathText(dir / "list.json"), PathText(dir / "info.json"), PathText(dir.path())});
  EXPECT_EQ(parsed.Status, 0) << parsed.Err;
  EXPECT_EQ(
      parsed.Out,
      "True\n"
      "'\\x01a.txt' True .TXT  ''\n"
      "'say \"hi\".jws' True .JWS 351 ''\n"
      "'\\u56f3\\u9762.jww' True .JWW 600 '\\u4e00\\u884c\\u76ee\"\\u4e8c\"\\\\\\u884c\\u76ee'\n"
      "'\\ufffd.txt' True .TXT  ''\n"
      "b'\\xff.txt' True\n"
      "'\\u4e00\\u884c\\u76ee\\r\\n\"\\u4e8c\"\\\\\\u884c\\u76ee' '\\u67f1\"1\"'\n");
}

// convert --json parses as JSON and --report as CSV (Python's reader, as
// Excel reads it), with names that hold quotes, commas and line breaks
// (names that Windows does not allow).
TEST(Cli, ConvertJsonAndReportParse) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  const std::string odd = "say \"hi\",\nthere.jww";
  test::WriteFileBytes(src / odd, test::FixtureJww(Drawing({Pt(1, 1, 1)})));
  test::WriteFileBytes(src / "b.jww", "JwwDatX.not really");
  const fs::path report = dir / "report.csv";

  Outcome r = Cli({"convert", "--json", "--report", PathText(report), "--dest", PathText(out),
                   PathText(src / odd), PathText(src / "b.jww")});
  EXPECT_EQ(r.Status, 1) << r.Err;
  if (!fs::exists(kPython)) GTEST_SKIP() << "python3 is not installed: nothing was parsed";
  test::WriteFileBytes(dir / "convert.json", r.Out);
  Outcome parsed = RunProgram(
      kPython, {"-c",
                "import csv, json, sys\n"
                "d = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
                "for f in d['files']:\n"
                "    print(ascii(f['source'].rsplit('/', 1)[1]), f['outcome'], f['kind'],\n"
                "          ascii(f['reason']), f['points_before'], f['points_after'])\n"
                "print(d['summary'])\n"
                "with open(sys.argv[2], encoding='utf-8-sig', newline='') as c:\n"
                "    for i, row in enumerate(csv.reader(c)):\n"
                "        print(len(row), ascii(row[0].rsplit('/', 1)[-1]), ascii(row[2]),\n"
                "              row[6:12] if i else '')\n",
                PathText(dir / "convert.json"), PathText(report)});
  EXPECT_EQ(parsed.Status, 0) << parsed.Err;
  EXPECT_EQ(parsed.Out,
            "'say \"hi\",\\nthere.jww' converted none '' "
            "{'total': 1, 'temporary': 1, 'real': 0, 'markers': 0} "
            "{'total': 1, 'temporary': 0, 'real': 1, 'markers': 0}\n"
            "'b.jww' wrong-signature none '\\u56f3\\u9762\\u30d5\\u30a1\\u30a4\\u30eb\\u3067\\u306f"
            "\\u3042\\u308a\\u307e\\u305b\\u3093' None None\n"
            "{'files': 2, 'converted': 1, 'skipped': 1, 'cancelled': 0, 'backups': 0, "
            "'leftovers_removed': 0}\n"
            "14 '\\u5143\\u306e\\u30d5\\u30a1\\u30a4\\u30eb' '\\u7d50\\u679c' \n"
            "14 'say \"hi\",\\nthere.jww' '\\u5909\\u63db\\u6e08\\u307f' "
            "['1', '0', '0', '0', '1', '0']\n"
            "14 'b.jww' '\\u8aad\\u8fbc\\u5931\\u6557' ['', '', '', '', '', '']\n");
}

// Names that are not UTF-8 (Shift-JIS names from an archive made on
// Windows) stay told apart: convert --json gives their bytes beside the
// text, as list --json does, and the report shows each such byte as \xHH.
TEST(Cli, NamesThatAreNotUtf8AreToldApart) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  const std::string zumen = "\x90}\x96\xCA.jww";  // 図面.jww in Shift-JIS
  const std::string hashira = "\x92\x8C.jww";     // 柱.jww
  test::WriteFileBytes(src / zumen, test::FixtureJww(Drawing({Pt(1, 1, 1)})));
  test::WriteFileBytes(src / hashira, "JwwDatX.not really");
  const fs::path report = dir / "report.csv";

  Outcome r = Cli({"convert", "--json", "--report", PathText(report), "--dest", PathText(out),
                   PathText(src / zumen), PathText(src / hashira)});
  EXPECT_EQ(r.Status, 1) << r.Err;
  for (const fs::path& file : {src / zumen, out / zumen, src / hashira, out / hashira}) {
    const std::string key = file.parent_path() == src ? "source" : "destination";
    EXPECT_NE(r.Out.find("\"" + key + "_bytes\":\"" + HexBytes(PathText(file)) + "\""),
              std::string::npos)
        << PathText(file) << "\n"
        << r.Out;
  }
  EXPECT_EQ(r.Out.find("\"backup_bytes\""), std::string::npos) << r.Out;

  const std::string csv = test::ReadFileBytes(report);
  const std::string s = PathText(src) + "/";
  const std::string o = PathText(out) + "/";
  EXPECT_NE(csv.find("\r\n" + s + "\\x90}\\x96\\xCA.jww," + o + "\\x90}\\x96\\xCA.jww,変換済み,"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\n" + s + "\\x92\\x8C.jww," + o + "\\x92\\x8C.jww,読込失敗,"),
            std::string::npos)
      << csv;
}

// A convert removes what an interrupted run on this computer left in the
// destination, and says so; another computer's temporary file and a user's
// file of a similar name stay.
TEST(Cli, ConvertRemovesThisComputersLeftovers) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  const std::string here = ThisHostToken();
  const std::string other = here == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef";

  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(src / "a.jww", test::FixtureJww(Drawing({Pt(1, 1, 1)})));
  const std::string stale = ".a.jww.sarumo-" + here + "-" + dead + "-Ab12cd";
  const std::string elsewhere = ".a.jww.sarumo-" + other + "-" + dead + "-Ab12cd";
  test::WriteFileBytes(out / stale, "cut off");
  test::WriteFileBytes(out / elsewhere, "being written on another computer");
  test::WriteFileBytes(out / ".plan.sarumo-2024-backup", "the user's");

  Outcome r = Cli({"convert", "--dest", PathText(out), PathText(src / "a.jww")});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "converted: " + PathText(src / "a.jww") + " -> " + PathText(out / "a.jww") +
                       "\nremoved 1 temporary file(s) left by an interrupted run of this program "
                       "on this computer\n1 converted, 0 skipped, 1 file\n");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.insert(PathText(e.path().filename()));
  EXPECT_EQ(names, (std::set<std::string>{"a.jww", elsewhere, ".plan.sarumo-2024-backup"}));

  // Nothing left: nothing said.
  r = Cli({"convert", "--dest", PathText(out), PathText(src / "a.jww")});
  EXPECT_EQ(r.Out.find("removed"), std::string::npos) << r.Out;
}

// Every option of every help text is completed.
TEST(Cli, CompletionKeepsUpWithTheHelp) {
  ASSERT_EQ(RunProgram("/bin/bash", {"-n", SARUMO_COMPLETION_PATH}).Status, 0);
  // Completes the words given after "sarumo-cli", the last one being
  // completed, in the folder of the first argument.
  test::ScratchDir dir;
  test::WriteFileBytes(dir / "mine.set", "");
  test::WriteFileBytes(dir / "a.jww", "");
  dir.Sub("sub");
  auto complete = [&](const std::vector<std::string>& words) {
    std::vector<std::string> args = {
        "-c",
        "cd \"$1\" && source \"$2\" && shift 2 && COMP_WORDS=(sarumo-cli \"$@\") && "
        "COMP_CWORD=$# && _sarumo_cli && printf '%s\\n' \"${COMPREPLY[@]}\"",
        "bash", PathText(dir.path()), SARUMO_COMPLETION_PATH};
    args.insert(args.end(), words.begin(), words.end());
    Outcome r = RunProgram("/bin/bash", args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return SortedLines(r.Out);
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(complete({""}),
            (Lines{"--help", "--version", "convert", "info", "list", "render", "undo"}));
  EXPECT_EQ(complete({"convert", "--settings", ""}), (Lines{"mine.set", "sub"}));
  EXPECT_EQ(complete({"convert", "--dest", ""}), (Lines{"sub"}));
  EXPECT_EQ(complete({"convert", "--dry-run", ""}), (Lines{"a.jww", "mine.set", "sub"}));
  EXPECT_EQ(complete({"list", "--type", "jw"}), (Lines{"jw?", "jws", "jww"}));
  EXPECT_EQ(complete({"render", "--background", ""}), (Lines{"black", "white"}));
  EXPECT_EQ(complete({"render", "--shape", "5", "--settings", ""}), (Lines{"mine.set", "sub"}));
  EXPECT_EQ(complete({"render", "a.jww", "-o", ""}), (Lines{"sub"}));
  EXPECT_EQ(complete({"render", "--after", ""}), (Lines{"a.jww", "sub"}));

  for (const char* command : {"convert", "list", "info", "render", "undo"}) {
    SCOPED_TRACE(command);
    const Outcome help = Cli({command, "--help"});
    ASSERT_EQ(help.Status, 0);
    for (const std::string& option : test::HelpOptions(help.Out)) {
      if (option == "-h") continue;
      const Lines offered = complete({command, option});
      EXPECT_NE(std::find(offered.begin(), offered.end(), option), offered.end())
          << option << " is not completed";
    }
  }
}

}  // namespace
}  // namespace sarumo
