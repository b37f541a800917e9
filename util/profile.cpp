/*
 * Parses INI text into a list of lines, looks up or edits keys on that list, and joins the lines
 * again for saving. Load splits the file's bytes, and each line keeps its text and its own ending,
 * so untouched lines come out of Text byte for byte. No index of sections or keys is kept: reads,
 * writes and removals scan the lines from the top and classify each one with the same helpers. The
 * two free functions at the end run a whole load and lookup, or load, edit and save, for one key.
 */
#include "util/profile.h"

#include <algorithm>
#include <system_error>

namespace sarumo {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, so it is valid only as long as that text is.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// "[name]" with blanks allowed around and inside the brackets.
bool SectionName(std::string_view line, std::string_view& name) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return false;
  // The last bracket closes the name, so "[a]b]" names "a]b", and anything after it is ignored:
  // "[a] note" names "a".
  std::size_t close = t.rfind(']');
  if (close == std::string_view::npos || close == 0) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

// "key=value"; a line without "=" holds no key.
bool KeyAndValue(std::string_view line, std::string_view& key, std::string_view& value) {
  // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c". Comment lines get no
  // special case: ";a=1" has the key ";a", which does not match "a".
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

std::string_view Unquote(std::string_view v) {
  // The length test keeps a lone quote from counting as both ends. Mismatched quotes stay in the
  // value.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

}  // namespace

bool ProfileFile::Load(const std::filesystem::path& path) {
  lines_.clear();
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  // Tested before the error code, because status may set that for a missing file too.
  if (st.type() == std::filesystem::file_type::not_found) return true;
  if (ec) return false;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;

  std::string_view rest = bytes;
  while (!rest.empty()) {
    std::size_t lf = rest.find('\n');
    Line line;
    if (lf == std::string_view::npos) {
      line.text = std::string(rest);
      rest = {};
    } else {
      std::string_view text = rest.substr(0, lf);
      // Endings are recorded per line, so a file that mixes CRLF and LF keeps its mix.
      if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
        line.eol = "\r\n";
      } else {
        line.eol = "\n";
      }
      line.text = std::string(text);
      rest.remove_prefix(lf + 1);
    }
    lines_.push_back(std::move(line));
  }
  return true;
}

bool ProfileFile::Read(std::string_view section, std::string_view key, std::string& value) const {
  value.clear();
  bool inSection = false;
  bool sectionSeen = false;
  for (const Line& line : lines_) {
    std::string_view name;
    if (SectionName(line.text, name)) {
      if (inSection) break;  // only the first matching section counts
      inSection = !sectionSeen && SameName(name, section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    std::string_view k, v;
    if (KeyAndValue(line.text, k, v) && SameName(k, key)) {
      value = std::string(Unquote(v));
      // The first matching key ends the search even when its value is empty; a later duplicate is
      // not tried.
      return !value.empty();
    }
  }
  return false;
}

bool ProfileFile::Read(std::string_view section, std::string_view key, std::string& value,
                       std::size_t size) const {
  Read(section, key, value);
  // With size 4, "abcde" becomes "abc". Size 0 is handled apart because size - 1 would wrap around
  // to a huge number.
  value.resize(size == 0 ? 0 : std::min(value.size(), size - 1));
  return !value.empty();
}

bool ProfileFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;

  // New lines take the ending of the first line that has one, and CRLF when there is none.
  std::string eol = "\r\n";
  for (const Line& line : lines_) {
    if (!line.eol.empty()) {
      eol = line.eol;
      break;
    }
  }

  // Where the first matching section starts, and its last non-blank line.
  std::size_t header = lines_.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    const bool isHeader = SectionName(lines_[i].text, name);
    if (header == lines_.size()) {
      if (isHeader && SameName(name, section)) header = last = i;
      continue;
    }
    if (isHeader) break;
    std::string_view k, v;
    if (KeyAndValue(lines_[i].text, k, v) && SameName(k, key)) {
      // The key keeps the file's spelling, and blanks around "=" are dropped. The new string is
      // complete before the assignment, which matters because k points into the text being
      // replaced.
      lines_[i].text = std::string(k) + "=" + std::string(value);
      return true;
    }
    // Skipping blank lines puts a new key before the gap that ends a section: for "[a]", "x=1",
    // "", "[b]", last is 1 and the key goes in at index 2.
    if (!Trim(lines_[i].text).empty()) last = i;
  }

  std::vector<Line> added;
  if (header == lines_.size()) {
    added.push_back({"[" + std::string(section) + "]", eol});
    last = lines_.empty() ? 0 : lines_.size() - 1;
  }
  added.push_back({std::string(key) + "=" + std::string(value), eol});
  const std::size_t at = lines_.empty() ? 0 : last + 1;
  // Without an ending on the preceding line, the new text would run on from it.
  if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = eol;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
  return true;
}

void ProfileFile::Remove(std::string_view section, std::string_view key) {
  bool inSection = false;
  for (auto line = lines_.begin(); line != lines_.end();) {
    std::string_view name;
    if (SectionName(line->text, name)) {
      if (inSection) break;
      inSection = SameName(name, section);
      ++line;
      continue;
    }
    std::string_view k, v;
    if (inSection && KeyAndValue(line->text, k, v) && SameName(k, key)) {
      // erase returns the line after the removed one, so the loop must not advance here as well.
      line = lines_.erase(line);
    } else {
      ++line;
    }
  }
}

std::string ProfileFile::Text() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.eol;
  }
  return out;
}

bool ProfileFile::Save(const std::filesystem::path& path, const FileWriter& writer) const {
  std::string why;
  return Save(path, why, writer);
}

bool ProfileFile::Save(const std::filesystem::path& path, std::string& why,
                       const FileWriter& writer) const {
  std::filesystem::path target = path;
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    // If the link cannot be resolved, target remains the path as given.
    auto resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }
  StagedFile staged = writer.Stage(target, Text());
  if (staged.Ok() && staged.CommitInPlace() == StagedFile::Commit::kDone) return true;
  why = staged.Error();
  return false;
}

bool ReadProfileString(std::string_view section, std::string_view key, std::string& value,
                       std::size_t size, const std::filesystem::path& file) {
  ProfileFile profile;
  if (!profile.Load(file)) {
    value.clear();
    return false;
  }
  return profile.Read(section, key, value, size);
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::filesystem::path& file) {
  ProfileFile profile;
  // The order matters: a failed load leaves an empty profile, and saving that would replace the
  // existing file with just the new key.
  return profile.Load(file) && profile.Write(section, key, value) && profile.Save(file);
}

}  // namespace sarumo
