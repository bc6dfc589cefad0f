#include "kestrel/media/matroska_module.h"

#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"

namespace {

// A file is worth the module when the EBML header's id starts anywhere the
// reader looks for it (its first 40 bytes), whole within the probe.
TEST(MatroskaModuleTest, OnlyFilesThatMayHoldAnEbmlHeaderAreWorthTheModule) {
  const uint8_t kId[] = {0x1A, 0x45, 0xDF, 0xA3};
  struct Case {
    const char* name;
    size_t size;
    size_t id_at;  // size when the id is absent
    bool worth;
  } const kCases[] = {
      {"header at the start", 64, 0, true},
      {"header after 40 leading bytes", 44, 40, true},
      {"id cut by the probe's end", 44, 41, false},
      {"no header", 44, 44, false},
      {"shorter than an id", 3, 3, false},
      {"empty", 0, 0, false},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> head(c.size, 0x1A);
    for (size_t i = 0; i < sizeof(kId) && c.id_at + i < c.size; ++i)
      head[c.id_at + i] = kId[i];
    EXPECT_EQ(c.worth, MayBeMatroska(head.data(), head.size())) << c.name;
  }
}

// The core's code loads the module from its own folder and gets its
// factory (the test binary lies beside the module, as the core does).
TEST(MatroskaModuleTest, TheModuleLoadsBesideTheCode) {
  EXPECT_NE(nullptr, LoadMatroskaModule());
}

}  // namespace
