// run_in_private_world PROGRAM [ARGUMENT...]: runs a test that is not a
// gtest binary (a script) in a private world of its own.

#include <stdio.h>

#include "support/private_world.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: run_in_private_world PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  return test_support::RunInPrivateWorld(argv[1], argv + 1);
}
