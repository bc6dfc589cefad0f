#include "kestrel/engine/modules/filter_module_loader.h"

#include <dlfcn.h>

#include <string>

#include "base/task.h"
#include "base/threading/thread.h"
#include "gtest/gtest.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/engine/modules/module_unloader.h"
#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/function_task.h"
#include "kestrel/foundation/global_player_config.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "support/temp_folder.h"
#include "tests/modules/test_decoder_module.h"

namespace {

// clang-format off
DEFINE_GUID(CLSID_NotInTestModule, 0x6D2B3C20, 0x1E9A, 0x4C55, 0x8F, 0x0B, 0x33, 0x71, 0x2A, 0x90, 0x5E, 0x11);
// clang-format on

std::string BinFolder() {
  return std::string(QIRVO_BINARY_DIR) + "/bin";
}

bool IsLoaded(const std::string& path) {
  // RTLD_NOLOAD finds the module only if it is already in the process, so the question itself
  // never loads it.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle)
    return false;
  // A successful dlopen adds a reference even with RTLD_NOLOAD; unless it is given back, the check
  // would keep the module loaded and spoil every later answer.
  dlclose(handle);
  return true;
}

// Globals, because the hooks are plain function pointers with no context argument. HookedModule's
// constructor clears all four, so use one HookedModule at a time.
void* g_config_received = nullptr;
int g_config_calls = 0;
DWORD g_can_unload_thread = 0;
int g_can_unload_calls = 0;

void OnConfig(void* config) {
  g_config_received = config;
  ++g_config_calls;
}

void OnCanUnload(DWORD thread_id) {
  g_can_unload_thread = thread_id;
  ++g_can_unload_calls;
}

// Passed to the module by address, hence static storage: a module can still call OnCanUnload after
// the HookedModule that installed it has dropped its reference.
const TestModuleHooks kHooks = {&OnConfig, &OnCanUnload};

// Holds the test's own reference to a stand-in module and installs the
// hooks; the module stays loaded at least as long as this lives.
class HookedModule {
 public:
  explicit HookedModule(const std::string& folder)
      : path_(BinFolder() + "/" + folder + "/decoder.so"),
        dll_path_(
            test_support::Wide(BinFolder() + "/" + folder + "/decoder.dll")),
        module_(LoadLibraryW(dll_path_.c_str())) {
    // Cleared before the hooks go in, so the counts start with the calls the test itself causes.
    g_config_received = nullptr;
    g_config_calls = 0;
    g_can_unload_thread = 0;
    g_can_unload_calls = 0;
    if (module_)
      Function<TestModuleSetHooksFunction>("TestModuleSetHooks")(&kHooks);
  }
  ~HookedModule() { Release(); }

  bool loaded() const { return module_ != nullptr; }
  const std::string& path() const { return path_; }
  const wchar_t* dll_path() const { return dll_path_.c_str(); }
  // Calls into the module, and the looked-up function is not checked for null, so use it only
  // while loaded() is true.
  LONG live_objects() {
    return Function<TestModuleLiveObjectsFunction>("TestModuleLiveObjects")();
  }
  // Drops the test's reference; the hooks stay for whoever holds the rest.
  void Release() {
    if (module_)
      FreeLibrary(module_);
    // Makes a second call harmless: the destructor calls Release() again after a test has done so.
    module_ = nullptr;
  }

 private:
  template <typename F>
  F Function(const char* name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  // Declaration order matters: the constructor passes dll_path_ to LoadLibraryW while initializing
  // module_, so the path must be built first.
  const std::string path_;
  const std::wstring dll_path_;
  HMODULE module_;
};

class FilterModuleLoaderTest : public testing::Test {
 protected:
  // Being a fixture member, it outlasts the locals of each test body, HookedModule included.
  ScopedLibraryActivation library_;
};

TEST_F(FilterModuleLoaderTest, CreatesObjectAndHandsOverSettings) {
  HookedModule test_module("test_modules");
  ASSERT_TRUE(test_module.loaded());

  HMODULE module = nullptr;
  IUnknown* object = nullptr;
  ASSERT_EQ(S_OK,
            CreateModuleObject(test_module.dll_path(), CLSID_TestModuleFilter,
                               nullptr, &module, &object));
  ASSERT_NE(nullptr, module);
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(GlobalPlayerConfig::GetInstance(), g_config_received);
  EXPECT_EQ(1, test_module.live_objects());
  object->Release();
  EXPECT_EQ(0, test_module.live_objects());
  // Gives back the reference the loader returned through |module|; the module stays loaded by the
  // one test_module holds.
  FreeLibrary(module);

  // An unknown class fails, frees the module, and the settings still went.
  g_config_calls = 0;
  // Both out parameters still hold the first call's values, so the null checks below prove that a
  // failing call clears them.
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            CreateModuleObject(test_module.dll_path(), CLSID_NotInTestModule,
                               nullptr, &module, &object));
  EXPECT_EQ(nullptr, module);
  EXPECT_EQ(nullptr, object);
  EXPECT_EQ(1, g_config_calls);
}

TEST_F(FilterModuleLoaderTest, Failures) {
  // A non-null filler, so finding null later shows that the loader wrote it.
  HMODULE module = reinterpret_cast<HMODULE>(1);
  IUnknown* object = nullptr;
  EXPECT_EQ(E_POINTER, CreateModuleObject(nullptr, CLSID_TestModuleFilter,
                                          nullptr, &module, &object));
  EXPECT_EQ(E_FAIL,
            CreateModuleObject(L"no_such_module.dll", CLSID_TestModuleFilter,
                               nullptr, &module, &object));
  EXPECT_EQ(nullptr, module);
  EXPECT_EQ(nullptr, object);
  IBaseFilter* filter = reinterpret_cast<IBaseFilter*>(1);
  EXPECT_EQ(E_FAIL, LoadFilterFromModule(L"no_such_module.dll",
                                         CLSID_TestModuleFilter, &filter));
  EXPECT_EQ(nullptr, filter);
  // E_POINTER rather than the E_FAIL of a missing module shows that the null out pointer decides
  // the result.
  EXPECT_EQ(E_POINTER,
            LoadFilterFromModule(L"x.dll", CLSID_TestModuleFilter, nullptr));
}

TEST_F(FilterModuleLoaderTest, WrappedFilterUnloadsOnUnloadThread) {
  HookedModule test_module("test_modules");
  ASSERT_TRUE(test_module.loaded());

  IBaseFilter* filter = nullptr;
  ASSERT_EQ(S_OK, LoadFilterFromModule(test_module.dll_path(),
                                       CLSID_TestModuleFilter, &filter));
  ASSERT_NE(nullptr, filter);
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
  EXPECT_EQ(CLSID_TestModuleFilter, clsid);

  // Aggregated: IUnknown is the wrapper's, other faces the module's, one
  // count for all.
  IUnknown* identity = nullptr;
  ASSERT_EQ(S_OK, filter->QueryInterface(IID_IUnknown,
                                         reinterpret_cast<void**>(&identity)));
  IBaseFilter* again = nullptr;
  ASSERT_EQ(S_OK, identity->QueryInterface(IID_IBaseFilter,
                                           reinterpret_cast<void**>(&again)));
  EXPECT_EQ(filter, again);
  // Both extra references go here, which makes the filter->Release() below the last one.
  again->Release();
  identity->Release();

  // With the test's reference gone, the loader's is what keeps the module in memory until the
  // filter is released.
  test_module.Release();
  ASSERT_TRUE(IsLoaded(test_module.path()));

  // This thread has no message loop: the unload goes to "UnloadThread".
  filter->Release();
  // Waits out the grace period as well; checking sooner would find the module still loaded.
  ASSERT_TRUE(FlushUnloadThreadForTesting());
  EXPECT_EQ(1, g_can_unload_calls);
  EXPECT_NE(0u, g_can_unload_thread);
  EXPECT_NE(GetCurrentThreadId(), g_can_unload_thread);
  EXPECT_FALSE(IsLoaded(test_module.path()));
}

void ReleaseFilter(IBaseFilter* filter) {
  filter->Release();
}

TEST_F(FilterModuleLoaderTest, ReleaseOnALoopUnloadsOnThatLoop) {
  HookedModule test_module("test_modules");
  ASSERT_TRUE(test_module.loaded());
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(S_OK, LoadFilterFromModule(test_module.dll_path(),
                                       CLSID_TestModuleFilter, &filter));
  // Dropped before the release is posted, so the unload on the releaser thread frees the last
  // reference.
  test_module.Release();

  base::Thread releaser("Releaser");
  ASSERT_TRUE(releaser.Start());
  const DWORD releaser_id = releaser.thread_id();
  releaser.message_loop()->PostTask(
      FROM_HERE, NewRunnableFunction(&ReleaseFilter, filter));
  releaser.Stop();  // Runs the release and the unload task it posts.
  EXPECT_EQ(1, g_can_unload_calls);
  EXPECT_EQ(releaser_id, g_can_unload_thread);
  EXPECT_FALSE(IsLoaded(test_module.path()));
}

TEST_F(FilterModuleLoaderTest, ReleaseWhileTheLoopEndsUnloadsAsItEnds) {
  HookedModule test_module("test_modules");
  ASSERT_TRUE(test_module.loaded());
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(S_OK, LoadFilterFromModule(test_module.dll_path(),
                                       CLSID_TestModuleFilter, &filter));
  test_module.Release();

  // A delayed task that never comes due holds the last reference: the
  // loop's end deletes it, and the release posts to the loop that is ending.
  ComPtr<IBaseFilter> held(filter, false);
  base::Thread releaser("Releaser");
  ASSERT_TRUE(releaser.Start());
  const DWORD releaser_id = releaser.thread_id();
  // One hour ahead, so Stop() comes long before the task is due and the task is deleted without
  // being run.
  releaser.message_loop()->PostDelayedTask(
      FROM_HERE, new FunctionTask([held] {}), 3600 * 1000);
  // Leaves the lambda's copy as the last reference. Otherwise the filter would be released on this
  // thread at the end of the test, after the checks.
  held.reset();
  releaser.Stop();
  EXPECT_EQ(1, g_can_unload_calls);
  EXPECT_EQ(releaser_id, g_can_unload_thread);
  EXPECT_FALSE(IsLoaded(test_module.path()));
}

TEST_F(FilterModuleLoaderTest, ModuleThatRefusesStaysLoaded) {
  HookedModule sticky("test_modules/sticky");
  ASSERT_TRUE(sticky.loaded());

  IBaseFilter* filter = nullptr;
  ASSERT_EQ(S_OK, LoadFilterFromModule(sticky.dll_path(),
                                       CLSID_TestModuleFilter, &filter));
  // Without the settings export the module loads all the same.
  EXPECT_EQ(0, g_config_calls);
  filter->Release();
  ASSERT_TRUE(FlushUnloadThreadForTesting());
  EXPECT_EQ(1, g_can_unload_calls);
  // No object is left alive, so the module stays because it refused, not because something still
  // uses it.
  EXPECT_EQ(0, sticky.live_objects());
  // Only the test's own reference is left: the refusal kept the loader's.
  sticky.Release();
  EXPECT_TRUE(IsLoaded(sticky.path()));
}

TEST(CoreModuleDirectoryTest, FolderOfTheCoreCode) {
  char resolved[4096];
  // The expected path has its links resolved, since the comparison below is a plain string match.
  ASSERT_TRUE(realpath(BinFolder().c_str(), resolved));
  EXPECT_EQ(test_support::Wide(resolved), GetCoreModuleDirectory());
}

}  // namespace
