/*
 * Checks that the synthesiser library is mapped on first request and not before. A child process
 * must exit with 0 first; then Get() is called here, and the library must be mapped, its functions
 * bound and the same table returned again.
 */
#include "platform/dshow/midi/fluidsynth_library.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

#include "gtest/gtest.h"

namespace platform {
namespace dshow {
namespace {

bool Mapped() {
  // RTLD_NOLOAD gives a handle only if the library is already mapped, so asking does not load it.
  void* handle = dlopen(FluidSynthLibrary::kFileName, RTLD_NOW | RTLD_NOLOAD);
  if (handle)
    dlclose(handle);
  return handle != nullptr;
}

TEST(FluidSynthLibraryTest, LoadedOnlyWhenFirstAskedFor) {
  // A process of the layer that makes no synthesiser never maps it.
  const std::string child = std::string(QIRVO_BINARY_DIR) +
                            "/bin/lazy_library_child " +
                            FluidSynthLibrary::kFileName;
  const int status = system(child.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << child;
  EXPECT_EQ(0, WEXITSTATUS(status)) << "mapped at start";

  const FluidSynthLibrary* library = FluidSynthLibrary::Get();
  ASSERT_TRUE(library);
  EXPECT_TRUE(Mapped());
  EXPECT_TRUE(library->new_fluid_synth && library->fluid_synth_write_s16);
  EXPECT_EQ(library, FluidSynthLibrary::Get());
}

}  // namespace
}  // namespace dshow
}  // namespace platform
