// Tables of a shared library's functions, filled by name when the layer
// first needs the library (sound, synthesis, the display, fonts, pictures),
// so that a process that never needs one never maps it. A table lists its
// functions once, as an X-macro; its members and its lookups both follow
// that list, so a function is named in one place only:
//
//   #define FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//   struct FooLibrary {
//     FOO_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
//   };
//
//   FooLibrary* table = ...;
//   std::string error;
//   bool ok = BindLibrary("libfoo.so.1", &error, [&](LibraryBinder& library) {
//     FOO_FUNCTIONS(PLATFORM_LIBRARY_BIND)  // names |library| and |table|
//   });
//
// The library's own header is included for the types and constants; its
// functions are never called directly, or the link would map it at start.

#ifndef PLATFORM_KERNEL_LIBRARY_BINDER_H_
#define PLATFORM_KERNEL_LIBRARY_BINDER_H_

#include <string>

namespace platform {

class LibraryBinder {
 public:
  // Opens |file| (by its ABI name: "libfoo.so.1"); why it could not is
  // kept in error().
  explicit LibraryBinder(const char* file);
  // Lets the library go again unless Keep was called.
  ~LibraryBinder();
  LibraryBinder(const LibraryBinder&) = delete;
  LibraryBinder& operator=(const LibraryBinder&) = delete;

  // Points |*slot| at the function |name|; null when the library or the
  // function is missing (the first miss is kept in error()).
  template <typename Function>
  void Bind(Function* slot, const char* name) {
    *slot = reinterpret_cast<Function>(Find(name));
  }

  bool ok() const { return error_.empty(); }
  // The file or the first function that was missing, as the loader says.
  const std::string& error() const { return error_; }

  // Leaves the library mapped for the rest of the process: the tables
  // filled from it point into it.
  void Keep() { handle_ = nullptr; }

 private:
  void* Find(const char* name);

  void* handle_ = nullptr;
  std::string error_;
};

// Opens |file|, lets |bind| fill a table through it and keeps the library
// mapped when every function was found; otherwise says why in |error|.
template <typename Bind>
bool BindLibrary(const char* file, std::string* error, Bind bind) {
  LibraryBinder library(file);
  bind(library);
  if (!library.ok()) {
    *error = library.error();
    return false;
  }
  library.Keep();
  return true;
}

// Ends the process saying which library the layer could not load: for the
// ones it cannot draw without (pixels, fonts), as a missing link would have
// stopped it at start.
[[noreturn]] void LibraryMissing(const std::string& what);

}  // namespace platform

// A table member of the function |name|'s own type.
#define PLATFORM_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;
// Fills |table|'s member |name| from the LibraryBinder |library|.
#define PLATFORM_LIBRARY_BIND(name) library.Bind(&table->name, #name);

#endif  // PLATFORM_KERNEL_LIBRARY_BINDER_H_
