// ShellExecuteW: requests become an open command or a started program, and
// go through a replaceable handler so that nothing reaches the desktop from
// a test.

#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wchar.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/text.h"
#include "platform/shell.h"
#include "platform/shell/command_line_split.h"

extern char** environ;

namespace {

using platform::kernel::Utf8ToWide;
using platform::kernel::WideToUtf8;

// Null stands for DefaultHandler. Atomic because a handler may be set while another thread is in
// ShellExecuteW.
std::atomic<PlatformShellExecuteHandler> g_handler{nullptr};

bool EqualsIgnoreCase(const std::wstring& a, const wchar_t* b) {
  return wcscasecmp(a.c_str(), b) == 0;
}

// Starts a program without waiting for it; a thread reaps it.
bool Spawn(const std::vector<std::string>& argv, const std::string& folder) {
  // These pointers borrow the strings in argv, which must stay unchanged until the spawn call
  // returns. The list ends with a null pointer.
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the folder in the child only; the calling process keeps its own.
  if (!folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  // Searches PATH for a name without a slash, which is how plain "xdg-open" is found. Errors come
  // back as the return value.
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return false;
  // Without the wait, the ended child would stay a zombie. The exit status is dropped, so true
  // means started, not succeeded.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// Passes the target as one argument with no shell in between, so spaces in it survive. Only a
// program gets the arguments, split into words here.
BOOL DefaultHandler(PlatformShellRequestKind kind,
                    LPCWSTR target,
                    LPCWSTR arguments,
                    LPCWSTR directory,
                    INT show) {
  std::string folder = directory ? WideToUtf8(directory) : std::string();
  std::vector<std::string> argv;
  if (kind == PLATFORM_SHELL_OPEN) {
    // Read on each open request, so a change takes effect at once. An empty value counts as unset,
    // and the whole value is one program name, not a command line.
    const char* command = getenv("PLATFORM_SHELL_OPEN_COMMAND");
    argv.push_back(command && *command ? command : "xdg-open");
    argv.push_back(WideToUtf8(target));
  } else {
    argv.push_back(WideToUtf8(target));
    for (const std::wstring& arg :
         platform::shell::SplitCommandLine(arguments ? arguments : L""))
      argv.push_back(WideToUtf8(arg));
  }
  return Spawn(argv, folder) ? TRUE : FALSE;
}

// Needs a slash in the path, so a bare name is not looked up in PATH. The regular file check keeps
// out folders, which usually carry the execute bit too.
bool IsExecutableFile(const std::wstring& path) {
  std::string utf8 = WideToUtf8(path);
  struct stat info;
  return path.find(L'/') != std::wstring::npos &&
         stat(utf8.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(utf8.c_str(), X_OK) == 0;
}

// Strips one surrounding pair. The length check stops a lone quote from serving as both ends.
std::wstring Unquote(std::wstring text) {
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
    return text.substr(1, text.size() - 2);
  return text;
}

HINSTANCE Result(INT_PTR value) {
  return reinterpret_cast<HINSTANCE>(value);
}

}  // namespace

extern "C" {

void PlatformSetShellExecuteHandler(PlatformShellExecuteHandler handler) {
  g_handler.store(handler);
}

HINSTANCE WINAPI ShellExecuteW(HWND hwnd,
                               LPCWSTR operation,
                               LPCWSTR file,
                               LPCWSTR parameters,
                               LPCWSTR directory,
                               INT show) {
  if (operation && wcscasecmp(operation, L"open") != 0)
    return Result(SE_ERR_NOASSOC);
  if (!file || !*file)
    return Result(SE_ERR_FNF);
  std::wstring target = file;
  std::wstring params = parameters ? parameters : L"";
  PlatformShellRequestKind kind = PLATFORM_SHELL_OPEN;
  if (EqualsIgnoreCase(target, L"explorer.exe") ||
      EqualsIgnoreCase(target, L"explorer")) {
    // The file manager: "/n,/select,"<path>"" shows the path's folder,
    // "<path>" opens the path.
    static const wchar_t kSelect[] = L"/n,/select,";
    // For /n,/select,"/m/a.mp3" the unquoted path has its last slash at 2, so the target is "/m".
    // The file itself is not selected or checked for existence.
    size_t select = params.find(kSelect);
    if (select != std::wstring::npos) {
      std::wstring path = Unquote(params.substr(select + wcslen(kSelect)));
      size_t slash = path.rfind(L'/');
      target = slash == std::wstring::npos ? L"."
               : slash == 0                ? L"/"
                                           : path.substr(0, slash);
    } else {
      target = Unquote(params);
    }
    // The parameters now live in the target, so the handler gets none. Explorer without parameters
    // ends up with an empty target and fails below.
    params.clear();
    if (target.empty())
      return Result(SE_ERR_FNF);
  } else if (IsExecutableFile(target)) {
    kind = PLATFORM_SHELL_PROGRAM;
  } else if (!params.empty()) {
    return Result(SE_ERR_NOASSOC);  // documents take no parameters
  }
  // Loaded once, so the null check and the call use the same handler even if it is replaced
  // meanwhile.
  PlatformShellExecuteHandler handler = g_handler.load();
  if (!handler)
    handler = DefaultHandler;
  if (!handler(kind, target.c_str(), params.c_str(), directory, show))
    return Result(SE_ERR_FNF);
  // Callers of ShellExecuteW take a value above 32 as success.
  return Result(42);
}

}  // extern "C"
