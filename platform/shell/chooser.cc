/*
 * Brings a file chooser request to an answer while the owner window is disabled. RunChooser asks
 * the installed handler if there is one, and otherwise tries the desktop portal and then Zenity.
 * Each backend goes through RunBackend, which starts it with an event and dispatches the thread's
 * messages until that event is set. ItemOfText turns the handler's texts into items, and
 * ParseFilterList reads the double-null filter form that AskHandler writes. The handler and its
 * context are shared between threads under HandlerLock.
 */
#include "platform/shell/chooser.h"

#include <ctype.h>
#include <wchar.h>
#include <wctype.h>

#include <mutex>

#include "platform/dbus/portal_file_chooser.h"
#include "platform/input.h"
#include "platform/kernel.h"
#include "platform/kernel/text.h"
#include "platform/shell/zenity_chooser.h"
#include "platform/user.h"
#include "platform/window_manager.h"

namespace platform {
namespace shell {

namespace {

struct Handler {
  PlatformChooserHandler handler = nullptr;
  void* context = nullptr;
};

std::mutex& HandlerLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

Handler& TheHandler() {
  static Handler handler;
  return handler;
}

// Percent escapes of a URI's path decoded.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits have to be there, so "a%20b" becomes "a b" while "%2" at the end and "%zz" stay
    // as they are. The check also keeps stoi from throwing.
    if (text[i] == '%' && i + 2 < text.size() && isxdigit(text[i + 1]) &&
        isxdigit(text[i + 2])) {
      out.push_back(
          static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

ChooserAnswer AskHandler(const Handler& handler,
                         const ChooserRequest& request) {
  // Each name and its joined patterns end with a null, and one more null ends the list: "Text"
  // with *.txt and *.md becomes Text\0*.txt;*.md\0\0.
  std::wstring filters;
  for (const ChooserFilter& filter : request.filters) {
    filters += filter.name + L'\0';
    for (size_t i = 0; i < filter.patterns.size(); ++i)
      filters += (i ? L";" : L"") + filter.patterns[i];
    filters += L'\0';
  }
  filters += L'\0';
  PLATFORM_CHOOSER_REQUEST asked = {};
  asked.kind = request.kind;
  asked.owner = request.owner;
  asked.multiple = request.multiple;
  // These pointers borrow from the request and from filters, so they hold only during the
  // handler's call.
  asked.title = request.title.c_str();
  asked.folder = request.folder.c_str();
  asked.filters = filters.c_str();
  // The handler counts filters from 1 and the request from 0; the way back leaves a 0 at 0 instead
  // of letting it wrap.
  asked.filter_index = static_cast<DWORD>(request.filter_index + 1);
  DWORD filter_index = asked.filter_index;
  LPCWSTR chosen = handler.handler(&asked, &filter_index, handler.context);
  ChooserAnswer answer;
  answer.filter_index = filter_index ? filter_index - 1 : 0;
  if (!chosen) {
    answer.status = ChooserAnswer::kCancelled;
    return answer;
  }
  answer.status = ChooserAnswer::kChosen;
  // An empty string ends the list, so a handler that returns just that has chosen no items, which
  // is not a cancel.
  for (LPCWSTR item = chosen; *item; item += wcslen(item) + 1)
    answer.items.push_back(ItemOfText(kernel::WideToUtf8(std::wstring(item))));
  return answer;
}

// Waits for |done| while the thread's messages are dispatched; false when
// a WM_QUIT came first (posted again for the loop outside).
bool WaitPumping(HANDLE done) {
  for (;;) {
    // MWMO_INPUTAVAILABLE also wakes for input that was already seen but left in the queue, which
    // the wait would otherwise sleep through.
    DWORD woke = MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_ALLINPUT,
                                             MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0)
      return true;
    // With one handle, index 1 means messages; any other result, such as a failed wait, ends as a
    // cancel in RunBackend.
    if (woke != WAIT_OBJECT_0 + 1)
      return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

ChooserAnswer RunBackend(ChooserBackend* backend,
                         const ChooserRequest& request,
                         bool* started) {
  // A manual-reset event stays set, so a backend that finishes before the wait begins is still
  // noticed.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  *started = backend->Start(request, done);
  ChooserAnswer answer;
  if (*started) {
    if (WaitPumping(done)) {
      answer = backend->Answer();
    } else {
      // The backend was given the event, so it is closed before the handle is.
      backend->Close();
      answer.status = ChooserAnswer::kCancelled;
    }
  }
  CloseHandle(done);
  return answer;
}

}  // namespace

ChosenItem ItemOfText(const std::string& text) {
  ChosenItem item;
  if (!text.empty() && text[0] == '/') {
    item.text = text;
  } else if (text.compare(0, 7, "file://") == 0) {
    // file:///path, or file://localhost/path.
    size_t slash = text.find('/', 7);
    std::string host = text.substr(
        7, slash == std::string::npos ? std::string::npos : slash - 7);
    if (slash != std::string::npos && (host.empty() || host == "localhost")) {
      item.text = Unescape(text.substr(slash));
    } else {
      item.has_path = false;
      item.text = text;
    }
  } else {
    item.has_path = false;
    item.text = text;
  }
  return item;
}

std::vector<ChooserFilter> ParseFilterList(LPCWSTR list) {
  std::vector<ChooserFilter> filters;
  if (!list)
    return filters;
  for (LPCWSTR at = list; *at;) {
    ChooserFilter filter;
    filter.name = at;
    at += wcslen(at) + 1;
    if (!*at)
      break;  // A name without patterns ends the list.
    std::wstring patterns = at;
    at += wcslen(at) + 1;
    size_t start = 0;
    // The end itself is allowed as a start, and the step past the last piece then ends the loop.
    // Blank pieces are dropped, but the filter is kept even without patterns, so later filters
    // keep their index.
    while (start <= patterns.size()) {
      size_t end = patterns.find(L';', start);
      if (end == std::wstring::npos)
        end = patterns.size();
      std::wstring pattern = patterns.substr(start, end - start);
      while (!pattern.empty() && pattern.front() == L' ')
        pattern.erase(0, 1);
      while (!pattern.empty() && pattern.back() == L' ')
        pattern.pop_back();
      if (!pattern.empty())
        filter.patterns.push_back(pattern);
      start = end + 1;
    }
    filters.push_back(filter);
  }
  return filters;
}

// Gives each letter with two cases a bracket pair, so "*.txt" becomes "*.[tT][xX][tT]"; wildcards
// and digits have no case and pass through.
std::string CaselessGlob(const std::wstring& pattern) {
  std::wstring out;
  for (wchar_t c : pattern) {
    wchar_t lower = towlower(c), upper = towupper(c);
    if (lower != upper) {
      out += L'[';
      out += lower;
      out += upper;
      out += L']';
    } else {
      out += c;
    }
  }
  return kernel::WideToUtf8(out);
}

ChooserAnswer RunChooser(const ChooserRequest& request) {
  Handler handler;
  {
    // Copied under the lock and called without it, so a long dialog does not block
    // PlatformSetChooserHandler.
    std::lock_guard<std::mutex> hold(HandlerLock());
    handler = TheHandler();
  }
  HWND owner = request.owner;
  bool disable = owner && IsWindow(owner) && IsWindowEnabled(owner);
  if (disable)
    EnableWindow(owner, FALSE);
  ChooserAnswer answer;
  if (handler.handler) {
    answer = AskHandler(handler, request);
  } else {
    bool started = false;
    dbus::PortalFileChooser portal;
    answer = RunBackend(&portal, request, &started);
    // Zenity is tried only when the portal did not start or failed; a cancel is an answer, and the
    // person is not asked twice.
    if (!started || answer.status == ChooserAnswer::kFailed) {
      ZenityChooser zenity;
      answer = RunBackend(&zenity, request, &started);
    }
  }
  // Messages were dispatched in the meantime and may have destroyed the owner, so it is checked
  // again.
  if (disable && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
  return answer;
}

}  // namespace shell
}  // namespace platform

extern "C" void PlatformSetChooserHandler(PlatformChooserHandler handler,
                                          void* context) {
  std::lock_guard<std::mutex> hold(platform::shell::HandlerLock());
  // A chooser already running keeps the copy it took; the change counts from the next one.
  platform::shell::TheHandler() = {handler, context};
}
