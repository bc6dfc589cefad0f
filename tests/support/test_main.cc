// The main of every gtest binary: the tests run in a private world (see
// private_world.h) made for this process and removed after it.

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "support/private_world.h"

int main(int argc, char** argv) {
  // CTest starts tests through run_in_private_world. Started by hand, the
  // first start makes the world and starts this program again inside it,
  // so that everything the process does from its first instruction on,
  // including what runs before main, sees only the world.
  if (test_support::PrivateWorldFolder().empty())
    return test_support::RunInPrivateWorld("/proc/self/exe", argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
