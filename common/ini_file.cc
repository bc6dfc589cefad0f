/*
 * Reads an ini file into sorted maps, answers lookups and writes the whole back. Load picks the
 * encoding from the first bytes, splits the file into lines, widens them and hands them in order
 * to ParseLine, which carries the current section from line to line. Save renders the maps with
 * ToText, encodes the text and replaces the file. The encoding found by Load decides how Save
 * writes. The maps are ordered by exact text, while lookups and SetValue fold ASCII case by
 * walking them.
 */
#include "common/ini_file.h"

#include <stdio.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "base/stringprintf.h"
#include "common/code_page_util.h"
#include "common/replace_file.h"
#include "platform/files.h"
#include "platform/kernel.h"

namespace {

const DWORD kDetectLength = 1024;

// Characters above U+FFFF are surrogate pairs in UTF-16, whose lead units
// sort below U+E000..U+FFFF: lift those past every pair.
unsigned Utf16SortKey(wchar_t c) {
  unsigned value = static_cast<unsigned>(c);
  // U+FF01 becomes 0x11FF01, above the last code point 0x10FFFF, so it sorts after U+1F3B5 as it
  // does in UTF-16.
  if (value >= 0xE000 && value <= 0xFFFF)
    return value + 0x110000;
  return value;
}

// Only A to Z fold, whatever the locale; other letters must match exactly.
wchar_t FoldAscii(wchar_t c) {
  return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
}

bool EqualsFolded(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i]))
      return false;
  }
  return true;
}

// Walks the whole map, because its order is by exact text and can't be searched for a folded name.
// Of several matches the first in map order wins: "SEC" before "Sec".
template <typename Map>
typename Map::const_iterator FindFolded(const Map& map,
                                        const std::wstring& name) {
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (EqualsFolded(it->first, name))
      return it;
  }
  return map.end();
}

// What a line may start with: anything but control characters, surrogates,
// non-characters and values outside Unicode. Unlike the C library's class
// in the "C" locale, Chinese and other non-ASCII letters are printable.
bool IsPrintable(wchar_t c) {
  unsigned value = static_cast<unsigned>(c);
  if (value < 0x20 || (value >= 0x7F && value <= 0x9F))
    return false;
  if (value >= 0xD800 && value <= 0xDFFF)
    return false;
  // The mask matches the last two code points of every plane, such as U+FFFE and U+1FFFF.
  if ((value & 0xFFFE) == 0xFFFE || (value >= 0xFDD0 && value <= 0xFDEF))
    return false;
  return value <= 0x10FFFF;
}

void TrimLeft(std::wstring* text, wchar_t c) {
  // For a text made up only of |c| the search gives npos, and erasing that many characters empties
  // it.
  text->erase(0, text->find_first_not_of(c));
}

void TrimRight(std::wstring* text, wchar_t c) {
  size_t last = text->find_last_not_of(c);
  text->erase(last == std::wstring::npos ? 0 : last + 1);
}

// Spaces are taken off first, then tabs, one pass each: a space that follows a leading tab stays.
void TrimKeyOrValue(std::wstring* text) {
  TrimLeft(text, L' ');
  TrimRight(text, L' ');
  TrimLeft(text, L'\t');
  TrimRight(text, L'\t');
}

// Leading blanks, an optional sign, then digits up to the first other
// character; 0 without digits, clamped to the int range.
int ParseLeadingInt(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() &&
         (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  // One above the int maximum, so that the lowest int can still be reached after negation.
  // Clamping at every digit also keeps value * 10 far inside long long: "99999999999" stops at
  // 2147483648 and is returned as 2147483647, or as -2147483648 with a minus.
  const long long kLimit =
      static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  long long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    if (value > kLimit)
      value = kLimit;
  }
  if (negative)
    value = -value;
  if (value > std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// Reads at most |max_length| bytes. When the file can't be opened |bytes| is left alone; when a
// read fails midway it holds the part read so far.
bool ReadWholeFile(const std::wstring& path,
                   DWORD max_length,
                   std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  bytes->clear();
  char buffer[65536];
  bool ok = true;
  while (bytes->size() < max_length) {
    // The loop condition keeps max_length above the size here, so the subtraction can't wrap.
    DWORD wanted = static_cast<DWORD>(
        std::min<size_t>(sizeof(buffer), max_length - bytes->size()));
    DWORD read = 0;
    if (!ReadFile(file, buffer, wanted, &read, nullptr)) {
      ok = false;
      break;
    }
    // A successful read of no bytes means the end of the file.
    if (read == 0)
      break;
    bytes->append(buffer, read);
  }
  CloseHandle(file);
  return ok;
}

// Splits at LF. |text_mode|: a CR LF pair ends a line like a lone LF, as a
// text stream reads it.
std::vector<std::string> SplitBytes(const std::string& bytes, bool text_mode) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos)
      end = bytes.size();
    size_t line_end = end;
    // Only a CR directly before an LF is dropped; one at the very end of the file stays for
    // ParseLine to remove.
    if (text_mode && end < bytes.size() && line_end > start &&
        bytes[line_end - 1] == '\r')
      --line_end;
    lines.push_back(bytes.substr(start, line_end - start));
    // A final LF adds no empty line: "a\n" gives one line, "a\n\nb" gives three.
    start = end + 1;
  }
  return lines;
}

// Splits at LF only and keeps any CR, which ParseLine takes off.
std::vector<std::wstring> SplitWide(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

bool CIniFile::Utf16Less::operator()(const std::wstring& a,
                                     const std::wstring& b) const {
  size_t length = std::min(a.size(), b.size());
  for (size_t i = 0; i < length; ++i) {
    unsigned ka = Utf16SortKey(a[i]);
    unsigned kb = Utf16SortKey(b[i]);
    if (ka != kb)
      return ka < kb;
  }
  // With equal beginnings the shorter text comes first, so two texts are equivalent only when they
  // are identical.
  return a.size() < b.size();
}

CIniFile::CIniFile(const std::wstring& path) : path_(path), encoding_(kAnsi) {}

CIniFile::~CIniFile() {}

// static
int CIniFile::DetectEncoding(const std::wstring& path) {
  std::string head;
  if (!ReadWholeFile(path, kDetectLength, &head))
    return kAnsi;
  if (head.size() >= 2 && head[0] == '\xFF' && head[1] == '\xFE')
    return kUtf16Le;
  if (head.size() >= 3 && head.compare(0, 3, "\xEF\xBB\xBF") == 0)
    return kUtf8;
  return kAnsi;
}

bool CIniFile::Load() {
  encoding_ = DetectEncoding(path_);
  std::string bytes;
  if (!ReadWholeFile(path_, std::numeric_limits<DWORD>::max(), &bytes))
    return false;

  std::vector<std::wstring> lines;
  if (encoding_ == kUtf16Le) {
    std::wstring text;
    if (bytes.size() > 2)
      text = PlatformUtf16LEToWideString(bytes.data() + 2, bytes.size() - 2);
    // Everything from the first NUL on is ignored, sections included.
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos)
      text.erase(nul);
    lines = SplitWide(text);
  } else {
    // Lines are split before decoding. That works because the byte 0x0A is never part of a longer
    // character in UTF-8 or GBK.
    for (const std::string& line : SplitBytes(bytes, true)) {
      lines.push_back(encoding_ == kUtf8 ? Utf8ToWide(line) : AnsiToWide(line));
    }
  }
  // The UTF-8 mark is still in front of the first line, and a UTF-16 text may carry a second one.
  // Left there, it would become part of a key on that line.
  if (!lines.empty() && !lines[0].empty() && lines[0][0] == 0xFEFF)
    lines[0].erase(0, 1);

  // Starts empty, so keys before any header go to a section with an empty name.
  std::wstring current_section;
  for (std::wstring& line : lines)
    ParseLine(std::move(line), &current_section);
  return !sections_.empty();
}

void CIniFile::ParseLine(std::wstring line, std::wstring* current_section) {
  // Tabs go first because IsPrintable rejects them as control characters, which would drop an
  // indented line.
  TrimLeft(&line, L'\t');
  if (!line.empty() && line.back() == L'\r')
    line.pop_back();
  if (line.empty())
    return;
  if (!IsPrintable(line[0])) {
    // Only this line is dropped: stopping here would let the next save
    // write back a file cut short at it.
    printf("Failing on char %d\n", static_cast<int>(line[0]));
    return;
  }

  // The first of the four marks decides what the line is: "x = 1 ; note" is a key whose value
  // holds the ';', while "a;b=c" is the comment "b=c" and the text before the mark is lost.
  size_t mark = line.find_first_of(L";#[=");
  if (mark == std::wstring::npos)
    return;
  switch (line[mark]) {
    case L';':
    case L'#': {
      std::wstring comment = line.substr(mark + 1);
      // Header comments end with the first section, also the unnamed one made by an early key.
      if (sections_.empty()) {
        header_comments_.push_back(comment);
      } else {
        // The folded lookup may land on another section than the header named: after [SEC] and
        // [Sec], comments and keys both go to "SEC".
        SectionMap::iterator section = FindSection(*current_section);
        if (section != sections_.end())
          section->second.comments.push_back(comment);
      }
      break;
    }
    case L'[': {
      // The last ']' closes the name, so "[a]b]" names "a]b". A broken header leaves the current
      // section as it was, and the keys below it still go there.
      size_t close = line.rfind(L']');
      if (close == std::wstring::npos || close < mark)
        return;
      std::wstring name = line.substr(mark + 1, close - mark - 1);
      sections_[name];  // Made unless one of exactly this name exists.
      *current_section = name;
      break;
    }
    default: {
      std::wstring key = line.substr(0, mark);
      std::wstring value = line.substr(mark + 1);
      TrimKeyOrValue(&key);
      TrimKeyOrValue(&value);
      // A repeated key overwrites the earlier value, so the last one in the file wins.
      SetValue(*current_section, key, value);
      break;
    }
  }
}

std::wstring CIniFile::ToText() const {
  std::wstring text;
  for (const std::wstring& comment : header_comments_)
    text += L";" + comment + L"\r\n";
  if (!header_comments_.empty())
    text += L"\r\n";
  // Sections and keys come out in map order, not in the order of the file, with a section's
  // comments gathered ahead of its keys.
  for (const auto& section : sections_) {
    text += L"[" + section.first + L"]\r\n";
    for (const std::wstring& comment : section.second.comments)
      text += L";" + comment + L"\r\n";
    for (const auto& key : section.second.keys)
      text += key.first + L"=" + key.second + L"\r\n";
    text += L"\r\n";
  }
  return text;
}

bool CIniFile::Save() {
  std::wstring text = ToText();
  int encoding = encoding_;
  std::string bytes;
  if (encoding == kAnsi) {
    bytes = WideToAnsi(text);
    // A character the code page can't hold would be saved as its default
    // character and lost: such a file is kept in UTF-16LE instead.
    if (AnsiToWide(bytes) != text)
      encoding = kUtf16Le;
  }
  // Also taken for a file that was read as UTF-8. The mark is what lets DetectEncoding recognise
  // the result on the next load.
  if (encoding != kAnsi)
    bytes = "\xFF\xFE" + PlatformWideToUtf16LEString(text);
  if (!ReplaceFileContents(path_, bytes))
    return false;
  // Changed only once the file is in place. An ini that had to leave ANSI stays in UTF-16LE on
  // later saves, even if its text would fit again.
  encoding_ = encoding;
  return true;
}

// Repeats the walk of FindFolded, which gives only const iterators, while ParseLine and SetValue
// change the section found.
CIniFile::SectionMap::iterator CIniFile::FindSection(const std::wstring& name) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it) {
    if (EqualsFolded(it->first, name))
      return it;
  }
  return sections_.end();
}

CIniFile::SectionMap::const_iterator CIniFile::FindSection(
    const std::wstring& name) const {
  return FindFolded(sections_, name);
}

bool CIniFile::HasKey(const std::wstring& section,
                      const std::wstring& key) const {
  SectionMap::const_iterator found = FindSection(section);
  return found != sections_.end() &&
         FindFolded(found->second.keys, key) != found->second.keys.end();
}

std::wstring CIniFile::GetString(const std::wstring& section,
                                 const std::wstring& key,
                                 const std::wstring& default_value) const {
  SectionMap::const_iterator found = FindSection(section);
  if (found == sections_.end())
    return default_value;
  KeyMap::const_iterator value = FindFolded(found->second.keys, key);
  // A key stored with an empty value counts as found and gives the empty text, not the default.
  return value == found->second.keys.end() ? default_value : value->second;
}

int CIniFile::GetInt(const std::wstring& section,
                     const std::wstring& key,
                     int default_value) const {
  // The default takes the same way as a stored text: written as decimal and parsed back, it
  // returns unchanged. A key that exists without a number gives 0 instead.
  return ParseLeadingInt(
      GetString(section, key, base::StringPrintf(L"%d", default_value)));
}

bool CIniFile::SetValue(const std::wstring& section,
                        const std::wstring& key,
                        const std::wstring& value) {
  SectionMap::iterator found = FindSection(section);
  // No folded match means no exact one either, so emplace inserts a new section here.
  if (found == sections_.end())
    found = sections_.emplace(section, Section()).first;
  KeyMap& keys = found->second.keys;
  for (auto& entry : keys) {
    if (EqualsFolded(entry.first, key)) {
      entry.second = value;
      return true;
    }
  }
  keys.emplace(key, value);
  return true;
}

std::unique_ptr<CIniFile> CIniFile::Clone() const {
  // The copy constructor is private, so the object is made here with new. The maps and comments
  // are copied in full, and later changes to one ini don't reach the other; both keep the same
  // path.
  return std::unique_ptr<CIniFile>(new CIniFile(*this));
}
