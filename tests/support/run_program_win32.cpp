// RunProgram with CreateProcessW: a wide command line quoted the way a
// user types it, and the capture files handed down as its standard handles.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <iterator>

#include "run_program.h"
#include "scratch_dir.h"

namespace sarumo::test {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  }
  return out;
}

// Appends `arg` in quotes, as Explorer and a script pass it, with every
// backslash as it is: a folder may end in one just before the closing quote
// ("D:\"). The programs split their command lines so (SplitCommandLine); no
// argument of theirs holds a quote.
void AppendArgument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  line += L'"' + arg + L'"';
}

// This process's environment with `set` (name=value) in place of any
// variables of those names, as the sorted, doubly terminated block
// CreateProcessW takes.
std::wstring EnvironmentWith(const std::vector<std::wstring>& set) {
  std::vector<std::wstring> entries;
  auto replaced = [&set](const wchar_t* entry) {
    for (const std::wstring& s : set) {
      const std::size_t name = s.find(L'=') + 1;  // with the "="
      if (::_wcsnicmp(entry, s.c_str(), name) == 0) return true;
    }
    return false;
  };
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p != L'\0'; p += std::wcslen(p) + 1) {
      if (!replaced(p)) entries.emplace_back(p);
    }
    ::FreeEnvironmentStringsW(block);
  }
  entries.insert(entries.end(), set.begin(), set.end());
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return ::_wcsicmp(a.c_str(), b.c_str()) < 0;
  });
  std::wstring environment;
  for (const std::wstring& e : entries) environment += e + L'\0';
  environment += L'\0';
  return environment;
}

HANDLE Inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The captured text with the line ends of a Windows program's text output
// ("\r\n") read as "\n".
std::string ReadCaptured(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                          bool utcTime, const Environment& environment) {
  std::vector<std::wstring> set;
  if (utcTime) set.push_back(L"TZ=UTC0");
  for (const auto& [name, value] : environment) set.push_back(Wide(name) + L"=" + Wide(value));
  ProgramOutcome run;
  ScratchDir capture;
  const std::filesystem::path outPath = capture / "out";
  const std::filesystem::path errPath = capture / "err";
  // Wine, on a busy machine, now and then fails to start a process: a few
  // tries, so that the test is about the program and not about that.
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(500);
    const HANDLE in = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = Inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = Inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    const std::wstring application = Wide(program);
    std::wstring line;
    AppendArgument(line, application);
    for (const std::string& a : args) AppendArgument(line, Wide(a));
    std::wstring block = set.empty() ? std::wstring() : EnvironmentWith(set);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    started =
        in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
        ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                         CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                         block.empty() ? nullptr : block.data(), nullptr, &startup, &process) != 0;
    for (HANDLE h : {in, out, err}) {
      if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
    if (started) {
      ::CloseHandle(process.hThread);
      ::WaitForSingleObject(process.hProcess, INFINITE);
      DWORD code = 0;
      if (::GetExitCodeProcess(process.hProcess, &code)) run.Status = static_cast<int>(code);
      ::CloseHandle(process.hProcess);
    }
  }
  run.Out = ReadCaptured(outPath);
  run.Err = ReadCaptured(errPath);
  return run;
}

}  // namespace sarumo::test
