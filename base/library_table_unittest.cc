/*
 * Checks LibraryLookup against the system's math library: a complete table is kept and can be
 * called, while a missing file or function gives a null pointer and an error naming it.
 */
#include "base/library_table.h"

#include <math.h>

#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

#define LIBRARY_TABLE_TEST_FUNCTIONS(X) X(cosf) X(sqrtf)

struct MathLibrary {
  // Becomes two members, cosf and sqrtf, both null until bound.
  LIBRARY_TABLE_TEST_FUNCTIONS(BASE_LIBRARY_FUNCTION)
};

TEST(LibraryLookupTest, AWholeTableIsKeptAndCallable) {
  MathLibrary filled;
  MathLibrary* table = &filled;
  LibraryLookup library("libm.so.6");
  LIBRARY_TABLE_TEST_FUNCTIONS(BASE_LIBRARY_BIND)
  ASSERT_TRUE(library.Keep()) << library.error();
  EXPECT_EQ(1.0f, table->cosf(0.0f));
  EXPECT_EQ(3.0f, table->sqrtf(9.0f));
}

TEST(LibraryLookupTest, AMissingFileOrFunctionIsNotKeptAndSaysWhich) {
  struct Case {
    const char* file;
    const char* function;
    const char* named;  // what the error must name
  } const cases[] = {
      {"libno_such_library_here.so.3", "cosf", "libno_such_library_here.so.3"},
      {"libm.so.6", "no_such_function_here", "no_such_function_here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LibraryLookup library(c.file);
    // Starts non-null, so the null check below proves that Bind wrote to it.
    float (*function)(float) = &::cosf;
    library.Bind(&function, c.function);
    EXPECT_EQ(nullptr, function);
    // In the second case the library did open; the missing function alone makes Keep refuse.
    EXPECT_FALSE(library.Keep());
    EXPECT_NE(std::string::npos, library.error().find(c.named))
        << library.error();
  }
}

}  // namespace
}  // namespace base
