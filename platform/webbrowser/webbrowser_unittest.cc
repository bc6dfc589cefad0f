// The browser control on a virtual display, through the embedding
// interfaces a host uses: pages show, navigations fire their events in the
// browser's order and can be cancelled, window.external reaches the host
// and the host reaches the page's script, right clicks and focus are
// handed to the host.

#include <dlfcn.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "browser_host_test_util.h"
#include "gtest/gtest.h"
#include "platform/class_prepare.h"
#include "platform/com.h"
#include "platform/input.h"
#include "platform/window_manager.h"
#include "support/display_backend.h"
#include "support/message_window.h"
#include "support/no_hang.h"
#include "support/pump_messages.h"
#include "support/temp_folder.h"

namespace webbrowser {
namespace {

using test_support::DisplayBackend;
using test_support::PumpMessagesUntil;

const wchar_t kTopClass[] = L"WebBrowserTestTop";
// The page's first block: a colour the screen is checked for.
const uint32_t kPageColour = 0xE03020;

// The top-level window a test's browser lives in: it records the keys it
// gets.
std::vector<WPARAM>* g_top_keys = nullptr;
// The layer's notices that the browser's class is ready, as the top-level
// window got them.
const UINT kBrowserReadyMessage = WM_APP + 7;
int g_top_ready_notices = 0;

LRESULT CALLBACK TopProc(HWND hwnd,
                         UINT message,
                         WPARAM wparam,
                         LPARAM lparam) {
  if (message == kBrowserReadyMessage)
    ++g_top_ready_notices;
  if (message == WM_KEYDOWN && g_top_keys)
    g_top_keys->push_back(wparam);
  if (message == WM_LBUTTONDOWN)
    SetFocus(hwnd);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND MakeTopWindow() {
  static bool registered = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &TopProc;
    wc.lpszClassName = kTopClass;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    return RegisterClassExW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  HWND hwnd = CreateWindowExW(0, kTopClass, L"pages", WS_POPUP | WS_VISIBLE, 0,
                              0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(hwnd);
  return hwnd;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Two pages: the first a coloured block with a link to the second, and the
// functions the host calls.
struct Site {
  Site() {
    WriteFile(folder.Path("first.html"),
              "<html><body style='margin:0;background:#ffffff'>"
              "<a id='next' href='second.html' style='display:block;"
              "height:120px;background:#e03020'>next</a>"
              "<script>var paused = 0;"
              "function onPause() { paused += 1; return paused; }"
              "function echoThrough(a, b) {"
              "  return window.external.Echo(a, b, 7); }"
              "function unknownMember() {"
              "  return typeof window.external.Nothing; }"
              "function seen() { return document.visibilityState; }"
              "</script></body></html>");
    WriteFile(folder.Path("form.html"),
              "<html><body style='margin:0'>"
              "<input id='q' style='width:300px;height:60px'>"
              "<script>function typed() {"
              "  return document.getElementById('q').value; }"
              "function focused() {"
              "  return document.hasFocus() &&"
              "      document.activeElement.id == 'q' ? 'yes' : 'no'; }"
              "</script></body></html>");
    WriteFile(folder.Path("second.html"),
              "<html><body style='background:#2040e0'>second</body></html>");
  }
  std::wstring Url(const std::string& name) const {
    return L"file://" + folder.WidePath(name);
  }
  test_support::TempFolder folder;
};

bool Mapped(const char* library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(library) != std::string::npos)
      return true;
  }
  return false;
}

// Runs |body| on a virtual display. A page's first load starts the web
// engine's processes: a program's start, not a wait, on a loaded machine.
void OnDisplay(const std::function<void()>& body) {
  test_support::RunOnDisplayBackend(DisplayBackend::kX11, {}, [&] {
    test_support::ScopedPumpBound bound(test_support::kProgramNoHangMs);
    body();
  });
}

// Runs |body| with a top-level window and a browser at (20, 20)-(380, 280)
// in it, on a virtual display.
void WithBrowser(const std::function<void(HWND, TestHost*)>& body) {
  OnDisplay([&] {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    HWND top = MakeTopWindow();
    {
      TestHost host(top);
      RECT place = {20, 20, 380, 280};
      ASSERT_TRUE(host.Create(place));
      body(top, &host);
      host.Destroy();
    }
    DestroyWindow(top);
    OleUninitialize();
  });
}

// Runs |body| with a browser at (20, 20)-(180, 180) in a panel of a
// top-level window, showing first.html, on a virtual display.
void WithPageInPanel(const std::function<void(HWND, HWND, TestHost*)>& body) {
  OnDisplay([&] {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    HWND top = MakeTopWindow();
    HWND panel =
        CreateWindowExW(0, kTopClass, L"panel", WS_CHILD | WS_VISIBLE, 0, 0,
                        200, 200, top, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, panel);
    {
      TestHost host(panel);
      RECT place = {20, 20, 180, 180};
      ASSERT_TRUE(host.Create(place));
      Site site;
      ASSERT_TRUE(host.Load(site.Url("first.html")));
      body(top, panel, &host);
      host.Destroy();
    }
    DestroyWindow(top);
    OleUninitialize();
  });
}

TEST(WebBrowser, ShowsAPageWithItsEventsInTheBrowsersOrder) {
  WithBrowser([](HWND, TestHost* host) {
    Site site;
    ASSERT_TRUE(host->Load(site.Url("first.html")));
    std::wstring url = site.Url("first.html");
    std::vector<BrowserEvent> expected = {{DISPID_BEFORENAVIGATE2, url},
                                          {DISPID_NAVIGATECOMPLETE2, url},
                                          {DISPID_COMMANDSTATECHANGE, L""},
                                          {DISPID_COMMANDSTATECHANGE, L""},
                                          {DISPID_DOCUMENTCOMPLETE, url}};
    EXPECT_EQ(expected, host->events);
    // The page's block, 20 pixels into the window.
    EXPECT_EQ(kPageColour, test_support::AwaitScreenPixel(60, 60, kPageColour));
    EXPECT_TRUE(Mapped("libwebkit2gtk"));
    // The page's pixels come in shared memory: the GPU's driver is not
    // loaded to look up a device for buffers never shared.
    EXPECT_FALSE(Mapped("libEGL_"));
  });
}

// The engine's allocator keeps no thread waking the program while pages
// show: the pump gives its free pages back with the toolkit's own work.
TEST(WebBrowser, PagesLeaveTheEnginesAllocatorNoThreadOfItsOwn) {
  WithBrowser([](HWND, TestHost* host) {
    void* library =
        dlopen("libjavascriptcoregtk-4.1.so.0", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library);
    // 0: no thread, 1: polling, 2: its last sleep before it ends.
    const auto* state =
        static_cast<const int*>(dlsym(library, "pas_scavenger_current_state"));
    dlclose(library);
    if (!state)
      GTEST_SKIP() << "the engine's allocator is not the one expected";
    Site site;
    // Each load frees what the one before made.
    for (const char* page : {"first.html", "second.html", "first.html"}) {
      ASSERT_TRUE(host->Load(site.Url(page)));
      EXPECT_EQ(0, *state) << page;
    }
    ASSERT_EQ(kPageColour, test_support::AwaitScreenPixel(60, 60, kPageColour));
    EXPECT_EQ(0, *state);
  });
}

TEST(WebBrowser, ALinkClickCanBeCancelled) {
  WithBrowser([](HWND, TestHost* host) {
    Site site;
    ASSERT_TRUE(host->Load(site.Url("first.html")));
    ASSERT_EQ(kPageColour, test_support::AwaitScreenPixel(60, 60, kPageColour));
    host->cancel = [](const std::wstring& url) {
      return url.find(L"second.html") != std::wstring::npos;
    };
    host->events.clear();
    test_support::Person person;
    person.Click(100, 60);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !host->events.empty(); }));
    EXPECT_EQ(DISPID_BEFORENAVIGATE2, host->events[0].id);
    EXPECT_EQ(site.Url("second.html"), host->events[0].url);
    // The page stays: the next navigation the host allows completes, and
    // nothing of the cancelled one came before it.
    host->cancel = nullptr;
    ASSERT_TRUE(host->Load(site.Url("second.html")));
    EXPECT_EQ(2u, std::count_if(host->events.begin(), host->events.end(),
                                [](const BrowserEvent& event) {
                                  return event.id == DISPID_BEFORENAVIGATE2;
                                }));
    EXPECT_EQ(1u, std::count_if(host->events.begin(), host->events.end(),
                                [](const BrowserEvent& event) {
                                  return event.id == DISPID_NAVIGATECOMPLETE2;
                                }));
    EXPECT_EQ(0x2040E0u, test_support::AwaitScreenPixel(60, 60, 0x2040E0));
  });
}

// A first load that came to nothing holds back no later load: one the host
// stopped before or after it began, one of a file the page cannot show.
// Each case starts an engine of its own, so each is a test of its own: on a
// loaded machine the three in one test ran past the suite's bound.
struct NothingCameCase {
  const char* name;
  const char* first;
  bool await_start;  // The host stops it once its navigation began.
  bool stop;
};

void PrintTo(const NothingCameCase& c, std::ostream* os) {
  *os << c.name;
}

class FirstLoadCameToNothing : public testing::TestWithParam<NothingCameCase> {
};

TEST_P(FirstLoadCameToNothing, HoldsNoLaterLoad) {
  const NothingCameCase& c = GetParam();
  WithBrowser([&c](HWND, TestHost* host) {
    Site site;
    WriteFile(site.folder.Path("data.bin"), std::string("\x01\x02\0", 3));
    BSTR url = SysAllocString(site.Url(c.first).c_str());
    ASSERT_EQ(S_OK, host->browser()->Navigate(url, nullptr, nullptr, nullptr,
                                              nullptr));
    SysFreeString(url);
    if (c.await_start)
      ASSERT_TRUE(PumpMessagesUntil([&] { return !host->events.empty(); }));
    if (c.stop)
      ASSERT_EQ(S_OK, host->browser()->Stop());
    EXPECT_TRUE(host->Load(site.Url("second.html")));
    EXPECT_EQ(0x2040E0u, test_support::AwaitScreenPixel(60, 60, 0x2040E0));
  });
}

INSTANTIATE_TEST_SUITE_P(
    WebBrowser,
    FirstLoadCameToNothing,
    testing::Values(
        NothingCameCase{"StoppedBeforeItBegan", "first.html", false, true},
        NothingCameCase{"StoppedOnceBegun", "first.html", true, true},
        NothingCameCase{"AFileThePageCannotShow", "data.bin", false, false}),
    [](const testing::TestParamInfo<NothingCameCase>& info) {
      return std::string(info.param.name);
    });

// The page's window follows a window between the browser and its top-level
// window: hidden, shown and moved with it, though the browser's own window
// never moved in its parent.
TEST(WebBrowser, ThePageFollowsTheWindowsAboveIt) {
  WithPageInPanel([](HWND, HWND panel, TestHost*) {
    EXPECT_EQ(kPageColour, test_support::AwaitScreenPixel(60, 60, kPageColour));
    ShowWindow(panel, SW_HIDE);
    EXPECT_EQ(0xFFFFFFu, test_support::AwaitScreenPixel(60, 60, 0xFFFFFF));
    ShowWindow(panel, SW_SHOWNA);
    EXPECT_EQ(kPageColour, test_support::AwaitScreenPixel(60, 60, kPageColour));
    MoveWindow(panel, 150, 0, 200, 200, TRUE);
    EXPECT_EQ(kPageColour,
              test_support::AwaitScreenPixel(210, 60, kPageColour));
    EXPECT_EQ(0xFFFFFFu, test_support::AwaitScreenPixel(60, 60, 0xFFFFFF));
  });
}

// A page nobody sees is told so, and holds back its timers and painting:
// behind a hidden panel or in a minimised window.
TEST(WebBrowser, APageNobodySeesIsToldItIsHidden) {
  WithPageInPanel([](HWND top, HWND panel, TestHost* host) {
    const auto told = [host](const std::wstring& state) {
      return PumpMessagesUntil([&] {
        VARIANT result;
        VariantInit(&result);
        const bool same = host->CallPage(L"seen", {}, &result) == S_OK &&
                          result.vt == VT_BSTR && state == result.bstrVal;
        VariantClear(&result);
        return same;
      });
    };
    const struct {
      const char* what;
      HWND window;
      int show;
      const wchar_t* state;
    } steps[] = {
        {"shown", top, SW_SHOWNA, L"visible"},
        {"panel hidden", panel, SW_HIDE, L"hidden"},
        {"panel shown", panel, SW_SHOWNA, L"visible"},
        {"window minimised", top, SW_MINIMIZE, L"hidden"},
        {"window restored", top, SW_RESTORE, L"visible"},
    };
    for (const auto& step : steps) {
      ShowWindow(step.window, step.show);
      EXPECT_TRUE(told(step.state)) << step.what;
    }
    EXPECT_EQ(kPageColour, test_support::AwaitScreenPixel(60, 60, kPageColour));
  });
}

TEST(WebBrowser, ThePageAndTheHostCallEachOther) {
  WithBrowser([](HWND, TestHost* host) {
    TestExternal external;
    host->external = &external;
    Site site;
    ASSERT_TRUE(host->Load(site.Url("first.html")));
    struct Case {
      const wchar_t* function;
      std::vector<std::wstring> arguments;
      VARTYPE type;
      std::wstring text;
      LONG number;
    } cases[] = {
        // The host calls the page, which calls the host back through
        // window.external and answers what it got.
        {L"echoThrough", {L"play", L"42"}, VT_BSTR, L"play|42|7", 0},
        {L"onPause", {}, VT_I4, L"", 1},
        {L"onPause", {}, VT_I4, L"", 2},
        // A name the host does not know is no member.
        {L"unknownMember", {}, VT_BSTR, L"undefined", 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.function);
      VARIANT result;
      VariantInit(&result);
      ASSERT_EQ(S_OK, host->CallPage(c.function, c.arguments, &result));
      ASSERT_EQ(c.type, result.vt);
      if (c.type == VT_BSTR)
        EXPECT_EQ(c.text, std::wstring(result.bstrVal));
      else
        EXPECT_EQ(c.number, result.lVal);
      VariantClear(&result);
    }
    EXPECT_EQ(std::vector<std::wstring>{L"play|42|7"}, external.calls);
    // A function the page does not have.
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(DISP_E_UNKNOWNNAME, host->CallPage(L"absent", {}, &result));
  });
}

TEST(WebBrowser, RightClicksAndFocusAreTheHosts) {
  WithBrowser([](HWND top, TestHost* host) {
    Site site;
    ASSERT_TRUE(host->Load(site.Url("first.html")));
    ASSERT_EQ(kPageColour, test_support::AwaitScreenPixel(60, 60, kPageColour));
    test_support::Person person;
    person.RightClick(100, 200);
    EXPECT_TRUE(PumpMessagesUntil([&] { return host->context_menus == 1; }));
    // A click in the page gives the browser's window the focus; a click
    // beside it gives it back, and keys go to the window again.
    HWND browser = host->browser_window();
    ASSERT_NE(nullptr, browser);
    person.Click(100, 200);
    EXPECT_TRUE(PumpMessagesUntil([&] { return GetFocus() == browser; }));
    person.Click(390, 290);
    EXPECT_TRUE(PumpMessagesUntil([&] { return GetFocus() == top; }));
    std::vector<WPARAM> keys;
    g_top_keys = &keys;
    person.Key('Q', true);
    person.Key('Q', false);
    EXPECT_TRUE(PumpMessagesUntil([&] { return !keys.empty(); }));
    g_top_keys = nullptr;
    EXPECT_EQ(WPARAM('Q'), keys.empty() ? 0 : keys[0]);
  });
}

// The top-level window is destroyed while its page still has work of its
// own on the display windows (here the focus it was just given): the
// page's toolkit goes on after the top-level window's display window went,
// without an error of the display's ending the program. Another page
// shows after.
TEST(WebBrowser, ATopLevelWindowDestroyedUnderItsBusyPage) {
  WithBrowser([](HWND top, TestHost* host) {
    Site site;
    ASSERT_TRUE(host->Load(site.Url("first.html")));
    ASSERT_EQ(kPageColour, test_support::AwaitScreenPixel(60, 60, kPageColour));
    HWND browser = host->browser_window();
    SetFocus(browser);
    ASSERT_EQ(browser, GetFocus());
    DestroyWindow(top);
    HWND other = MakeTopWindow();
    {
      TestHost second(other);
      ASSERT_TRUE(second.Create(RECT{20, 20, 380, 280}));
      EXPECT_TRUE(second.Load(site.Url("second.html")));
      EXPECT_EQ(0x2040E0u, test_support::AwaitScreenPixel(60, 60, 0x2040E0));
      second.Destroy();
    }
    DestroyWindow(other);
  });
}

TEST(WebBrowser, KeysReachThePageWhileItHasTheFocus) {
  WithBrowser([](HWND top, TestHost* host) {
    Site site;
    ASSERT_TRUE(host->Load(site.Url("form.html")));
    test_support::Person person;
    // Into the text field, 20 pixels into the window.
    person.Click(100, 40);
    HWND browser = host->browser_window();
    ASSERT_TRUE(PumpMessagesUntil([&] { return GetFocus() == browser; }));
    // The field takes the focus in the page's own process, after the
    // window has it: a key typed before that goes nowhere.
    auto page_text = [&](const wchar_t* function) {
      std::wstring text;
      VARIANT result;
      VariantInit(&result);
      if (host->CallPage(function, {}, &result) == S_OK &&
          result.vt == VT_BSTR) {
        text = result.bstrVal;
      }
      VariantClear(&result);
      return text;
    };
    ASSERT_TRUE(
        PumpMessagesUntil([&] { return page_text(L"focused") == L"yes"; }));
    person.Type(L"abc");
    std::wstring typed;
    EXPECT_TRUE(PumpMessagesUntil([&] {
      typed = page_text(L"typed");
      return typed == L"abc";
    }));
    EXPECT_EQ(L"abc", typed);
  });
}

// The variables of the process, in order.
std::vector<std::string> Environment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry)
    variables.push_back(*entry);
  return variables;
}

// The module loads and the toolkit starts on the layer's thread while the
// window's thread goes on; that thread then makes browsers that show pages.
// The program's locale stays its own, and so does its environment: other
// threads read it meanwhile, which a change made then can crash.
TEST(WebBrowser, PreparedAwayFromTheWindowsThreadItShowsPages) {
  OnDisplay([] {
    setenv("LC_ALL", "C.UTF-8", 1);
    const std::string locale = setlocale(LC_ALL, nullptr);
    const std::vector<std::string> environment = Environment();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    HWND top = MakeTopWindow();
    EXPECT_EQ(S_OK, PlatformPrepareClass(CLSID_WebBrowser, top,
                                         kBrowserReadyMessage));
    // A second asker is told as well.
    EXPECT_EQ(S_OK, PlatformPrepareClass(CLSID_WebBrowser, top,
                                         kBrowserReadyMessage));
    ASSERT_TRUE(PumpMessagesUntil([&] { return g_top_ready_notices == 2; }));
    EXPECT_TRUE(Mapped("libwebkit2gtk"));
    EXPECT_EQ(S_FALSE, PlatformPrepareClass(CLSID_WebBrowser, top,
                                            kBrowserReadyMessage));
    EXPECT_EQ(locale, setlocale(LC_ALL, nullptr));
    {
      TestHost host(top);
      RECT place = {20, 20, 380, 280};
      ASSERT_TRUE(host.Create(place));
      Site site;
      ASSERT_TRUE(host.Load(site.Url("first.html")));
      EXPECT_EQ(kPageColour,
                test_support::AwaitScreenPixel(60, 60, kPageColour));
      EXPECT_EQ(environment, Environment());
      host.Destroy();
    }
    DestroyWindow(top);
    OleUninitialize();
  });
}

// Held, a preparation asked for waits: nothing is loaded on its account
// (the apartment's end, which waits for its preparations, finds none) until
// the last hold ends; then it loads and its asker is told.
TEST(WebBrowser, AHeldPreparationStartsWhenTheLastHoldEnds) {
  OnDisplay([] {
    HWND top = MakeTopWindow();
    PlatformHoldClassPreparations();
    PlatformHoldClassPreparations();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    EXPECT_EQ(S_OK, PlatformPrepareClass(CLSID_WebBrowser, top,
                                         kBrowserReadyMessage));
    // One hold of two ends; the apartment's end would wait for a load.
    PlatformReleaseClassPreparations();
    CoUninitialize();
    EXPECT_FALSE(Mapped("webbrowser.so"));
    EXPECT_EQ(0, g_top_ready_notices);
    PlatformReleaseClassPreparations();
    ASSERT_TRUE(PumpMessagesUntil([&] { return g_top_ready_notices == 1; }));
    EXPECT_TRUE(Mapped("libwebkit2gtk"));
    EXPECT_EQ(S_FALSE, PlatformPrepareClass(CLSID_WebBrowser, top,
                                            kBrowserReadyMessage));
    DestroyWindow(top);
  });
}

}  // namespace
}  // namespace webbrowser
