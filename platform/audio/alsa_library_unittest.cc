#include "alsa_library.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

#include "gtest/gtest.h"

namespace platform {
namespace audio {
namespace {

bool Mapped() {
  void* handle = dlopen(AlsaLibrary::kFileName, RTLD_NOW | RTLD_NOLOAD);
  if (handle)
    dlclose(handle);
  return handle != nullptr;
}

TEST(AlsaLibraryTest, LoadedOnlyWhenFirstAskedFor) {
  // A process of the layer that plays through the null output never maps
  // the library.
  const std::string child = std::string(QIRVO_BINARY_DIR) +
                            "/bin/lazy_library_child " + AlsaLibrary::kFileName;
  const int status = system(child.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << child;
  EXPECT_EQ(0, WEXITSTATUS(status)) << "mapped by a null-output process";

  const AlsaLibrary* library = AlsaLibrary::Get();
  ASSERT_TRUE(library) << AlsaLibrary::LoadError();
  EXPECT_TRUE(Mapped());
  EXPECT_TRUE(library->snd_pcm_open && library->snd_mixer_open);
  EXPECT_EQ(library, AlsaLibrary::Get());
  EXPECT_EQ("", AlsaLibrary::LoadError());
}

TEST(AlsaLibraryTest, AMissingFileOrFunctionSaysWhy) {
  struct Case {
    const char* file;
    const char* named;  // what the error must name
  } const cases[] = {
      {"libno_such_sound_library.so.9", "libno_such_sound_library.so.9"},
      // Loads, but holds none of the functions.
      {"libm.so.6", "snd_lib_error_set_handler"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(AlsaLibrary::Load(c.file, &error)) << c.file;
    EXPECT_EQ(0u, error.find("ALSA library not available: ")) << error;
    EXPECT_NE(std::string::npos, error.find(c.named)) << error;
  }
}

}  // namespace
}  // namespace audio
}  // namespace platform
