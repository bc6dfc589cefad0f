// Modules on the dynamic loader: LoadLibraryW is dlopen, GetProcAddress is
// dlsym restricted to the module's own symbols, FreeLibrary is dlclose (whose
// count gives the reference counting).

#include "platform/modules.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/errors.h"
#include "platform/kernel/files_internal.h"

// The kernel area owns the thread's last error; bind to it when present.
extern "C" void SetLastError(DWORD error) __attribute__((weak));

namespace {

void SetError(DWORD error) {
  if (SetLastError)
    SetLastError(error);
}

// Module names and paths convert as file names do, so a module in a folder
// whose name is not valid UTF-8 can still be found and reported.
std::string ToUtf8(const WCHAR* text) {
  std::string native;
  platform::files::ToNativePath(text, &native);
  return native;
}

std::wstring FromUtf8(const std::string& text) {
  return platform::files::FromNativeName(text);
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  size_t n = strlen(suffix);
  if (text.size() < n)
    return false;
  return strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name a module name stands for (see modules.h).
std::string FileNameFor(const WCHAR* module_name) {
  std::string name = ToUtf8(module_name);
  for (char& c : name) {
    if (c == '\\')
      c = '/';
  }
  std::string base = BaseName(name);
  if (EndsWithNoCase(base, ".dll"))
    return name.substr(0, name.size() - 4) + ".so";
  if (base.find('.') == std::string::npos)
    return name + ".so";
  return name;
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0)
    return std::string();
  return std::string(buffer, n);
}

std::string ProgramFolder() {
  return DirName(ExecutablePath());
}

std::string LayerFolder() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&LoadLibraryW), &info) || !info.dli_fname)
    return std::string();
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved))
    return std::string();
  return DirName(resolved);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file to open for a module name, or empty when there is none.
std::string Locate(const std::string& file) {
  if (file.find('/') != std::string::npos) {
    if (!IsFile(file))
      return std::string();
    char resolved[PATH_MAX];
    return realpath(file.c_str(), resolved) ? std::string(resolved)
                                            : std::string();
  }
  // The layer's folder only when the program's has no such file: finding it
  // resolves the layer's path, a system call per folder of it.
  for (auto folder : {&ProgramFolder, &LayerFolder}) {
    const std::string dir = folder();
    if (dir.empty())
      continue;
    std::string candidate = dir + "/" + file;
    if (IsFile(candidate))
      return candidate;
  }
  return std::string();
}

struct link_map* LinkMapOf(void* handle) {
  struct link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0)
    return nullptr;
  return map;
}

bool IsProgram(HMODULE module) {
  static void* const program = dlopen(nullptr, RTLD_LAZY);
  return module == reinterpret_cast<HMODULE>(program);
}

struct FindByName {
  std::string wanted;
  std::string found;
};

int MatchLoadedObject(struct dl_phdr_info* info, size_t, void* data) {
  auto* find = static_cast<FindByName*>(data);
  if (!info->dlpi_name || !*info->dlpi_name)
    return 0;
  std::string path = info->dlpi_name;
  bool match = find->wanted.find('/') != std::string::npos
                   ? path == find->wanted
                   : BaseName(path) == find->wanted;
  if (!match)
    return 0;
  find->found = path;
  return 1;
}

// Libraries a module may bring in whose loading allocates state for the
// whole process that nothing frees: unloaded with the module, that state is
// lost, and loaded again with the next module, allocated anew. They stay
// once loaded.
const char* const kKeptOnceLoaded[] = {
    "libpixman-1.so.0",  // Its constructor picks and allocates its paths.
};

void KeepWhatStaysLoaded() {
  for (const char* file : kKeptOnceLoaded) {
    // Looked for among the loaded objects first: asked by its name alone,
    // the loader searches its cache and opens the file even under NOLOAD,
    // milliseconds spent on every module load for a library that is rarely
    // there.
    FindByName find{file, std::string()};
    if (!dl_iterate_phdr(&MatchLoadedObject, &find))
      continue;
    // Loaded: NODELETE keeps it, and the count this call took is given
    // back.
    if (void* handle =
            dlopen(find.found.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
      dlclose(handle);
  }
}

}  // namespace

extern "C" {

HMODULE WINAPI LoadLibraryExW(LPCWSTR file_name, HANDLE reserved, DWORD flags) {
  if (!file_name || !*file_name || reserved) {
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Loading as data or without running initialisers is not provided.
  if (flags &
      (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
       LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE)) {
    SetError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  std::string path = Locate(FileNameFor(file_name));
  if (path.empty()) {
    SetError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The file exists but cannot be loaded (not an object, missing
    // dependencies or symbols).
    SetError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  KeepWhatStaysLoaded();
  return reinterpret_cast<HMODULE>(handle);
}

HMODULE WINAPI LoadLibraryW(LPCWSTR file_name) {
  return LoadLibraryExW(file_name, nullptr, 0);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  if (!module) {
    SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (IsProgram(module))
    return TRUE;
  if (dlclose(module) != 0) {
    SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) {
    SetError(module ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::string symbol =
      IS_INTRESOURCE(name)
          ? PLATFORM_ORDINAL_PREFIX + std::to_string(static_cast<WORD>(
                                          reinterpret_cast<ULONG_PTR>(name)))
          : std::string(name);
  if (IS_INTRESOURCE(name) && reinterpret_cast<ULONG_PTR>(name) == 0) {
    SetError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* address = dlsym(module, symbol.c_str());
  if (!address) {
    SetError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // dlsym also searches the module's dependencies; an export is the module's
  // own symbol only.
  if (!IsProgram(module)) {
    Dl_info info;
    struct link_map* owner = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&owner),
                 RTLD_DL_LINKMAP) ||
        owner != LinkMapOf(module)) {
      SetError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
  }
  return reinterpret_cast<FARPROC>(address);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name) {
  if (!module_name)
    return reinterpret_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY));
  FindByName find;
  find.wanted = FileNameFor(module_name);
  if (find.wanted.find('/') != std::string::npos) {
    char resolved[PATH_MAX];
    if (realpath(find.wanted.c_str(), resolved))
      find.wanted = resolved;
  }
  dl_iterate_phdr(&MatchLoadedObject, &find);
  if (find.found.empty()) {
    SetError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = dlopen(find.found.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) {
    SetError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  dlclose(handle);  // NOLOAD raised the count; this call does not.
  return reinterpret_cast<HMODULE>(handle);
}

BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
  if (!module) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
    HMODULE found = GetModuleHandleW(name);
    if (!found)
      return FALSE;
    if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) &&
        !IsProgram(found)) {
      struct link_map* map = LinkMapOf(found);
      if (map)
        dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
    }
    *module = found;
    return TRUE;
  }
  Dl_info info;
  struct link_map* owner = nullptr;
  if (!dladdr1(name, &info, reinterpret_cast<void**>(&owner),
               RTLD_DL_LINKMAP) ||
      !owner) {
    SetError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (!owner->l_name || !*owner->l_name) {
    *module = GetModuleHandleW(nullptr);
    return TRUE;
  }
  void* handle = dlopen(owner->l_name, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) {
    SetError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)
    dlclose(handle);
  *module = reinterpret_cast<HMODULE>(handle);
  return TRUE;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size) {
  std::string path;
  if (!module || IsProgram(module)) {
    path = ExecutablePath();
  } else {
    struct link_map* map = LinkMapOf(module);
    if (!map) {
      SetError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    if (!map->l_name || !*map->l_name) {
      path = ExecutablePath();
    } else {
      char resolved[PATH_MAX];
      path = realpath(map->l_name, resolved) ? resolved : map->l_name;
    }
  }
  if (path.empty()) {
    SetError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!file_name || size == 0) {
    SetError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::wstring wide = FromUtf8(path);
  if (wide.size() >= size) {
    wide.copy(file_name, size - 1);
    file_name[size - 1] = L'\0';
    SetError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  wide.copy(file_name, wide.size());
  file_name[wide.size()] = L'\0';
  SetError(ERROR_SUCCESS);
  return static_cast<DWORD>(wide.size());
}

}  // extern "C"
