/*
 * Exercises INI profile reading, writing and key removal on real files in a test folder. Most
 * tests seed file_ with Put, run one call, then compare the exact bytes through Get or
 * ProfileFile::Text. Two routes to the same format are covered: the one-shot ReadProfileString and
 * WriteProfileString, which take a path, and ProfileFile, which is loaded, changed in memory and
 * reaches the disk only through Save. Most checks are tables of cases, so a new rule usually needs
 * just one more row.
 */
#include "util/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "file_test.h"
#include "util/file_io.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

class ProfileTest : public test::FileTest {
 protected:
  ProfileTest() : FileTest("test.ini") {}
};

TEST_F(ProfileTest, ReadsValuesTheWayTheWindowsReaderDoes) {
  Put("; comment=1\r\n"
      "top=outside\r\n"
      "[Form]\r\n"
      "F1_X=192\r\n"
      "f1_x=999\r\n"
      "  Spaced  =   a b  \r\n"
      "Dq=\"quoted value\"\r\n"
      "Sq='single'\r\n"
      "Mixed=\"x'\r\n"
      "Lone=\"\r\n"
      "EmptyQuotes=\"\"\r\n"
      "Empty=\r\n"
      "Inner=a\"b\"c\r\n"
      "Eq=a=b\r\n"
      "NoEquals\r\n"
      "  [ jw ]  \r\n"
      "CHM=1\r\n"
      "[Form]\r\n"
      "Later=from the second Form section\r\n"
      "[LF]\n"
      "Key=lf ending\n"
      "Last=no ending");
  // Blanks around a key, a value or a section name are dropped while inner ones stay, so "  Spaced
  // =   a b  " reads as "a b" and "[ jw ]" answers to "JW". A line splits at its first equals
  // sign, which gives Eq the value "a=b". An empty value, a bare pair of quotes and a line without
  // an equals sign all count as not found.
  const struct {
    const char* section;
    const char* key;
    bool found;
    const char* value;
  } cases[] = {
      {"Form", "F1_X", true, "192"},
      {"FORM", "f1_x", true, "192"},  // names ignore case; the first key wins
      {"Form", "Spaced", true, "a b"},
      {"Form", "Dq", true, "quoted value"},
      {"Form", "Sq", true, "single"},
      {"Form", "Mixed", true, "\"x'"},  // quotes must pair up to be removed
      {"Form", "Lone", true, "\""},
      {"Form", "EmptyQuotes", false, ""},
      {"Form", "Empty", false, ""},
      {"Form", "Inner", true, "a\"b\"c"},
      {"Form", "Eq", true, "a=b"},
      {"Form", "NoEquals", false, ""},
      {"Form", "Missing", false, ""},
      {"Form", "Later", false, ""},  // only the first section of a name counts
      {"Form", "CHM", false, ""},
      {"JW", "CHM", true, "1"},
      {"Set", "CHM", false, ""},
      {"", "top", false, ""},  // keys above every section belong to none
      {"LF", "Key", true, "lf ending"},
      {"LF", "Last", true, "no ending"},
  };
  // The same rows run through a loaded ProfileFile, so the two readers cannot drift apart. Its
  // Read takes no size, and 512 is larger than any value here, so no cut can make the results
  // differ.
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(file_));
  for (const auto& c : cases) {
    // Starts non-empty to prove that a failed read clears the output instead of leaving the
    // caller's old text in place.
    std::string value = "stale";
    EXPECT_EQ(ReadProfileString(c.section, c.key, value, 512, file_), c.found)
        << c.section << "/" << c.key;
    EXPECT_EQ(value, c.value) << c.section << "/" << c.key;
    std::string fromProfile;
    EXPECT_EQ(profile.Read(c.section, c.key, fromProfile), c.found);
    EXPECT_EQ(fromProfile, c.value);
  }
}

TEST_F(ProfileTest, AValueComesBackCutToTheBufferSize) {
  Put("[JW]\r\nBAI=123456789012345678901234567890\r\nQ=\"abcdef\"\r\n");
  // The size counts a terminator, as in a C buffer: 22 leaves room for 21 characters, and 2 for
  // one. Sizes 1 and 0 leave room for none, so the key reads as not found even though it has a
  // value. With size 4, Q loses its quotes first and then keeps "abc"; cutting first would have
  // left an unpaired quote.
  const struct {
    const char* key;
    std::size_t size;
    bool found;
    const char* value;
  } cases[] = {
      {"BAI", 22, true, "123456789012345678901"},  // 21 of 30
      {"BAI", 31, true, "123456789012345678901234567890"},
      {"BAI", 512, true, "123456789012345678901234567890"},
      {"BAI", 2, true, "1"},
      {"BAI", 1, false, ""},
      {"BAI", 0, false, ""},
      {"Q", 4, true, "abc"},  // quotes go before the cut
  };
  for (const auto& c : cases) {
    std::string value;
    EXPECT_EQ(ReadProfileString("JW", c.key, value, c.size, file_), c.found) << c.size;
    EXPECT_EQ(value, c.value) << c.size;
  }
}

TEST_F(ProfileTest, MissingOrUnreadableFileReadsAsAbsent) {
  std::string value = "stale";
  EXPECT_FALSE(ReadProfileString("JW", "CHM", value, 22, file_));
  EXPECT_EQ(value, "");
  // Set again because the first read has just emptied it; otherwise the check after the folder
  // read would prove nothing.
  value = "stale";
  EXPECT_FALSE(ReadProfileString("JW", "CHM", value, 22, dir_));  // a folder
  EXPECT_EQ(value, "");
}

TEST_F(ProfileTest, WriteChangesOnlyWhatItMust) {
  // A rewritten line loses the blanks around its key and equals sign, so "  chm = 0 " becomes
  // "chm=1", but a later duplicate stays, since only the first one is ever read. A new key goes
  // after the last non-blank line of its section, before the blank lines that separate it from the
  // next. Added lines take the line ending the file already uses, and CR LF when there is none to
  // follow.
  const struct {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"creates the file", nullptr, "JW", "CHM", "1", "[JW]\r\nCHM=1\r\n"},
      {"replaces in place, keeps the rest",
       "; settings\r\n[Form]\r\nF1_X=1\r\nX=keep\r\n[JW]\r\nCHM=0\r\nCOD=2\r\n", "JW", "CHM", "1",
       "; settings\r\n[Form]\r\nF1_X=1\r\nX=keep\r\n[JW]\r\nCHM=1\r\nCOD=2\r\n"},
      {"matches without case, keeps the file's spelling", "[jw]\r\n  chm = 0 \r\nCHM=7\r\n", "JW",
       "CHM", "1", "[jw]\r\nchm=1\r\nCHM=7\r\n"},
      {"adds a key after the section's last line",
       "[Form]\r\nA=1\r\n; note\r\n\r\n[JW]\r\nCHM=0\r\n", "Form", "B", "2",
       "[Form]\r\nA=1\r\n; note\r\nB=2\r\n\r\n[JW]\r\nCHM=0\r\n"},
      {"adds a key to an empty section", "[Form]\r\n[JW]\r\n", "Form", "B", "2",
       "[Form]\r\nB=2\r\n[JW]\r\n"},
      {"adds a section at the end", "[Form]\r\nA=1\r\n", "JW", "BAI", "0.25",
       "[Form]\r\nA=1\r\n[JW]\r\nBAI=0.25\r\n"},
      {"ends an unfinished last line first", "[Form]\nA=1", "Form", "B", "2", "[Form]\nA=1\nB=2\n"},
      {"keeps line feed endings", "x\n[JW]\nCHM=0\n", "Set", "FLD1", "/a/",
       "x\n[JW]\nCHM=0\n[Set]\nFLD1=/a/\n"},
      {"writes into the first section of a name", "[JW]\r\nA=1\r\n[JW]\r\nCHM=0\r\n", "JW", "CHM",
       "1", "[JW]\r\nA=1\r\nCHM=1\r\n[JW]\r\nCHM=0\r\n"},
      {"keeps bytes as they are", "[Set]\r\nFLD1=old\r\n", "Set", "FLD1", "C:\\\x95\x5C\\ \"q\" ",
       "[Set]\r\nFLD1=C:\\\x95\x5C\\ \"q\" \r\n"},
      {"an empty file", "", "JW", "CHM", "0", "[JW]\r\nCHM=0\r\n"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // Each row starts without the previous row's file, which the nullptr row depends on. The
    // error_code overload keeps the first pass, when there is nothing to remove, from throwing.
    fs::remove(file_, ec);
    if (c.before) Put(c.before);
    EXPECT_TRUE(WriteProfileString(c.section, c.key, c.value, file_)) << c.name;
    EXPECT_EQ(Get(), c.after) << c.name;
  }
}

// Unlike a write, which changes the first match, removal must take out every match in the section.
// If only " f1s0 = 1" went, the later "F1S0=3" would become the first match and the key would
// still read as present.
TEST_F(ProfileTest, RemoveTakesOutOnlyTheKeyOfTheFirstSection) {
  const struct {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* after;
  } cases[] = {
      {"keeps the lines around it", "[Comp]\r\nF1P1=160\r\nF1S0=64\r\nF1S1=70\r\n[Set]\r\nA=1\r\n",
       "Comp", "F1S0", "[Comp]\r\nF1P1=160\r\nF1S1=70\r\n[Set]\r\nA=1\r\n"},
      {"every line of it, whatever the case", "[comp]\r\n f1s0 = 1\r\nX=2\r\nF1S0=3\r\n", "Comp",
       "F1S0", "[comp]\r\nX=2\r\n"},
      {"the empty value too", "[Comp]\r\nF1S0=\r\n", "Comp", "F1S0", "[Comp]\r\n"},
      {"only in the first section of the name", "[Comp]\r\nA=1\r\n[Comp]\r\nF1S0=2\r\n", "Comp",
       "F1S0", "[Comp]\r\nA=1\r\n[Comp]\r\nF1S0=2\r\n"},
      {"not the same key of another section", "[Form]\r\nF1S0=1\r\n[Comp]\r\nF1S0=2\r\n", "Comp",
       "F1S0", "[Form]\r\nF1S0=1\r\n[Comp]\r\n"},
      {"the last line without its ending", "[Comp]\nA=1\nF1S0=2", "Comp", "F1S0", "[Comp]\nA=1\n"},
      {"nothing when it is missing", "; F1S0=1\r\n[Comp]\r\nA=1\r\n", "Comp", "F1S0",
       "; F1S0=1\r\n[Comp]\r\nA=1\r\n"},
  };
  for (const auto& c : cases) {
    Put(c.before);
    ProfileFile profile;
    ASSERT_TRUE(profile.Load(file_));
    profile.Remove(c.section, c.key);
    EXPECT_EQ(profile.Text(), c.after) << c.name;
    std::string value;
    EXPECT_FALSE(profile.Read(c.section, c.key, value)) << c.name;  // it reads as absent
  }
}

TEST_F(ProfileTest, LineBreaksAreRefusedAndTheFileStaysUntouched) {
  const std::string before = "[Set]\r\nFLD1=/home/\r\n";
  // Written as it stands, the first value would end its line early and add a FLD2 key of its own.
  // Section and key names are held to the same rule, and a lone carriage return counts as a line
  // break too.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Set", "FLD1", "/tmp/a\nFLD2=/evil/"},
      {"Set", "FLD1", "/tmp/a\r"},
      {"Set\n[JW]", "CHM", "1"},
      {"Set", "FLD1\r\nCHM", "1"},
  };
  for (const auto& c : cases) {
    Put(before);
    EXPECT_FALSE(WriteProfileString(c.section, c.key, c.value, file_)) << c.value;
    EXPECT_EQ(Get(), before);
  }
  // With no file to begin with, a refused write must not leave a new one behind.
  std::error_code ec;
  fs::remove(file_, ec);
  EXPECT_FALSE(WriteProfileString("Set", "FLD1", "a\nb", file_));
  EXPECT_FALSE(fs::exists(file_));

  ProfileFile profile;
  // Loading a path that does not exist succeeds and gives an empty profile, which is how a first
  // save can create the file.
  ASSERT_TRUE(profile.Load(file_));
  ASSERT_TRUE(profile.Write("Set", "FLD1", "/a/"));
  EXPECT_FALSE(profile.Write("Set", "FLD1", "/b\n/"));
  // The refused Write reports failure but keeps the earlier value, so the profile can still be
  // used afterwards.
  EXPECT_EQ(profile.Text(), "[Set]\r\nFLD1=/a/\r\n");
}

TEST_F(ProfileTest, AFailedWriteLeavesTheOldFile) {
  const std::string before = "[JW]\r\nCHM=0\r\n";
  Put(before);
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(file_));
  ASSERT_TRUE(profile.Write("JW", "CHM", "1"));
  EXPECT_FALSE(profile.Save(file_, FileWriter(5)));
  EXPECT_EQ(Get(), before);
  // One entry means that only the old file is left; a partly written file left beside it would
  // make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // A path that exists but cannot be read as a file is not replaced.
  fs::create_directory(dir_ / "sub");
  EXPECT_FALSE(WriteProfileString("JW", "CHM", "1", dir_ / "sub"));
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
  EXPECT_FALSE(WriteProfileString("JW", "CHM", "1", dir_ / "missing" / "x.ini"));
}

// Nothing is on disk until Save. F1_Y joins the existing Form section although Comp was added
// after it, and the last write, spelled in lower case, changes F1_X in place and keeps its
// spelling, so sections and keys stay in the order they first appeared.
TEST_F(ProfileTest, ManyKeysAreSavedInOneGo) {
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(file_));
  ASSERT_TRUE(profile.Write("Form", "F1_X", "192"));
  ASSERT_TRUE(profile.Write("Comp", "F1P1", "160"));
  ASSERT_TRUE(profile.Write("Form", "F1_Y", "107"));
  ASSERT_TRUE(profile.Write("form", "f1_x", "10"));
  ASSERT_TRUE(profile.Save(file_));
  EXPECT_EQ(Get(), "[Form]\r\nF1_X=10\r\nF1_Y=107\r\n[Comp]\r\nF1P1=160\r\n");
}

}  // namespace
}  // namespace sarumo
