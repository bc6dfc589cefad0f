// Message-filter hooks: the chain CallMsgFilterW runs, its order and
// answers, removal while it runs, and the hooks that are refused.

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/user.h"

namespace {

// What the test's hooks saw, in call order: 'n' for the newest, 'o' for the
// oldest hook.
std::vector<char> g_hook_calls;
// The code the chain passed to OldestHook, kept so a test can check that it arrives unchanged
// through CallNextHookEx.
int g_hook_code = 0;
const MSG* g_hook_message = nullptr;
// When set, NewestHook unhooks this handle in the middle of a chain run; null leaves the chain
// alone.
HHOOK g_hook_to_remove = nullptr;
LRESULT g_newest_answer = 0;

LRESULT CALLBACK OldestHook(int code, WPARAM wparam, LPARAM lparam) {
  g_hook_calls.push_back('o');
  g_hook_code = code;
  g_hook_message = reinterpret_cast<const MSG*>(lparam);
  // Handles only the messages it is meant for.
  return g_hook_message->message == WM_USER + 7 ? 1 : 0;
}

LRESULT CALLBACK NewestHook(int code, WPARAM wparam, LPARAM lparam) {
  g_hook_calls.push_back('n');
  // The removal comes before CallNextHookEx, so the older hook is already gone when the chain
  // looks for its next entry.
  if (g_hook_to_remove)
    UnhookWindowsHookEx(g_hook_to_remove);
  // Zero stands for "no answer of its own": the hook then passes the message on and returns what
  // the rest of the chain says.
  if (g_newest_answer)
    return g_newest_answer;
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Hook procedures are plain functions, so their record lives at namespace scope and outlasts a
// test; SetUp clears it before the next one. Installed hooks are not removed here: a test that
// installs one also has to unhook it.
class MessageHookTest : public testing::Test {
 protected:
  void SetUp() override {
    g_hook_calls.clear();
    g_hook_message = nullptr;
    g_hook_to_remove = nullptr;
    g_newest_answer = 0;
  }
};

TEST_F(MessageHookTest, TheChainRunsNewestFirstAndAnswersForTheMessage) {
  const DWORD me = GetCurrentThreadId();
  HHOOK oldest = SetWindowsHookExW(WH_MSGFILTER, &OldestHook, nullptr, me);
  HHOOK newest = SetWindowsHookExW(WH_MSGFILTER, &NewestHook, nullptr, me);
  ASSERT_NE(nullptr, oldest);
  ASSERT_NE(nullptr, newest);

  MSG mine = {};
  mine.message = WM_USER + 7;
  EXPECT_TRUE(CallMsgFilterW(&mine, 0x5001));
  EXPECT_EQ((std::vector<char>{'n', 'o'}), g_hook_calls);
  EXPECT_EQ(0x5001, g_hook_code);
  EXPECT_EQ(&mine, g_hook_message);

  // Not the oldest's message: no hook handled it.
  MSG other = {};
  other.message = WM_USER + 8;
  // OldestHook returns 0 for WM_USER + 8 and NewestHook hands that 0 back, so the filter reports
  // FALSE although both hooks ran.
  EXPECT_FALSE(CallMsgFilterW(&other, MSGF_DIALOGBOX));

  // The newest answering itself keeps it from the older hook.
  g_hook_calls.clear();
  g_newest_answer = 1;
  EXPECT_TRUE(CallMsgFilterW(&other, MSGF_DIALOGBOX));
  EXPECT_EQ(std::vector<char>{'n'}, g_hook_calls);

  // Removed hooks run no more, and their handles are gone.
  EXPECT_TRUE(UnhookWindowsHookEx(newest));
  EXPECT_TRUE(UnhookWindowsHookEx(oldest));
  g_hook_calls.clear();
  EXPECT_FALSE(CallMsgFilterW(&mine, 0x5001));
  EXPECT_TRUE(g_hook_calls.empty());
  // Clears the error first, so the value checked below must come from the failed second removal.
  SetLastError(0);
  EXPECT_FALSE(UnhookWindowsHookEx(oldest));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE), GetLastError());
}

TEST_F(MessageHookTest, AHookRemovedWhileTheChainRunsIsSkipped) {
  const DWORD me = GetCurrentThreadId();
  HHOOK oldest = SetWindowsHookExW(WH_MSGFILTER, &OldestHook, nullptr, me);
  HHOOK newest = SetWindowsHookExW(WH_MSGFILTER, &NewestHook, nullptr, me);
  g_hook_to_remove = oldest;
  MSG mine = {};
  mine.message = WM_USER + 7;
  // OldestHook would have answered 1 for WM_USER + 7, so FALSE shows that it was skipped and not
  // merely unrecorded.
  EXPECT_FALSE(CallMsgFilterW(&mine, 0x5001));
  EXPECT_EQ(std::vector<char>{'n'}, g_hook_calls);
  g_hook_to_remove = nullptr;
  EXPECT_TRUE(UnhookWindowsHookEx(newest));
}

TEST_F(MessageHookTest, AnotherThreadsHooksRunOnlyOnThatThread) {
  const DWORD me = GetCurrentThreadId();
  HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, &OldestHook, nullptr, me);
  // Starts as TRUE so that the FALSE expected below can only have been written by the other
  // thread's call.
  BOOL elsewhere = TRUE;
  std::thread other([&elsewhere] {
    MSG mine = {};
    mine.message = WM_USER + 7;
    elsewhere = CallMsgFilterW(&mine, 0x5001);
  });
  // The join orders the other thread's writes before the reads below, so the result and the call
  // record need no lock.
  other.join();
  EXPECT_FALSE(elsewhere);
  EXPECT_TRUE(g_hook_calls.empty());
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_FALSE(CallMsgFilterW(nullptr, 0x5001));
}

TEST_F(MessageHookTest, HooksTheLayerDoesNotProvideAreRefused) {
  const DWORD me = GetCurrentThreadId();
  const int kKeyboardHook = 2;
  struct Case {
    const char* name;
    int id;
    HOOKPROC proc;
    DWORD thread;
    DWORD error;
  };
  // Each row differs in one argument from a call the first test shows to succeed, which ties the
  // error to that argument. The last row relies on no thread having the id me + 100000.
  const Case cases[] = {
      {"unknown kind", 99, &OldestHook, me, ERROR_INVALID_HOOK_FILTER},
      {"no procedure", WH_MSGFILTER, nullptr, me, ERROR_INVALID_FILTER_PROC},
      {"another kind", kKeyboardHook, &OldestHook, me,
       ERROR_CALL_NOT_IMPLEMENTED},
      {"every thread", WH_MSGFILTER, &OldestHook, 0,
       ERROR_CALL_NOT_IMPLEMENTED},
      {"no such thread", WH_MSGFILTER, &OldestHook, me + 100000,
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Two neighbouring rows expect the same error; without this reset the second could pass on the
    // value left by the first.
    SetLastError(0);
    EXPECT_EQ(nullptr,
              SetWindowsHookExW(test.id, test.proc, nullptr, test.thread));
    EXPECT_EQ(test.error, GetLastError());
  }
}

}  // namespace
