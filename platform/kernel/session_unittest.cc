#include "platform/session.h"

#include <stdlib.h>

#include <vector>

#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace {

std::vector<UINT>* g_requests = nullptr;

BOOL WINAPI RecordExit(UINT flags, DWORD reason) {
  g_requests->push_back(flags);
  return TRUE;
}

// Nothing here may reach the machine: every case is a recorder, a command
// that does nothing, or no command at all.
TEST(SessionTest, ExitWindowsGoesToTheHandlerOrTheConfiguredCommandOnly) {
  std::vector<UINT> requests;
  g_requests = &requests;
  PlatformSetExitWindowsHandler(&RecordExit);
  EXPECT_TRUE(ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE, 0));
  PlatformSetExitWindowsHandler(nullptr);
  EXPECT_EQ(std::vector<UINT>{5u}, requests);

  unsetenv("PLATFORM_EXIT_WINDOWS_COMMAND");
  EXPECT_FALSE(ExitWindowsEx(EWX_SHUTDOWN, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());

  setenv("PLATFORM_EXIT_WINDOWS_COMMAND", "true", 1);
  EXPECT_TRUE(ExitWindowsEx(EWX_SHUTDOWN, 0));
  setenv("PLATFORM_EXIT_WINDOWS_COMMAND", "false", 1);
  EXPECT_FALSE(ExitWindowsEx(EWX_SHUTDOWN, 0));
  unsetenv("PLATFORM_EXIT_WINDOWS_COMMAND");
}

}  // namespace
