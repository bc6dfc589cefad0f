/*
 * Implements copying, comparing, searching and slicing for StringPiece over borrowed bytes. The
 * work is bounded by length_, so embedded null characters are ordinary data and no terminator is
 * looked for. Searches return offsets from ptr_, and substr returns another view of the same bytes
 * without copying. The set searches hand a single-character set to find or rfind and use a lookup
 * table for larger ones.
 */
#include "base/string_piece.h"

#include <algorithm>
#include <ostream>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {

const StringPiece::size_type StringPiece::npos = static_cast<size_type>(-1);

namespace {

// Sets of several characters are looked up through a table of the 256 byte
// values instead of a scan of the set per character.
void BuildLookupTable(const StringPiece& set, bool table[256]) {
  // The callers pass an uninitialized array, so it is cleared first.
  memset(table, 0, 256 * sizeof(bool));
  // char may be signed; the cast keeps bytes from 0x80 up from becoming negative indexes.
  for (size_t i = 0; i < set.size(); ++i)
    table[static_cast<unsigned char>(set[i])] = true;
}

}  // namespace

// ptr_ may be null when the piece is empty, so "" takes its place.
void StringPiece::CopyToString(std::string* target) const {
  target->assign(empty() ? "" : ptr_, length_);
}

void StringPiece::AppendToString(std::string* target) const {
  if (!empty())
    target->append(ptr_, length_);
}

// Orders by byte value over the common length, then by length: "ab" against "abc" gives -1.
int StringPiece::compare(const StringPiece& x) const {
  int r = length_ && x.length_
              ? memcmp(ptr_, x.ptr_, std::min(length_, x.length_))
              : 0;
  if (r == 0) {
    if (length_ < x.length_)
      r = -1;
    else if (length_ > x.length_)
      r = 1;
  }
  return r;
}

StringPiece::size_type StringPiece::find(const StringPiece& s,
                                         size_type pos) const {
  if (pos > length_)
    return npos;
  const char* result =
      std::search(ptr_ + pos, ptr_ + length_, s.ptr_, s.ptr_ + s.length_);
  size_type xpos = result - ptr_;
  // A failed search ends at length_, so adding the size of a non-empty s goes past the end and
  // gives npos. An empty s is found at pos itself, even when pos equals length_.
  return xpos + s.length_ <= length_ ? xpos : npos;
}

StringPiece::size_type StringPiece::find(char c, size_type pos) const {
  for (size_type i = pos; i < length_; ++i) {
    if (ptr_[i] == c)
      return i;
  }
  return npos;
}

StringPiece::size_type StringPiece::rfind(char c, size_type pos) const {
  if (length_ == 0)
    return npos;
  // The index is unsigned, so the loop must leave at 0 before --i can wrap. The default pos of
  // npos is clamped to the last character.
  for (size_type i = std::min(pos, length_ - 1);; --i) {
    if (ptr_[i] == c)
      return i;
    if (i == 0)
      break;
  }
  return npos;
}

StringPiece::size_type StringPiece::find_first_of(const StringPiece& s,
                                                  size_type pos) const {
  if (length_ == 0 || s.length_ == 0)
    return npos;
  if (s.length_ == 1)
    return find(s.ptr_[0], pos);
  bool lookup[256];
  BuildLookupTable(s, lookup);
  for (size_type i = pos; i < length_; ++i) {
    if (lookup[static_cast<unsigned char>(ptr_[i])])
      return i;
  }
  return npos;
}

StringPiece::size_type StringPiece::find_last_of(const StringPiece& s,
                                                 size_type pos) const {
  if (length_ == 0 || s.length_ == 0)
    return npos;
  if (s.length_ == 1)
    return rfind(s.ptr_[0], pos);
  bool lookup[256];
  BuildLookupTable(s, lookup);
  for (size_type i = std::min(pos, length_ - 1);; --i) {
    if (lookup[static_cast<unsigned char>(ptr_[i])])
      return i;
    if (i == 0)
      break;
  }
  return npos;
}

StringPiece StringPiece::substr(size_type pos, size_type n) const {
  // Clamping pos first keeps length_ - pos from wrapping below. For a length of 5, substr(3, 9)
  // gives 2 characters and substr(8) an empty piece.
  if (pos > length_)
    pos = length_;
  if (n > length_ - pos)
    n = length_ - pos;
  return StringPiece(ptr_ + pos, n);
}

bool operator==(const StringPiece& x, const StringPiece& y) {
  if (x.size() != y.size())
    return false;
  return x.size() == 0 || memcmp(x.data(), y.data(), x.size()) == 0;
}

std::ostream& operator<<(std::ostream& o, const StringPiece& piece) {
  o.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  return o;
}

}  // namespace base

BASE_VARIANT_END
