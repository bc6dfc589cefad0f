// Loading outside modules: names, search folder, exports by name and by
// ordinal, reference counting and unloading.

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/modules.h"
#include "support/temp_folder.h"

namespace {

std::string BinFolder() {
  return std::string(QIRVO_BINARY_DIR) + "/bin";
}

bool IsLoaded(const std::string& path) {
  // RTLD_NOLOAD makes dlopen look without loading. A handle it does return counts as a reference,
  // so it is closed again; otherwise the probe itself would keep the module loaded.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle)
    return false;
  dlclose(handle);
  return true;
}

using test_support::Wide;

TEST(ModuleLoadingTest, DllNameLoadsSharedObjectFromProgramFolder) {
  char resolved[4096];
  // The path is resolved first because it is compared below with the name the module reports, and
  // links in the build folder would make the two differ.
  ASSERT_TRUE(
      realpath((BinFolder() + "/test_com_module.so").c_str(), resolved));
  const std::string path = resolved;
  // A module that was loaded already would make both the load below and the unload at the end
  // prove nothing.
  ASSERT_FALSE(IsLoaded(path));
  HMODULE module = LoadLibraryW(L"test_com_module.dll");
  ASSERT_NE(nullptr, module);
  EXPECT_TRUE(IsLoaded(path));

  auto answer = reinterpret_cast<int (*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "TestModuleAnswer")));
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(42, answer());
  // The ordinal travels in place of the name pointer. Ordinal 3 must lead to the function that
  // returns 7, and 4 to nothing.
  auto by_ordinal = reinterpret_cast<int (*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(3))));
  ASSERT_NE(nullptr, by_ordinal);
  EXPECT_EQ(7, by_ordinal());
  EXPECT_EQ(nullptr, GetProcAddress(module, MAKEINTRESOURCEA(4)));
  EXPECT_EQ(nullptr, GetProcAddress(module, "NoSuchExport"));
  // A symbol of a dependency is not an export of the module.
  EXPECT_EQ(nullptr, GetProcAddress(module, "malloc"));

  WCHAR name[512];
  DWORD length = GetModuleFileNameW(module, name, 512);
  EXPECT_EQ(Wide(path), std::wstring(name, length));
  EXPECT_EQ(module, GetModuleHandleW(L"test_com_module"));
  EXPECT_EQ(module, GetModuleHandleW(L"test_com_module.dll"));

  // Counted: the module stays until the last FreeLibrary.
  HMODULE again = LoadLibraryW(Wide(path).c_str());
  // The full path finds the module already loaded by its short name, so two references are now
  // held and two FreeLibrary calls are due.
  EXPECT_EQ(module, again);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(IsLoaded(path));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(IsLoaded(path));
  EXPECT_EQ(nullptr, GetModuleHandleW(L"test_com_module.dll"));
}

TEST(ModuleLoadingTest, MissingModulesFail) {
  EXPECT_EQ(nullptr, LoadLibraryW(L"no_such_module.dll"));
  EXPECT_EQ(nullptr, LoadLibraryW(L"/no/such/folder/module.dll"));
  EXPECT_EQ(nullptr, LoadLibraryW(L""));
  EXPECT_EQ(nullptr, GetModuleHandleW(L"no_such_module"));
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(ModuleLoadingTest, ProgramAndLayerModules) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(nullptr, program);
  char exe[4096];
  // readlink writes no terminator, so the text is built from |n| below.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe));
  ASSERT_GT(n, 0);
  WCHAR name[4096];
  DWORD length = GetModuleFileNameW(nullptr, name, 4096);
  EXPECT_EQ(Wide(std::string(exe, n)), std::wstring(name, length));
  EXPECT_EQ(length, GetModuleFileNameW(program, name, 4096));

  // A short buffer gets the cut, terminated text and its size.
  WCHAR small[5];
  // Five places hold four characters and the terminator, hence the comparison with the first four
  // of the full name.
  EXPECT_EQ(5u, GetModuleFileNameW(nullptr, small, 5));
  EXPECT_EQ(std::wstring(name, 4), std::wstring(small));

  // The flags have the second argument read as an address inside the module, not as a name, and
  // take no reference, so no FreeLibrary follows.
  HMODULE layer = nullptr;
  ASSERT_TRUE(
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&LoadLibraryW), &layer));
  length = GetModuleFileNameW(layer, name, 4096);
  std::wstring layer_path(name, length);
  EXPECT_EQ(L"libplatform.so", layer_path.substr(layer_path.rfind(L'/') + 1));
  EXPECT_EQ(layer, GetModuleHandleW(L"libplatform"));
}

}  // namespace
