// Modules: loading shared objects by their platform names.
//
// Naming: a module name "name.dll" (any case of the extension) stands for the
// file "name.so"; a name without an extension gets ".so" appended; any other
// extension is kept ("codec.ax" is the file "codec.ax"). Backslashes are path
// separators. A name without a folder is looked for in the program's folder
// (the executable's folder), then in the folder of libplatform.so; a relative
// path with a folder is taken from the current directory; an absolute path is
// used as given. Module paths reported back are POSIX paths.
//
// Ordinals: a module exports ordinal N as the symbol "qv_ordinal_N" (N in
// decimal, no leading zeros), an alias of the function it stands for.
// GetProcAddress(module, MAKEINTRESOURCEA(N)) looks that symbol up. Write the
// export with PLATFORM_EXPORT_ORDINAL(N, Function) in the translation unit
// that defines the extern "C" Function.
//
// System modules: "quartz.dll" is the file quartz.so, built beside
// libplatform.so (so the search above finds it from any program or test
// folder). It holds no filters itself: its DllGetClassObject forwards to
// PlatformQuartzGetClassObject (platform/dshow/quartz.h), which serves the
// layer's WAVE parser, ACM wrapper, audio renderers and device enumerator,
// and its DllCanUnloadNow always answers S_OK.
//
// An HMODULE is the loader's handle of the object; the program's own handle
// is GetModuleHandleW(NULL). Loading is reference counted: each LoadLibraryW
// needs its FreeLibrary, and the object is unloaded at the last one.

#ifndef PLATFORM_MODULES_H_
#define PLATFORM_MODULES_H_

#include "platform/types.h"

#define PLATFORM_ORDINAL_PREFIX "qv_ordinal_"
// At namespace scope, in the unit that defines the extern "C" |function|.
#define PLATFORM_EXPORT_ORDINAL(n, function) \
  asm(".globl " PLATFORM_ORDINAL_PREFIX #n   \
      "\n.type " PLATFORM_ORDINAL_PREFIX #n  \
      ", @function\n.set " PLATFORM_ORDINAL_PREFIX #n ", " #function)

typedef LONG_PTR(WINAPI* FARPROC)();

#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

// LoadLibraryExW flags.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000

// GetModuleHandleExW flags.
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

extern "C" {

PLATFORM_EXPORT HMODULE WINAPI LoadLibraryW(LPCWSTR file_name);
PLATFORM_EXPORT HMODULE WINAPI LoadLibraryExW(LPCWSTR file_name,
                                              HANDLE reserved,
                                              DWORD flags);
PLATFORM_EXPORT BOOL WINAPI FreeLibrary(HMODULE module);
PLATFORM_EXPORT FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
// NULL names the program. The reference count is not raised.
PLATFORM_EXPORT HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name);
// FROM_ADDRESS: |name| is an address inside the module. Without
// UNCHANGED_REFCOUNT the caller owns a reference (FreeLibrary it).
PLATFORM_EXPORT BOOL WINAPI GetModuleHandleExW(DWORD flags,
                                               LPCWSTR name,
                                               HMODULE* module);
// NULL names the program's executable. Returns the length written without
// the terminator; when |size| is too small the text is cut to size - 1
// characters, terminated, and |size| is returned with
// ERROR_INSUFFICIENT_BUFFER.
PLATFORM_EXPORT DWORD WINAPI GetModuleFileNameW(HMODULE module,
                                                LPWSTR file_name,
                                                DWORD size);

}  // extern "C"

#endif  // PLATFORM_MODULES_H_
