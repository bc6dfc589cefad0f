// The program's start maps only what its window needs: the libraries of
// transfers, of tag reading (the helper's) and of crash symbols are loaded
// on first use, each with the dozens it brings along.

#include <stdio.h>

#include <string>

#include "gtest/gtest.h"

namespace {

// What the dynamic loader maps for |program|, as it lists it when asked to
// list and not run.
std::string LoaderListing(const std::string& program) {
  const std::string command = "LD_TRACE_LOADED_OBJECTS=1 " + program;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return "";
  std::string listing;
  char chunk[4096];
  size_t read;
  while ((read = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
    listing.append(chunk, read);
  pclose(pipe);
  return listing;
}

TEST(ProgramLibrariesTest, TheStartMapsNoLibraryLoadedOnFirstUse) {
  const std::string listing =
      LoaderListing(std::string(QIRVO_BINARY_DIR) + "/bin/Qirvo");
  ASSERT_NE(std::string::npos, listing.find("libplatform.so")) << listing;
  for (const char* first_use : {"libcurl", "libmediainfo", "libdw.so"})
    EXPECT_EQ(std::string::npos, listing.find(first_use)) << first_use;
}

}  // namespace
