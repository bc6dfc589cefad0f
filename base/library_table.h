// Tables of a shared library's functions, filled by name the first time the
// program needs the library, so that a start that never needs it never maps
// it (nor the libraries it brings along). A table lists its functions once,
// as an X-macro; its members and its lookups both follow that list:
//
//   #define FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//   struct FooLibrary {
//     FOO_FUNCTIONS(BASE_LIBRARY_FUNCTION)
//   };
//
//   base::LibraryLookup library("libfoo.so.1");
//   FOO_FUNCTIONS(BASE_LIBRARY_BIND)  // names |library| and |table|
//   bool ok = library.Keep();
//
// The library's own header is included for the types and constants; its
// functions are never called directly, or the link would map it at start.

#ifndef BASE_LIBRARY_TABLE_H_
#define BASE_LIBRARY_TABLE_H_

#include <string>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN
namespace base {

class LibraryLookup {
 public:
  // Opens |file| (by its ABI name: "libfoo.so.1").
  explicit LibraryLookup(const char* file);
  // Lets the library go again unless Keep took it.
  ~LibraryLookup();
  LibraryLookup(const LibraryLookup&) = delete;
  LibraryLookup& operator=(const LibraryLookup&) = delete;

  // Points |*slot| at the function |name|; null when the library or the
  // function is missing (the first miss is kept in error()).
  template <typename Function>
  void Bind(Function* slot, const char* name) {
    *slot = reinterpret_cast<Function>(Find(name));
  }

  // True, and the library left mapped for the rest of the process (the
  // table points into it), when it opened and every function was found.
  bool Keep();

  // The file or the first function that was missing, as the loader says.
  const std::string& error() const { return error_; }

 private:
  void* Find(const char* name);

  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace base
BASE_VARIANT_END

// A table member of the function |name|'s own type.
#define BASE_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;
// Fills |table|'s member |name| through the LibraryLookup |library|.
#define BASE_LIBRARY_BIND(name) library.Bind(&table->name, #name);

#endif  // BASE_LIBRARY_TABLE_H_
