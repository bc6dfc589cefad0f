// File names as the layer gives them hold bytes that are not UTF-8 as
// U+DC80..U+DCFF. Readers that open files by their own means turn such a
// name back into the bytes on disk.

#ifndef CORE_SONGCENTER_OPENABLE_NAME_H_
#define CORE_SONGCENTER_OPENABLE_NAME_H_

#include <string>

// |path|'s bytes on disk: escaped bytes as themselves, the rest as UTF-8.
// |escaped| (may be null) tells whether any byte was escaped.
std::string NativeFileName(const std::wstring& path, bool* escaped);

// A name a library that turns wide names into the locale's bytes can open:
// the path itself, or, when it holds escaped bytes, the file opened here
// and named through its descriptor.
class OpenableName {
 public:
  explicit OpenableName(const std::wstring& path);
  ~OpenableName();
  OpenableName(const OpenableName&) = delete;
  OpenableName& operator=(const OpenableName&) = delete;

  const std::wstring& name() const { return name_; }

 private:
  std::wstring name_;
  int fd_ = -1;
};

#endif  // CORE_SONGCENTER_OPENABLE_NAME_H_
