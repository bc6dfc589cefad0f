/*
 * Takes paths apart and joins them as plain text. DirName and BaseName strip trailing separators
 * and then split at the last one left; the extension methods, Append and GetComponents build on
 * the same steps. The public methods leave their object unchanged, since the strip helper that
 * edits in place is run on copies. GetComponents climbs with DirName and relies on it returning
 * its own input at "/", "//" or "." to stop.
 */
#include "base/file_path.h"

#include <algorithm>
#include <cwctype>

#include "base/base_variant.h"
#include "base/utf_string_conversions.h"

BASE_VARIANT_BEGIN

const FilePath::CharType FilePath::kCurrentDirectory[] = L".";
const FilePath::CharType FilePath::kParentDirectory[] = L"..";

namespace {

typedef FilePath::StringType StringType;

const StringType::size_type npos = StringType::npos;

// Also true for empty text, as all_of is for an empty range.
bool AreAllSeparators(const StringType& text) {
  return std::all_of(text.begin(), text.end(), FilePath::IsSeparator);
}

// ASCII is mapped by hand and so does not depend on the locale; towupper, which does, handles the
// rest.
wchar_t UpperCase(wchar_t c) {
  if (c >= L'a' && c <= L'z')
    return c - (L'a' - L'A');
  if (c < 0x80)
    return c;
  return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

// |lower| must already be lower case, as only |text| is folded. Both must end together, so neither
// "g" nor "gzip" matches "gz".
bool EqualsIgnoringAsciiCase(const StringType& text, const wchar_t* lower) {
  size_t i = 0;
  for (; i < text.size() && lower[i]; ++i) {
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z')
      c += L'a' - L'A';
    if (c != lower[i])
      return false;
  }
  return i == text.size() && !lower[i];
}

// Where the extension of |path| starts, or npos. A short part before a
// compression suffix belongs to it ("a.tar.gz"), a long one does not
// ("a.backup.gz").
StringType::size_type FinalExtensionSeparatorPosition(const StringType& path) {
  if (path == FilePath::kCurrentDirectory || path == FilePath::kParentDirectory)
    return npos;
  StringType::size_type last_dot = path.rfind(FilePath::kExtensionSeparator);
  // A dot at 0 makes the whole name the extension (".profile"). Returning here also keeps last_dot
  // - 1 below from wrapping round.
  if (last_dot == npos || last_dot == 0)
    return last_dot;
  StringType suffix = path.substr(last_dot + 1);
  if (EqualsIgnoringAsciiCase(suffix, L"gz") ||
      EqualsIgnoringAsciiCase(suffix, L"z") ||
      EqualsIgnoringAsciiCase(suffix, L"bz2")) {
    StringType::size_type penultimate_dot =
        path.rfind(FilePath::kExtensionSeparator, last_dot - 1);
    StringType::size_type last_separator =
        path.find_last_of(FilePath::kSeparator, last_dot - 1);
    // The inner part may have one to four characters. In "a.tar.gz" the dots are at 1 and 5, a
    // distance of 4; "a.backup.gz" gives 7 and "a..gz" gives 1, so both fail. The separator test
    // matters for whole paths: in "/a.b/c.gz" the earlier dot belongs to the folder.
    if (penultimate_dot != npos &&
        (last_separator == npos || penultimate_dot > last_separator) &&
        last_dot - penultimate_dot >= 2 && last_dot - penultimate_dot <= 5)
      return penultimate_dot;
  }
  return last_dot;
}

bool IsEmptyOrSpecialName(const StringType& base_name) {
  return base_name.empty() || base_name == FilePath::kCurrentDirectory ||
         base_name == FilePath::kParentDirectory;
}

}  // namespace

std::string FilePath::AsUTF8() const {
  return WideToUTF8(path_);
}

// static
FilePath FilePath::FromUTF8(const std::string& utf8) {
  return FilePath(UTF8ToWide(utf8));
}

// static
int FilePath::CompareIgnoreCase(const StringType& a, const StringType& b) {
  size_t length = std::min(a.size(), b.size());
  for (size_t i = 0; i < length; ++i) {
    wchar_t ua = UpperCase(a[i]);
    wchar_t ub = UpperCase(b[i]);
    // Upper-casing decides where '_' (0x5F) sorts: after 'B' (0x42), though before 'b' (0x62), so
    // "a_" comes after "ab".
    if (ua != ub)
      return ua < ub ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool FilePath::IsAbsolute() const {
  return !path_.empty() && IsSeparator(path_[0]);
}

bool FilePath::EndsWithSeparator() const {
  return !path_.empty() && IsSeparator(path_.back());
}

void FilePath::StripTrailingSeparatorsInternal() {
  // Never strips the first character, so "/" stays; a leading "//" pair
  // stays too, but "///" is stripped down to "/".
  const StringType::size_type start = 1;
  StringType::size_type last_stripped = npos;
  for (StringType::size_type pos = path_.length();
       pos > start && IsSeparator(path_[pos - 1]); --pos) {
    // At pos 2 the second character goes only if a third was stripped before it or the first is no
    // separator. "//" stays. "///" is cut to "//" at pos 3, which sets last_stripped to 3 and lets
    // pos 2 cut it to "/". "a/" becomes "a".
    if (pos != start + 1 || last_stripped == start + 2 ||
        !IsSeparator(path_[start - 1])) {
      path_.resize(pos - 1);
      last_stripped = pos;
    }
  }
}

FilePath FilePath::StripTrailingSeparators() const {
  FilePath result(*this);
  result.StripTrailingSeparatorsInternal();
  return result;
}

FilePath FilePath::DirName() const {
  FilePath result(*this);
  result.StripTrailingSeparatorsInternal();
  StringType& path = result.path_;
  StringType::size_type last_separator = path.find_last_of(kSeparator);
  if (last_separator == npos) {
    path.clear();
  } else if (last_separator == 0) {
    path.resize(1);  // The root.
  } else if (last_separator == 1 && IsSeparator(path[0])) {
    path.resize(2);  // The "//" root.
  } else {
    path.resize(last_separator);
  }
  // The cut can leave separators at the end: "a//b" is cut to "a/" and needs this second strip to
  // become "a".
  result.StripTrailingSeparatorsInternal();
  if (path.empty())
    path = kCurrentDirectory;
  return result;
}

FilePath FilePath::BaseName() const {
  FilePath result(*this);
  result.StripTrailingSeparatorsInternal();
  StringType& path = result.path_;
  StringType::size_type last_separator = path.find_last_of(kSeparator);
  // After the strip, a separator at the end means a root, which is its own base name; erasing up
  // to it would leave nothing.
  if (last_separator != npos && last_separator < path.length() - 1)
    path.erase(0, last_separator + 1);
  return result;
}

StringType FilePath::Extension() const {
  StringType base = BaseName().value();
  StringType::size_type dot = FinalExtensionSeparatorPosition(base);
  if (dot == npos)
    return StringType();
  return base.substr(dot);
}

FilePath FilePath::RemoveExtension() const {
  // The base name decides first, because the search below covers the whole path: for "/dir.x/file"
  // it would find the folder's dot and cut to "/dir".
  if (Extension().empty())
    return *this;
  StringType::size_type dot = FinalExtensionSeparatorPosition(path_);
  if (dot == npos)
    return *this;
  return FilePath(path_.substr(0, dot));
}

FilePath FilePath::InsertBeforeExtension(const StringType& suffix) const {
  // Returns before the name check, so ".." with an empty suffix stays "..", while with any other
  // suffix it gives an empty path.
  if (suffix.empty())
    return *this;
  if (path_.empty() || IsEmptyOrSpecialName(BaseName().value()))
    return FilePath();
  return FilePath(RemoveExtension().value() + suffix + Extension());
}

FilePath FilePath::ReplaceExtension(const StringType& extension) const {
  if (path_.empty() || IsEmptyOrSpecialName(BaseName().value()))
    return FilePath();
  FilePath no_extension = RemoveExtension();
  if (extension.empty() || extension == StringType(1, kExtensionSeparator))
    return no_extension;
  StringType result = no_extension.value();
  if (extension[0] != kExtensionSeparator)
    result.push_back(kExtensionSeparator);
  result += extension;
  return FilePath(result);
}

FilePath FilePath::Append(const StringType& component) const {
  if (path_ == kCurrentDirectory)
    return FilePath(component);
  FilePath result(*this);
  result.StripTrailingSeparatorsInternal();
  // No separator is added after an empty path, where "a" would turn into the absolute "/a", nor
  // after a root, which already ends in one.
  if (!component.empty() && !result.path_.empty() &&
      !IsSeparator(result.path_.back()))
    result.path_.push_back(kSeparator);
  result.path_ += component;
  return result;
}

FilePath FilePath::Append(const FilePath& component) const {
  return Append(component.value());
}

void FilePath::GetComponents(std::vector<StringType>* components) const {
  components->clear();
  if (path_.empty())
    return;
  std::vector<StringType> reversed;
  FilePath current = *this;
  FilePath parent = current.DirName();
  // Collects names leaf first: "a/b" gives "b", then "a", and stops at ".".
  while (current != parent) {
    StringType base = current.BaseName().value();
    // "///" has the parent "/" and the base name "/", so without this test the root would be
    // listed twice.
    if (!AreAllSeparators(base))
      reversed.push_back(base);
    current = parent;
    parent = current.DirName();
  }
  StringType root = current.BaseName().value();
  // A relative path climbs to ".", which is dropped; "/" and "//" are kept as the first component.
  if (!root.empty() && root != kCurrentDirectory)
    reversed.push_back(root);
  components->assign(reversed.rbegin(), reversed.rend());
}

BASE_VARIANT_END
