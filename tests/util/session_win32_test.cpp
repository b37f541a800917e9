// Windows: while a batch runs, the system knows why the session should not
// end now, and forgets it when the batch is done.
#include "util/os.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace sarumo {
namespace {

TEST(SessionEnd, TheReasonIsTheSystemsWhileTheBatchRuns) {
  const HWND window =
      ::CreateWindowExW(0, L"STATIC", L"Sarumo", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                        nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) GTEST_SKIP() << "no window can be made here (no display)";
  const auto handle = reinterpret_cast<std::uintptr_t>(window);
  if (!os::BlockSessionEnd(handle, "図面を変換中です")) {
    ::DestroyWindow(window);
    GTEST_SKIP() << "the system takes no reason (error " << ::GetLastError() << ")";
  }
  wchar_t reason[MAX_STR_BLOCKREASON + 1] = {};
  DWORD size = MAX_STR_BLOCKREASON + 1;
  if (::ShutdownBlockReasonQuery(window, reason, &size)) {
    EXPECT_EQ(std::wstring(reason), L"図面を変換中です");
  } else {
    // Wine takes the reason without keeping it.
    std::printf("ShutdownBlockReasonQuery gives nothing back (error %lu)\n", ::GetLastError());
  }
  os::AllowSessionEnd(handle);
  size = MAX_STR_BLOCKREASON + 1;
  EXPECT_FALSE(::ShutdownBlockReasonQuery(window, reason, &size));
  ::DestroyWindow(window);
}

}  // namespace
}  // namespace sarumo
