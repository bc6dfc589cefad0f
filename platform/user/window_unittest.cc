// Window classes, windows, window procedures, destruction.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/user.h"

namespace {

// Where the window procedures record messages. They are plain functions that know nothing of the
// fixture, so the running test's log is reached through this pointer; null means nothing is
// recorded.
std::vector<UINT>* g_log = nullptr;
// The lpCreateParams of the latest WM_NCCREATE that LoggingProc saw.
LPVOID g_create_param = nullptr;

// Records each message before handling it, so the log shows the order of arrival. The odd answer
// to WM_USER + 7 lets a test tell that a message came as far as this procedure and not just to
// DefWindowProcW.
LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_log)
    g_log->push_back(msg);
  // lp points to a CREATESTRUCTW only for the creation messages, so it may be read as one only
  // after this check.
  if (msg == WM_NCCREATE)
    g_create_param = reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams;
  if (msg == WM_USER + 7)
    return 1234;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Gives each test a window class of its own whose windows log to log_. The counter is static and
// runs on across tests, so the first gets QirvoTestWindow1, the next QirvoTestWindow2, and a class
// left behind by one cannot disturb another.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    class_name_ = L"QirvoTestWindow" + std::to_wstring(++counter);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LoggingProc;
    // Room for two pointer-sized values, at offsets 0 and sizeof(LONG_PTR).
    // WindowLongsAndSubclassing uses the first and checks that the offset after the second is
    // refused.
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.lpszClassName = class_name_.c_str();
    atom_ = RegisterClassExW(&wc);
    // A fatal failure here keeps the test body from running without its class.
    ASSERT_NE(atom_, 0);
    g_log = &log_;
  }
  void TearDown() override {
    // Cleared first: log_ goes away with the fixture, and a message arriving later must not be
    // written to it.
    g_log = nullptr;
    UnregisterClassW(class_name_.c_str(), nullptr);
  }
  // |parent| becomes the parent with WS_CHILD and the owner without it; HWND_MESSAGE makes a
  // message-only window. The class must have no windows left when TearDown unregisters it, so
  // tests destroy what they create here.
  HWND Create(HWND parent = nullptr,
              DWORD style = 0,
              LPVOID param = nullptr,
              const wchar_t* title = L"title") {
    return CreateWindowExW(0, class_name_.c_str(), title, style, 1, 2, 30, 40,
                           parent, nullptr, nullptr, param);
  }

  std::wstring class_name_;
  ATOM atom_ = 0;
  std::vector<UINT> log_;
};

TEST_F(WindowTest, CreationMessagesAndParameter) {
  // Only its address matters, as a value that could not turn up by chance; it is never read.
  int marker;
  HWND hwnd = Create(nullptr, 0, &marker);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(g_create_param, &marker);
  // The comparison is exact, so an additional message during creation fails the test just as a
  // missing one does.
  std::vector<UINT> expected = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE,
                                WM_MOVE};
  EXPECT_EQ(log_, expected);
  EXPECT_TRUE(IsWindow(hwnd));
  uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
  // Below 2^31 a handle survives being stored in a signed 32-bit integer and widened again.
  EXPECT_LT(v, uintptr_t{1} << 31);
  wchar_t name[64];
  EXPECT_EQ(GetClassNameW(hwnd, name, 64),
            static_cast<int>(class_name_.size()));
  EXPECT_EQ(std::wstring(name), class_name_);
  EXPECT_EQ(GetWindowTextW(hwnd, name, 64), 5);
  EXPECT_EQ(std::wstring(name), L"title");
  EXPECT_TRUE(SetWindowTextW(hwnd, L"other"));
  EXPECT_EQ(GetWindowTextLengthW(hwnd), 5);
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
}

// Refuses at the first message, before the window is set up: WM_CREATE must not follow, and
// neither must WM_DESTROY.
LRESULT CALLBACK RefusesNcCreate(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_log)
    g_log->push_back(msg);
  if (msg == WM_NCCREATE)
    return FALSE;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Refuses one stage later. By then the window has been through WM_NCCREATE, so it is taken down
// like a finished one, with WM_DESTROY and then WM_NCDESTROY.
LRESULT CALLBACK RefusesCreate(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_log)
    g_log->push_back(msg);
  if (msg == WM_CREATE)
    return -1;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(WindowTest, RefusedCreation) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = RefusesNcCreate;
  wc.lpszClassName = L"QirvoRefusesNcCreate";
  RegisterClassW(&wc);
  wc.lpfnWndProc = RefusesCreate;
  wc.lpszClassName = L"QirvoRefusesCreate";
  RegisterClassW(&wc);
  EXPECT_EQ(CreateWindowExW(0, L"QirvoRefusesNcCreate", L"", 0, 0, 0, 0, 0,
                            nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(log_, (std::vector<UINT>{WM_NCCREATE, WM_NCDESTROY}));
  // Emptied so that the second list holds only the second attempt's messages.
  log_.clear();
  EXPECT_EQ(CreateWindowExW(0, L"QirvoRefusesCreate", L"", 0, 0, 0, 0, 0,
                            nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(log_, (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
                                     WM_DESTROY, WM_NCDESTROY}));
  // Success here also shows that the refused windows are no longer counted against their classes,
  // since a class with windows cannot be unregistered.
  EXPECT_TRUE(UnregisterClassW(L"QirvoRefusesNcCreate", nullptr));
  EXPECT_TRUE(UnregisterClassW(L"qirvorefusescreate",
                               nullptr));  // names are case-insensitive
}

TEST_F(WindowTest, ClassRegistrationRules) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = LoggingProc;
  std::wstring upper = class_name_;
  // The same name in capitals has to be taken as the same class, so registering it fails.
  for (auto& c : upper)
    c = towupper(c);
  wc.lpszClassName = upper.c_str();
  SetLastError(0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  HWND hwnd = Create();
  // Refused while |hwnd| exists. The class stays registered, which the creation by atom and
  // GetClassInfoExW below depend on.
  EXPECT_FALSE(UnregisterClassW(class_name_.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  // By atom as well.
  HWND by_atom = CreateWindowExW(0, MAKEINTATOM(atom_), L"", 0, 0, 0, 0, 0,
                                 nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(by_atom, nullptr);
  DestroyWindow(by_atom);
  DestroyWindow(hwnd);
  WNDCLASSEXW info = {};
  info.cbSize = sizeof(info);
  EXPECT_TRUE(GetClassInfoExW(nullptr, class_name_.c_str(), &info));
  EXPECT_EQ(info.lpfnWndProc, LoggingProc);
  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClassQirvo", L"", 0, 0, 0, 0, 0, nullptr,
                            nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

// Answers WM_USER + 8 itself and passes the rest to the procedure it replaced, which it expects in
// the window's extra bytes at offset 0. The test must fill that slot before it sends anything.
LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, 0));
  if (msg == WM_USER + 8)
    return 8;
  return CallWindowProcW(previous, hwnd, msg, wp, lp);
}

TEST_F(WindowTest, WindowLongsAndSubclassing) {
  HWND hwnd = Create();
  int object;
  // SetWindowLongPtrW returns the previous value, and 0 is both a valid one and the sign of
  // failure. Clearing the last error first tells the two apart.
  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(&object)),
            0);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA),
            reinterpret_cast<LONG_PTR>(&object));
  LONG_PTR old = SetWindowLongPtrW(hwnd, GWLP_WNDPROC,
                                   reinterpret_cast<LONG_PTR>(Subclass));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(LoggingProc));
  SetWindowLongPtrW(hwnd, 0, old);  // the class's extra bytes
  // The first message is answered by Subclass, the second goes through it to LoggingProc, so both
  // procedures are shown to be in the chain.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 8, 0, 0), 8);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 7, 0, 0),
            1234);  // reaches LoggingProc
  SetLastError(0);
  // The first offset past the extra bytes: with 8-byte pointers they cover 0 to 15, and this asks
  // for 16.
  EXPECT_EQ(GetWindowLongPtrW(hwnd, 2 * sizeof(LONG_PTR)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  log_.clear();
  // Putting the old procedure back must log nothing. The exact comparison below allows only the
  // two style messages.
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, old);
  SetWindowLongPtrW(hwnd, GWL_STYLE, WS_POPUP);
  EXPECT_EQ(log_, (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE), static_cast<LONG>(WS_POPUP));
  DestroyWindow(hwnd);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, FindWindowAndMessageOnlyWindows) {
  HWND top = Create(nullptr, 0, nullptr, L"Find Me");
  HWND message_only = Create(HWND_MESSAGE, 0, nullptr, L"Hidden");
  EXPECT_EQ(FindWindowW(class_name_.c_str(), nullptr), top);
  EXPECT_EQ(FindWindowW(nullptr, L"find me"), top);
  // A message-only window is not among the top-level ones, so it is found only when HWND_MESSAGE
  // is named as the parent.
  EXPECT_EQ(FindWindowW(class_name_.c_str(), L"Hidden"), nullptr);
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, class_name_.c_str(), nullptr),
            message_only);
  // Null and not HWND_MESSAGE, although that was given as the parent at creation.
  EXPECT_EQ(GetParent(message_only), nullptr);
  HWND child = Create(top, WS_CHILD, nullptr, L"child");
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(FindWindowExW(top, nullptr, nullptr, L"child"), child);
  // The search covers one level only: a child is found through its parent, as just above, but not
  // from the desktop.
  EXPECT_EQ(FindWindowW(nullptr, L"child"), nullptr);
  HWND newer = Create(nullptr, 0, nullptr, L"Find Me");
  EXPECT_EQ(FindWindowW(class_name_.c_str(), L"Find Me"),
            newer);  // most recent first
  DestroyWindow(newer);
  DestroyWindow(top);
  // Destroying |top| took its child along.
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(FindWindowW(class_name_.c_str(), nullptr), nullptr);
  DestroyWindow(message_only);
}

struct Entry {
  HWND hwnd;
  UINT msg;
};
std::vector<Entry>* g_destroy_log = nullptr;
// Keeps only the two destruction messages, with the window each came to, so that the order can be
// compared across several windows.
LRESULT CALLBACK DestroyLogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_destroy_log && (msg == WM_DESTROY || msg == WM_NCDESTROY)) {
    g_destroy_log->push_back({hwnd, msg});
    EXPECT_TRUE(IsWindow(hwnd));  // still a window while it hears about its end
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(WindowTest, DestroyOrderParentChildrenOwned) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DestroyLogProc;
  wc.lpszClassName = L"QirvoDestroyLog";
  RegisterClassW(&wc);
  // The style decides what |parent| means: with WS_CHILD the new window is its child, with
  // WS_POPUP it is owned by it.
  auto make = [](HWND parent, DWORD style) {
    return CreateWindowExW(0, L"QirvoDestroyLog", L"", style, 0, 0, 0, 0,
                           parent, nullptr, nullptr, nullptr);
  };
  HWND parent = make(nullptr, WS_POPUP);
  HWND child = make(parent, WS_CHILD);
  HWND grandchild = make(child, WS_CHILD);
  HWND owned = make(parent, WS_POPUP);  // owned, not a child
  std::vector<Entry> log;
  g_destroy_log = &log;
  ASSERT_TRUE(DestroyWindow(parent));
  g_destroy_log = nullptr;
  // Four windows with two messages each. Fatal, because the checks below index into the log.
  ASSERT_EQ(log.size(), 8u);
  // The owned window goes first, entirely.
  EXPECT_EQ(log[0].hwnd, owned);
  EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(log[1].hwnd, owned);
  EXPECT_EQ(log[1].msg, static_cast<UINT>(WM_NCDESTROY));
  // WM_DESTROY parent first, WM_NCDESTROY children first, the window's last.
  EXPECT_EQ(log[2].hwnd, parent);
  EXPECT_EQ(log[3].hwnd, child);
  EXPECT_EQ(log[4].hwnd, grandchild);
  EXPECT_EQ(log[5].hwnd, grandchild);
  EXPECT_EQ(log[5].msg, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(log[6].hwnd, child);
  EXPECT_EQ(log[7].hwnd, parent);
  EXPECT_EQ(log[7].msg, static_cast<UINT>(WM_NCDESTROY));
  for (HWND h : {parent, child, grandchild, owned})
    EXPECT_FALSE(IsWindow(h));
  // Nothing reaches a destroyed window.
  EXPECT_EQ(SendMessageW(parent, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(parent, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(DestroyWindow(parent));
  UnregisterClassW(L"QirvoDestroyLog", nullptr);
}

// What SelfDestroyProc notes about one window: whether WM_NCDESTROY came, and how many messages
// arrived after it.
struct SelfDestroying {
  int messages_after_destroy = 0;
  bool destroyed = false;
  bool ncdestroy_last = true;
};

SelfDestroying* g_self = nullptr;

LRESULT CALLBACK SelfDestroyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  SelfDestroying* self = g_self;
  // Tested before |destroyed| is set further down, so WM_NCDESTROY does not count itself as a late
  // message.
  if (self && self->destroyed)
    ++self->messages_after_destroy;
  if (msg == WM_TIMER || msg == WM_USER + 1) {
    // Destroys itself from inside its own procedure, then keeps running.
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER + 2, 0, 0));
    // The value has to come back through DispatchMessageW even though the window no longer exists.
    return 5;
  }
  if (msg == WM_NCDESTROY && self)
    self->destroyed = true;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(WindowTest, DestroyWindowFromInsideItsProcedure) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = SelfDestroyProc;
  wc.lpszClassName = L"QirvoSelfDestroy";
  RegisterClassW(&wc);
  for (int round = 0; round < 2; ++round) {
    SelfDestroying state;
    // |state| lives for one round only, so the pointer is reset before the round ends.
    g_self = &state;
    HWND hwnd = CreateWindowExW(0, L"QirvoSelfDestroy", L"", 0, 0, 0, 0, 0,
                                HWND_MESSAGE, nullptr, nullptr, &state);
    ASSERT_NE(hwnd, nullptr);
    // Queued first, so in the first round it is dispatched before WM_USER + 1 destroys the window.
    // WM_USER + 4 is then still waiting and must disappear with the window.
    PostMessageW(hwnd, WM_USER + 3, 0, 0);
    MSG msg;
    if (round == 0) {
      // Through a dispatched posted message.
      PostMessageW(hwnd, WM_USER + 1, 0, 0);
      PostMessageW(hwnd, WM_USER + 4, 0, 0);
      ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
      DispatchMessageW(&msg);  // WM_USER + 3
      ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
      EXPECT_EQ(DispatchMessageW(&msg), 5);
    } else {
      // Through a timer: WM_TIMER arrives once the posted message is gone.
      SetTimer(hwnd, 1, 10, nullptr);
      // Once the timer's message has destroyed the window, IsWindow ends the loop; another
      // GetMessageW could wait for ever.
      while (IsWindow(hwnd) && GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(state.destroyed);
    EXPECT_EQ(state.messages_after_destroy, 0);
    // The window's remaining posted messages went with it.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      EXPECT_NE(msg.hwnd, hwnd);
    g_self = nullptr;
  }
  UnregisterClassW(L"QirvoSelfDestroy", nullptr);
}

TEST_F(WindowTest, OnlyTheOwningThreadDestroys) {
  HWND hwnd = Create();
  std::atomic<BOOL> result{TRUE};
  std::atomic<DWORD> error{0};
  std::thread([&] {
    result = DestroyWindow(hwnd);
    // The last error belongs to the thread, so it has to be read here and not after the join.
    error = GetLastError();
  }).join();
  EXPECT_FALSE(result.load());
  EXPECT_EQ(error.load(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(hwnd));
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, WindowsOfAnEndedThreadAreGone) {
  HWND hwnd = nullptr;
  // The join waits for the thread's end, and with it for the removal of the windows the thread
  // created.
  std::thread([&] { hwnd = Create(); }).join();
  EXPECT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
}

// Makes and destroys 200 windows and then checks that the next one has none of their handles, so
// that a stale handle does not soon name a different window.
TEST_F(WindowTest, StaleWindowHandleIsNotReissuedSoon) {
  std::vector<HWND> stale;
  for (int i = 0; i < 200; ++i) {
    HWND h = Create();
    stale.push_back(h);
    DestroyWindow(h);
  }
  HWND fresh = Create();
  for (HWND h : stale)
    EXPECT_NE(h, fresh);
  DestroyWindow(fresh);
}

TEST(RegisterWindowMessageTest, SameNameSameNumber) {
  UINT a = RegisterWindowMessageW(L"QirvoTestMessage");
  UINT b = RegisterWindowMessageW(L"qirvotestmessage");
  UINT c = RegisterWindowMessageW(L"QirvoOtherMessage");
  // Registered messages have numbers from 0xC000 to 0xFFFF, apart from WM_USER and the system's
  // own. Names that differ only in case share one.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

}  // namespace
