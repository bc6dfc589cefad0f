#include "kestrel/engine/asp/asp.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_test_util.h"
#include "kestrel/engine/asp/preamp.h"

namespace {

// The streaming thread takes and drops references while host threads do the
// same: no update may be lost.
TEST(ASPTest, ReferenceCountSurvivesConcurrentUse) {
  UnitPtr<Preamp> unit = MakeUnit<Preamp>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&unit] {
      for (int i = 0; i < 100000; ++i) {
        unit->AddRef();
        unit->Release();
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_TRUE(unit->HasOneRef());
}

}  // namespace
