// A pointer and a length into narrow text that someone else owns; no
// terminator is needed. Searches answer npos (-1 as size_t) when nothing is
// found.

#ifndef BASE_STRING_PIECE_H_
#define BASE_STRING_PIECE_H_

#include <string.h>

#include <iosfwd>
#include <string>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {

// The piece owns nothing: the text must outlive it, and changing a std::string it was made from
// can leave ptr_ dangling. Copying a piece copies just the pointer and the length.
class StringPiece {
 public:
  typedef size_t size_type;
  static const size_type npos;

  StringPiece() : ptr_(nullptr), length_(0) {}
  // A null str gives an empty piece. Otherwise strlen sets the length, so text after an embedded
  // null is left out.
  StringPiece(const char* str)  // NOLINT: implicit on purpose.
      : ptr_(str), length_(str ? strlen(str) : 0) {}
  StringPiece(const std::string& str)  // NOLINT
      : ptr_(str.data()), length_(str.size()) {}
  // Takes the length as given, so embedded nulls are kept.
  StringPiece(const char* ptr, size_type length) : ptr_(ptr), length_(length) {}

  const char* data() const { return ptr_; }
  size_type size() const { return length_; }
  size_type length() const { return length_; }
  bool empty() const { return length_ == 0; }
  // i is not checked and must be below length_.
  char operator[](size_type i) const { return ptr_[i]; }
  const char* begin() const { return ptr_; }
  const char* end() const { return ptr_ + length_; }

  void clear() {
    ptr_ = nullptr;
    length_ = 0;
  }
  void set(const char* ptr, size_type length) {
    ptr_ = ptr;
    length_ = length;
  }
  // n must not exceed length_, which is unsigned and would wrap to a huge size.
  void remove_prefix(size_type n) {
    ptr_ += n;
    length_ -= n;
  }
  void remove_suffix(size_type n) { length_ -= n; }

  // Makes an owned copy that can outlive the viewed text; the empty case avoids building a string
  // from a null ptr_.
  std::string as_string() const {
    return empty() ? std::string() : std::string(ptr_, length_);
  }
  void CopyToString(std::string* target) const;
  void AppendToString(std::string* target) const;

  int compare(const StringPiece& x) const;
  bool starts_with(const StringPiece& x) const {
    return length_ >= x.length_ && memcmp(ptr_, x.ptr_, x.length_) == 0;
  }
  // The length test comes first so that the offset length_ - x.length_ cannot wrap.
  bool ends_with(const StringPiece& x) const {
    return length_ >= x.length_ &&
           memcmp(ptr_ + (length_ - x.length_), x.ptr_, x.length_) == 0;
  }

  size_type find(const StringPiece& s, size_type pos = 0) const;
  size_type find(char c, size_type pos = 0) const;
  size_type rfind(char c, size_type pos = npos) const;
  size_type find_first_of(const StringPiece& s, size_type pos = 0) const;
  size_type find_first_of(char c, size_type pos = 0) const {
    return find(c, pos);
  }
  size_type find_last_of(const StringPiece& s, size_type pos = npos) const;
  size_type find_last_of(char c, size_type pos = npos) const {
    return rfind(c, pos);
  }
  StringPiece substr(size_type pos, size_type n = npos) const;

 private:
  // May be null when length_ is 0, so emptiness is judged by length_ alone.
  const char* ptr_;
  size_type length_;
};

bool operator==(const StringPiece& x, const StringPiece& y);
inline bool operator!=(const StringPiece& x, const StringPiece& y) {
  return !(x == y);
}
std::ostream& operator<<(std::ostream& o, const StringPiece& piece);

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_STRING_PIECE_H_
