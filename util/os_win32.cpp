// The operating-system layer on Windows. Every call uses the wide (UTF-16)
// form of the Win32 API, so names never pass through the ANSI code page.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <mutex>

#include "util/os.h"
#include "util/text.h"

namespace sarumo::os {
namespace {

HANDLE H(const File& file) {
  return reinterpret_cast<HANDLE>(file.Handle());
}

File FromHandle(HANDLE h) {
  return File(reinterpret_cast<std::intptr_t>(h));  // INVALID_HANDLE_VALUE is "not open"
}

// The name to hand to the wide API. Absolute names too long for the classic
// limit of 260 characters get the "\\?\" form, which has no such limit but
// takes the name literally: so it is made absolute and normal first.
std::wstring Native(const std::filesystem::path& path) {
  std::wstring name = path.wstring();
  if (name.size() < MAX_PATH - 12 || name.rfind(LR"(\\?\)", 0) == 0) return name;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) return name;
  name = full.lexically_normal().make_preferred().wstring();
  if (name.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC\)" + name.substr(2);
  return LR"(\\?\)" + name;
}

std::string Utf8(const wchar_t* text, int length) {
  if (length == 0) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 ? Utf8(text, static_cast<int>(n)) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) message = "system error " + std::to_string(error);
  return message;
}

// Converts `in` one piece at a time with `piece`, which converts the
// longest sequence it can at the start of its input and says how many bytes
// that took (0: the first byte cannot be converted).
template <typename Piece>
std::string Stepwise(std::string_view in, std::string_view bad, Piece piece) {
  std::string out;
  out.reserve(in.size() * 3 / 2);
  while (!in.empty()) {
    const std::size_t used = piece(in, out);
    if (used == 0) {
      out.append(bad);
      in.remove_prefix(1);
    } else {
      in.remove_prefix(used);
    }
  }
  return out;
}

std::wstring Wide(UINT codePage, std::string_view in, bool& ok) {
  ok = true;
  if (in.empty()) return {};
  const int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(),
                                      static_cast<int>(in.size()), nullptr, 0);
  if (n <= 0) {
    ok = false;
    return {};
  }
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                        out.data(), n);
  return out;
}

// What Windows' code page 932 table has beyond the CP932 of other systems
// (iconv): the byte 0x80 as U+0080, and the bytes 0xA0 and 0xFD to 0xFF as
// U+F8F0 to U+F8F3. Elsewhere these bytes are no characters and the
// characters have no Shift-JIS code; so too here, so that a drawing's text
// reads and writes the same on every system.
bool WindowsOnly(wchar_t c) {
  return c == 0x0080 || (c >= 0xF8F0 && c <= 0xF8F3);
}

bool HasWindowsOnly(const std::wstring& wide) {
  for (wchar_t c : wide) {
    if (WindowsOnly(c)) return true;
  }
  return false;
}

// Characters that iconv's CP932 writes with the code of a look-alike (the
// JIS X 0208 meaning of those codes) and Windows refuses: each is given
// the look-alike that Windows writes with that code.
wchar_t LookAlike(wchar_t c) {
  static constexpr struct {
    wchar_t From, To;
  } kLookAlikes[] = {
      {0x00A2, 0xFFE0},  // cent sign: 0x8191
      {0x00A3, 0xFFE1},  // pound sign: 0x8192
      {0x00A5, 0x005C},  // yen sign: 0x5C
      {0x00AC, 0xFFE2},  // not sign: 0x81CA
      {0x2014, 0x2015},  // em dash: 0x815C
      {0x2016, 0x2225},  // double vertical line: 0x8161
      {0x203E, 0x007E},  // overline: 0x7E
      {0x2212, 0xFF0D},  // minus sign: 0x817C
      {0x301C, 0xFF5E},  // wave dash: 0x8160
  };
  for (const auto& l : kLookAlikes) {
    if (l.From == c) return l.To;
  }
  return c;
}

// Code page 932 text of `wide`; false when a character has no mapping.
bool ToCp932(std::wstring wide, std::string& out) {
  if (wide.empty()) return true;
  if (HasWindowsOnly(wide)) return false;
  for (wchar_t& c : wide) c = LookAlike(c);
  BOOL usedDefault = FALSE;
  const int n =
      ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                            nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return false;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        out.data() + at, n, nullptr, &usedDefault);
  return true;
}

// The length of the UTF-8 sequence `in` starts with, when it is a whole and
// valid one (no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view in) {
  std::size_t length = 0;
  DecodeUtf8(in, 0, length);
  return length;
}

UINT savedConsoleCodePage = 0;

void RestoreConsoleCodePage() {
  if (savedConsoleCodePage != 0) ::SetConsoleOutputCP(savedConsoleCodePage);
}

bool IsConsole(std::FILE* stream) {
  const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
  DWORD mode = 0;
  return handle != -1 && ::GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

}  // namespace

namespace {

// Reads until `want` bytes are in or the file ends: from the file's position,
// or from `*offset` on when it is given.
bool ReadFully(HANDLE h, const std::uint64_t* offset, char* buffer, std::size_t want,
               std::size_t& got) {
  got = 0;
  while (got < want) {
    const std::size_t left = want - got;
    const DWORD chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
    OVERLAPPED where{};
    if (offset != nullptr) {
      const std::uint64_t at = *offset + got;
      where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
    }
    DWORD n = 0;
    if (!::ReadFile(h, buffer + got, chunk, &n, offset != nullptr ? &where : nullptr)) {
      if (offset != nullptr && ::GetLastError() == ERROR_HANDLE_EOF) break;
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  return true;
}

}  // namespace

bool File::Read(char* buffer, std::size_t want, std::size_t& got) {
  return ReadFully(H(*this), nullptr, buffer, want, got);
}

bool File::ReadAt(std::uint64_t offset, char* buffer, std::size_t want, std::size_t& got) {
  return ReadFully(H(*this), &offset, buffer, want, got);
}

bool File::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    DWORD n = 0;
    if (!::WriteFile(H(*this), bytes.data(), chunk, &n, nullptr)) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

void File::StartWriteOut() {
  // Windows has no request to start a write-out without waiting for it; the
  // flush at the end of a batch does it all.
}

bool File::CanStartWriteOut() {
  return false;
}

File File::Duplicate() const {
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!IsOpen() || !::DuplicateHandle(::GetCurrentProcess(), H(*this), ::GetCurrentProcess(), &copy,
                                      0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return File();
  }
  return FromHandle(copy);
}

bool File::Close() {
  const HANDLE h = H(*this);
  handle_ = kNone;
  return h == INVALID_HANDLE_VALUE || ::CloseHandle(h) != 0;
}

File OpenForReading(const std::filesystem::path& path, std::uint64_t& size) {
  File file = FromHandle(::CreateFileW(Native(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsOpen()) return file;
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD error = 0;
  if (::GetFileType(H(file)) != FILE_TYPE_DISK) {
    error = ERROR_BAD_FILE_TYPE;  // a console, a printer, a pipe
  } else if (!::GetFileInformationByHandle(H(file), &info)) {
    error = ::GetLastError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = ERROR_DIRECTORY;
  }
  if (error != 0) {
    file.Close();
    ::SetLastError(error);  // for the caller's message
    return File();
  }
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return file;
}

File CreateNew(const std::filesystem::path& path) {
  // Shared for a rename and for the flush by name (FlushFile), which come
  // while a writer still has the file open to hold it (HoldExclusively).
  return FromHandle(::CreateFileW(Native(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool Replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Written through: the new name is on disk when the call returns, which
  // is what flushing the folder does on other systems.
  return ::MoveFileExW(Native(from).c_str(), Native(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

RenameToNew RenameIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::MoveFileExW(Native(from).c_str(), Native(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
    return RenameToNew::kDone;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? RenameToNew::kTaken
                                                                     : RenameToNew::kNotDone;
}

bool Remove(const std::filesystem::path& path) {
  return ::DeleteFileW(Native(path).c_str()) != 0;
}

Hold HoldExclusively(File&) {
  // The handle CreateNew gave holds the file already: see RemoveIfNotHeld.
  return Hold::kHeld;
}

bool RemoveIfNotHeld(const std::filesystem::path& path) {
  // Opened to be deleted and shared with nobody: that fails while any
  // handle to the file is open, and no other can be opened while this one
  // is. A process that has ended has none.
  File file =
      FromHandle(::CreateFileW(Native(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.IsOpen() || ::GetFileType(H(file)) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(H(file), &info) ||
      (info.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(H(file), FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

std::size_t LongestName() {
  return 255;  // UTF-16 units, on every file system Windows writes to
}

std::size_t NameLength(std::string_view name) {
  if (name.empty()) return 0;
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  return n > 0 ? static_cast<std::size_t>(n) : name.size();
}

namespace {

// A placeholder of a file in the cloud (OneDrive, SharePoint): reading it,
// or with the last of these opening it, downloads the file. The constants
// are spelt out for older headers.
constexpr DWORD kOnlineOnlyAttributes = FILE_ATTRIBUTE_OFFLINE |
                                        0x00040000 /* FILE_ATTRIBUTE_RECALL_ON_OPEN */ |
                                        0x00400000 /* FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS */;

// What a file's attributes, size and last write time show of it.
void FillInfo(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& written,
              FileInfo& info) {
  info.Size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
  // File times count 100 ns from 1601-01-01.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  info.ModifiedTime = static_cast<std::int64_t>(ticks / 10000000) - 11644473600LL;
  info.ReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.Archive = (attributes & FILE_ATTRIBUTE_ARCHIVE) != 0;
  info.OnlineOnly = (attributes & kOnlineOnlyAttributes) != 0;
}

}  // namespace

bool RegularFileInfo(const std::filesystem::path& path, FileInfo& info) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(Native(path).c_str(), GetFileExInfoStandard, &data)) return false;
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return false;
  }
  FillInfo(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime,
           info);
  return true;
}

struct FolderReader::State {
  std::filesystem::path Folder;
  const FolderSeam* Seam = nullptr;
  // What the system told of `name`, as the seam has it.
  void Told(const std::string& name, FileInfo& info) const {
    if (Seam != nullptr && Seam->Examined) Seam->Examined(name, info);
  }
  HANDLE Find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW Data{};
  bool Opened = false;
  bool HasData = false;  // Data holds an entry not yet handed out
};

FolderReader::FolderReader(const std::filesystem::path& folder, const FolderSeam* seam)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.Seam = seam;
  s.Folder = folder.empty() ? std::filesystem::path(".") : folder;
  s.Find = ::FindFirstFileExW(Native(s.Folder / L"*").c_str(), FindExInfoBasic, &s.Data,
                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (s.Find != INVALID_HANDLE_VALUE) {
    s.Opened = s.HasData = true;
  } else if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
    // No entry at all (the root of an empty drive); still a folder.
    const DWORD attributes = ::GetFileAttributesW(Native(s.Folder).c_str());
    s.Opened =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
}

FolderReader::~FolderReader() {
  if (state_->Find != INVALID_HANDLE_VALUE) ::FindClose(state_->Find);
}

bool FolderReader::IsOpen() const {
  return state_->Opened;
}

bool FolderReader::Next(std::string& name, EntryKind& kind) {
  State& s = *state_;
  for (;;) {
    if (!s.HasData) {
      if (s.Find == INVALID_HANDLE_VALUE || !::FindNextFileW(s.Find, &s.Data)) return false;
    }
    s.HasData = false;
    const wchar_t* n = s.Data.cFileName;
    if (n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0'))) continue;
    name = PathText(std::filesystem::path(n));
    const DWORD attributes = s.Data.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      kind = EntryKind::kUnknown;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      kind = EntryKind::kFolder;
    } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
      kind = EntryKind::kOther;
    } else {
      kind = EntryKind::kRegular;
    }
    return true;
  }
}

bool FolderReader::RegularFileInfo(const std::string& name, EntryKind kind, FileInfo& info) {
  if (kind == EntryKind::kFolder || kind == EntryKind::kOther) return false;
  if (!os::RegularFileInfo(state_->Folder / PathFromText(name), info)) return false;
  state_->Told(name, info);
  return true;
}

bool FolderReader::OpenRegularFile(const std::string& name, EntryKind kind, FileInfo& info,
                                   File& file) {
  file.Close();
  if (kind == EntryKind::kFolder || kind == EntryKind::kOther) return false;
  const std::filesystem::path path = state_->Folder / PathFromText(name);
  // Opening a placeholder that is recalled on opening would download it:
  // opened so that it stays where it is, and read only when it is here.
  File opened = FromHandle(::CreateFileW(
      Native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_NO_RECALL, nullptr));
  // One that cannot be opened (no right to read it, or opened by another
  // program that shares nothing) is still listed, as its attributes show it.
  if (!opened.IsOpen()) return RegularFileInfo(name, kind, info);
  BY_HANDLE_FILE_INFORMATION data{};
  if (::GetFileType(H(opened)) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(H(opened), &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return false;
  }
  FillInfo(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime,
           info);
  state_->Told(name, info);
  if (!info.OnlineOnly) file = std::move(opened);
  return true;
}

std::string LastErrorText() {
  return ErrorText(::GetLastError());
}

std::string DiskFullText() {
  return ErrorText(ERROR_DISK_FULL);
}

bool LastErrorIsDiskFull() {
  const DWORD error = ::GetLastError();
  // 1295: the user's disk quota is used up.
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == 1295;
}

bool LastErrorIsInUse() {
  const DWORD error = ::GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

std::int64_t ProcessId() {
  return static_cast<std::int64_t>(::GetCurrentProcessId());
}

std::int64_t LargestProcessId() {
  return 0xFFFFFFFF;  // a DWORD
}

bool ProcessIsRunning(std::int64_t pid) {
  if (pid <= 0 || pid > LargestProcessId()) return false;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    // Access denied means a process of another user: it is running.
    return ::GetLastError() == ERROR_ACCESS_DENIED;
  }
  DWORD code = 0;
  const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

std::string MachineIdentity() {
  std::string identity = "host:";
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  if (::GetComputerNameW(name, &length)) identity += Utf8(name, static_cast<int>(length));
  // Set up with Windows and kept for the machine's life; the 64-bit view of
  // the registry, also for a 32-bit program.
  identity += "\nmachine:";
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
    wchar_t guid[64] = {};
    DWORD bytes = sizeof guid - sizeof(wchar_t);
    DWORD type = 0;
    if (::RegQueryValueExW(key, L"MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(guid),
                           &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
      int units = 0;
      while (static_cast<DWORD>(units) < bytes / sizeof(wchar_t) && guid[units] != L'\0') ++units;
      identity += Utf8(guid, units);
    }
    ::RegCloseKey(key);
  }
  return identity;
}

std::string ProcessIdSpace() {
  return {};  // one for the whole machine
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  bool ok = true;
  const std::wstring wide = Wide(CP_UTF8, name, ok);
  const DWORD size = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  if (got >= size) return std::nullopt;
  return Utf8(value.data(), static_cast<int>(got));
}

std::filesystem::path ProgramFolder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (got == 0) return {};
    if (got < name.size()) {
      name.resize(got);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
}

std::filesystem::path UserStateFolder() {
  PWSTR folder = nullptr;
  std::filesystem::path state;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
    state = std::filesystem::path(folder) / L"Sarumo";
  }
  ::CoTaskMemFree(folder);
  return state;
}

bool KeepsFilesBesideProgram() {
  return true;
}

bool IsUsersFolder(const std::filesystem::path& folder) {
  const DWORD attributes = ::GetFileAttributesW(Native(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  // A hidden file that goes when it is closed.
  const std::filesystem::path probe =
      folder / (L".sarumo-probe-" + std::to_wstring(::GetCurrentProcessId()));
  const HANDLE made = ::CreateFileW(Native(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (made == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(made);
  return true;
}

std::uint64_t PhysicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

bool FlushFileSystem(const std::filesystem::path&) {
  // Flushing a whole volume takes an administrator; callers flush each file.
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

bool FlushFile(const std::filesystem::path& path) {
  File file = FromHandle(::CreateFileW(Native(path).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) return false;
  if (::GetFileType(H(file)) != FILE_TYPE_DISK) {
    ::SetLastError(ERROR_BAD_FILE_TYPE);
    return false;
  }
  return ::FlushFileBuffers(H(file)) != 0;
}

bool FlushFolder(const std::filesystem::path& folder) {
  // Renames are written through (see Replace), so a folder's entries need no
  // flush of their own; what is left to check is that it is a folder.
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  const DWORD attributes = ::GetFileAttributesW(Native(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::SetLastError(ERROR_DIRECTORY);
    return false;
  }
  return true;
}

bool IdentityOf(const std::filesystem::path& path, FileIdentity& id) {
  File file = FromHandle(
      ::CreateFileW(Native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.IsOpen() || !::GetFileInformationByHandle(H(file), &info)) return false;
  id.Volume = info.dwVolumeSerialNumber;
  id.Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool IdentityOfFile(const File& file, FileIdentity& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.IsOpen() || !::GetFileInformationByHandle(H(file), &info)) return false;
  id.Volume = info.dwVolumeSerialNumber;
  id.Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

LinkResult HardLink(const std::filesystem::path& existing, const std::filesystem::path& link) {
  if (::CreateHardLinkW(Native(link).c_str(), Native(existing).c_str(), nullptr) != 0) {
    return LinkResult::kDone;
  }
  switch (::GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return LinkResult::kTaken;
    case ERROR_INVALID_FUNCTION:  // FAT, exFAT
    case ERROR_NOT_SUPPORTED:
    case ERROR_TOO_MANY_LINKS:
      return LinkResult::kNotSupported;
    default:
      return LinkResult::kFailed;
  }
}

bool RefusesReplacement(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(Native(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool MayMoveNow(const std::filesystem::path& path) {
  const HANDLE h = ::CreateFileW(
      Native(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return true;
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return true;
  ::SetLastError(error);
  return false;
}

// NTFS, FAT and SMB shares match names without regard to case. A folder
// can be marked to tell case apart, but treating it as one that does not
// only ever makes the batch more careful.
bool FolderIgnoresCase(const std::filesystem::path&) {
  return true;
}

std::string CaseFolded(std::string_view name) {
  bool ok = false;
  std::wstring wide = Wide(CP_UTF8, name, ok);
  if (!ok || wide.empty()) return std::string(name);
  const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
  if (n <= 0) return std::string(name);
  std::wstring upper(static_cast<std::size_t>(n), L'\0');
  ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                  static_cast<int>(wide.size()), upper.data(), n, nullptr, nullptr, 0);
  return Utf8(upper.data(), n);
}

bool CanCreateIn(const std::filesystem::path& folder) {
  // Opening the folder for adding a file asks its access rights, and
  // creates nothing.
  File handle = FromHandle(::CreateFileW(
      Native(folder).c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle.IsOpen();
}

bool ResolveForWriting(const std::filesystem::path& path, ResolvedPath& resolved) {
  // The name as given, not Native's: its "\\?\" form would keep the dots
  // and blanks that the system drops from every other form.
  const std::wstring name = path.wstring();
  if (name.empty()) return false;
  const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return false;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return false;
  full.resize(length);
  // A ':' after the drive is a stream: "C:\dir\a.csv:x", "\\?\C:\a.csv:x".
  std::wstring_view rest = full;
  if (rest.rfind(LR"(\\?\)", 0) == 0 || rest.rfind(LR"(\\.\)", 0) == 0) rest.remove_prefix(4);
  if (rest.size() >= 2 && rest[1] == L':' &&
      ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'a' && rest[0] <= L'z'))) {
    rest.remove_prefix(2);
  }
  resolved.Stream = rest.find(L':') != std::wstring_view::npos;
  resolved.Path = std::filesystem::path(full);
  return true;
}

std::string Cp932ToUtf8(std::string_view sjis, std::string_view bad) {
  bool ok = false;
  const std::wstring whole = Wide(932, sjis, ok);
  if (ok && !HasWindowsOnly(whole)) return Utf8(whole.data(), static_cast<int>(whole.size()));
  return Stepwise(sjis, bad, [](std::string_view in, std::string& out) -> std::size_t {
    const unsigned char c = static_cast<unsigned char>(in[0]);
    const std::size_t n = ::IsDBCSLeadByteEx(932, c) && in.size() >= 2 ? 2 : 1;
    bool valid = false;
    const std::wstring w = Wide(932, in.substr(0, n), valid);
    if (!valid || HasWindowsOnly(w)) return 0;
    out += Utf8(w.data(), static_cast<int>(w.size()));
    return n;
  });
}

std::string Utf8ToCp932(std::string_view utf8, std::string_view bad) {
  bool ok = false;
  const std::wstring whole = Wide(CP_UTF8, utf8, ok);
  std::string out;
  if (ok && ToCp932(whole, out)) return out;
  return Stepwise(utf8, bad, [](std::string_view in, std::string& piece) -> std::size_t {
    const std::size_t n = Utf8SequenceLength(in);
    if (n == 0) return 0;
    bool valid = false;
    const std::wstring w = Wide(CP_UTF8, in.substr(0, n), valid);
    return valid && ToCp932(w, piece) ? n : 0;
  });
}

bool LocalTime(std::int64_t unixSeconds, std::tm& out) {
  const auto t = static_cast<std::time_t>(unixSeconds);
  return ::localtime_s(&out, &t) == 0;
}

namespace {

std::atomic<std::atomic<bool>*> interruptFlag{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::atomic<bool>* flag = interruptFlag.exchange(nullptr);
  if (flag == nullptr) return FALSE;  // the second time: the default, which ends the program
  flag->store(true);
  return TRUE;
}

}  // namespace

InterruptCatcher::InterruptCatcher(std::atomic<bool>& flag) {
  interruptFlag.store(&flag);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptCatcher::~InterruptCatcher() {
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  interruptFlag.store(nullptr);
}

bool BlockSessionEnd(std::uintptr_t window, std::string_view reason) {
  bool ok = true;
  const std::wstring text = Wide(CP_UTF8, reason, ok);
  return ok && ::ShutdownBlockReasonCreate(reinterpret_cast<HWND>(window), text.c_str()) != 0;
}

void AllowSessionEnd(std::uintptr_t window) {
  ::ShutdownBlockReasonDestroy(reinterpret_cast<HWND>(window));
}

std::vector<std::string> CommandLineArguments(int, char**) {
  // The narrow argv went through the ANSI code page; the wide command line
  // has every name as it was typed. Split with every backslash as itself,
  // so that "D:\" is the drive's root folder (see SplitCommandLine).
  const wchar_t* line = ::GetCommandLineW();
  std::vector<std::string> args = SplitCommandLine(Utf8(line, static_cast<int>(std::wcslen(line))));
  if (!args.empty()) args.erase(args.begin());  // the program's name
  return args;
}

void PrepareConsoleOutput(std::FILE* stream) {
  if (!IsConsole(stream)) return;
  // Lets the console understand the sequences a progress line uses.
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  static std::once_flag once;
  std::call_once(once, [] {
    savedConsoleCodePage = ::GetConsoleOutputCP();
    if (savedConsoleCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
      std::atexit(RestoreConsoleCodePage);
    } else {
      savedConsoleCodePage = 0;
    }
  });
}

void BinaryOutput(std::FILE* stream) {
  std::fflush(stream);
  ::_setmode(::_fileno(stream), _O_BINARY);
}

bool IsTerminal(std::FILE* stream) {
  return IsConsole(stream);
}

}  // namespace sarumo::os
