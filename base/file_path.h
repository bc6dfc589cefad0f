// A path as a value: wide text, taken apart and put together without
// touching the disk. Paths are POSIX paths: the separator is '/', there are
// no drive letters, and an absolute path starts with '/'. A leading "//" is
// kept as a root of its own, as POSIX allows.

#ifndef BASE_FILE_PATH_H_
#define BASE_FILE_PATH_H_

#include <string>
#include <vector>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN

class FilePath {
 public:
  typedef std::wstring StringType;
  typedef wchar_t CharType;

  static const CharType kSeparator = L'/';
  static const CharType kCurrentDirectory[];  // "."
  static const CharType kParentDirectory[];   // ".."
  static const CharType kExtensionSeparator = L'.';

  FilePath() = default;
  explicit FilePath(const StringType& path) : path_(path) {}

  const StringType& value() const { return path_; }
  bool empty() const { return path_.empty(); }
  // The path in UTF-8, as the file system takes it.
  std::string AsUTF8() const;
  static FilePath FromUTF8(const std::string& utf8);

  bool operator==(const FilePath& other) const { return path_ == other.path_; }
  bool operator!=(const FilePath& other) const { return path_ != other.path_; }
  bool operator<(const FilePath& other) const { return path_ < other.path_; }

  // -1, 0 or 1 after upper-casing every character; a proper prefix sorts
  // first.
  static int CompareIgnoreCase(const StringType& a, const StringType& b);
  static bool IsSeparator(CharType c) { return c == kSeparator; }

  bool IsAbsolute() const;
  bool EndsWithSeparator() const;

  // "/a/b" -> "/a"; "/a" -> "/"; "a" -> ".".
  FilePath DirName() const;
  // "/a/b/" -> "b"; "/" -> "/".
  FilePath BaseName() const;
  // The base name's extension with its dot ("a.tar.gz" -> ".tar.gz" for the
  // short inner parts before "gz", "z" and "bz2"); empty when none.
  StringType Extension() const;
  FilePath RemoveExtension() const;
  FilePath InsertBeforeExtension(const StringType& suffix) const;
  FilePath ReplaceExtension(const StringType& extension) const;
  FilePath Append(const StringType& component) const;
  FilePath Append(const FilePath& component) const;
  FilePath StripTrailingSeparators() const;

  // Root first: "/a/b" gives "/", "a", "b".
  void GetComponents(std::vector<StringType>* components) const;

 private:
  void StripTrailingSeparatorsInternal();

  StringType path_;
};

BASE_VARIANT_END

#endif  // BASE_FILE_PATH_H_
