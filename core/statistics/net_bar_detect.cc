#include "core/statistics/net_bar_detect.h"

#include <wctype.h>

#include <string>

#include "base/threading/platform_thread.h"
#include "platform/kernel.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace {

struct NetBarTest {
  bool process;
  const wchar_t* name;
  int32_t code;
};

// In the order they are tried. The last known product's key, named by a
// domain, is left out.
const NetBarTest kTests[] = {
    {false, L"SOFTWARE\\Hintsoft\\PubwinClient", 0},
    {false, L"SOFTWARE\\Hintsoft\\pubwin", 0},
    {false, L"SOFTWARE\\Sicent\\wx2004Clt", 1},
    {false, L"SOFTWARE\\MpSoft\\smenu", 2},
    {false, L"SOFTWARE\\Microsoft\\jingzu", 4},
    {false, L"SOFTWARE\\iCafe8", 6},
    {false, L"SOFTWARE\\Goyoo\\i8desk", 7},
    {false, L"SOFTWARE\\Hintsoft1\\XunShanPro", 8},
    {false, L"SOFTWARE\\SyncExpertNetBar", 9},
    {false, L"SOFTWARE\\EYOOCLIENTSTATUS", 11},
    {false, L"SOFTWARE\\Richtech", 12},
    {false,
     L"SOFTWARE\\\u676d\u5dde\u987a\u7f51\u4fe1\u606f\u6280\u672f\u6709\u9650"
     L"\u516c\u53f8\\\u7f51\u7ef4\u5927\u5e08\u874c\u86aa\u5a31\u4e50\u5e73"
     L"\u53f0",
     14},
    {false, L"SOFTWARE\\Sicent\\WxAdv", 15},
    {false, L"SOFTWARE\\Grabsun\\Netsense", 16},
    {true, L"\u5a31\u4e50\u4e2d\u5fc3.exe", 17},
    {true,
     L"\u7f51\u5427\u6e38\u620f\u5916\u6302\u603b\u7ba1\u7ba1\u7406\u5668.exe",
     19},
    {true, L"QQmenu.exe", 20},
    {true, L"Txwu.exe", 20},
    {true, L"\u7f51\u5427\u6e38\u620f\u7ba1\u7406\u4e13\u5bb62006.exe", 21},
    {true, L"connetbar.exe", 22},
    {false, L"SOFTWARE\\MpSoft\\scon", 24},
    {true, L"wbc.exe", 26},
    {true, L"sunflowerTools.exe", 27},
    {false, L"SOFTWARE\\MpSoft\\VOD", 30},
    {true, L"LBSserver.exe", 31},
    {false, L"\\QvodNetBar\\install", 32},
    {true, L"TLnbLdr.exe", 33},
    {true, L"DeepinStatus.exe", 35},
    {false,
     L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\\u7f51\u5347"
     L"\u6e38\u620f\u66f4\u65b0\u5ba2\u6237\u7aef",
     36},
};

std::wstring Folded(const std::wstring& text) {
  std::wstring folded(text);
  for (wchar_t& c : folded)
    c = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
  return folded;
}

bool KeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// A fresh snapshot per test, as the products may start meanwhile.
bool ProcessRuns(const wchar_t* exe_name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return false;
  const std::wstring wanted = Folded(exe_name);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
       more = Process32NextW(snapshot, &entry)) {
    found = Folded(entry.szExeFile) == wanted;
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace

int32_t DetectNetBarSoftwareNow() {
  for (const NetBarTest& test : kTests) {
    if (test.process ? ProcessRuns(test.name) : KeyExists(test.name))
      return test.code;
  }
  return -1;
}

namespace {

// The process tests list every process of the machine, each afresh: on a
// busy machine that is a good part of a second of a processor, which the
// start's window and first sound would share at the asker's priority. A
// thread of the lowest priority looks instead while the asker waits.
class IdleDetection : public base::PlatformThread::Delegate {
 public:
  int32_t Run() {
    base::PlatformThreadHandle thread = base::kNullThreadHandle;
    if (!base::PlatformThread::Create(0, this, &thread))
      return DetectNetBarSoftwareNow();
    base::PlatformThread::Join(thread);
    return code_;
  }

  // base::PlatformThread::Delegate:
  void ThreadMain() override {
    base::PlatformThread::SetName("NetBarDetect");
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    code_ = DetectNetBarSoftwareNow();
  }

 private:
  int32_t code_ = -1;
};

}  // namespace

int32_t DetectNetBarSoftware() {
  static const int32_t code = IdleDetection().Run();
  return code;
}
