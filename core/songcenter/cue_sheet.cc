/*
 * Turns the text of a CUE sheet into track records. Read loads the file and hands its text to
 * Parse, which clears the earlier result and feeds the lines to ParseLine one after another. The
 * order of lines carries the meaning: texts go to the sheet's own record until a FILE line and
 * then a TRACK line have come, and from then on to the newest track. A TRACK line copies the
 * sheet's record, so album texts must be read before it to be inherited.
 */
#include "core/songcenter/cue_sheet.h"

#include <sys/stat.h>

#include "base/file_path.h"
#include "base/utf_string_conversions.h"
#include "common/path_util.h"
#include "common/text_file.h"

namespace {

const int kFramesPerSecond = 75;

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' ||
         c == L'\f';
}

// Reads white-space separated tokens off a line, as formatted stream input
// does.
class Tokens {
 public:
  explicit Tokens(const std::wstring& line) : line_(line) {}

  std::wstring Next() {
    while (pos_ < line_.size() && IsBlank(line_[pos_]))
      ++pos_;
    size_t start = pos_;
    while (pos_ < line_.size() && !IsBlank(line_[pos_]))
      ++pos_;
    return line_.substr(start, pos_ - start);
  }

  // An optional sign and the digits after it; 0 when none follow.
  int32_t NextInt() {
    while (pos_ < line_.size() && IsBlank(line_[pos_]))
      ++pos_;
    bool negative = false;
    if (pos_ < line_.size() && (line_[pos_] == L'-' || line_[pos_] == L'+')) {
      negative = line_[pos_] == L'-';
      ++pos_;
    }
    int64_t value = 0;
    while (pos_ < line_.size() && line_[pos_] >= L'0' && line_[pos_] <= L'9') {
      // Further digits are skipped once the limit is reached, so the 64-bit value cannot overflow.
      // Reading stops at the first other character: "2005/06" gives 2005.
      if (value < INT32_MAX)
        value = value * 10 + (line_[pos_] - L'0');
      ++pos_;
    }
    if (value > INT32_MAX)
      value = INT32_MAX;
    return static_cast<int32_t>(negative ? -value : value);
  }

  // The rest of the line: between the first double quote and the next (or
  // the line's end); without a quote the whole rest, trimmed.
  std::wstring Quoted() {
    std::wstring rest = line_.substr(pos_);
    // The line counts as used up, so whatever follows the closing quote, such as the WAVE of a
    // FILE line, is dropped.
    pos_ = line_.size();
    size_t open = rest.find(L'"');
    if (open == std::wstring::npos) {
      size_t first = 0;
      while (first < rest.size() && IsBlank(rest[first]))
        ++first;
      size_t last = rest.size();
      while (last > first && IsBlank(rest[last - 1]))
        --last;
      return rest.substr(first, last - first);
    }
    size_t close = rest.find(L'"', open + 1);
    if (close == std::wstring::npos)
      close = rest.size();
    return rest.substr(open + 1, close - open - 1);
  }

 private:
  // A reference, not a copy: the line must outlive this object.
  const std::wstring& line_;
  size_t pos_ = 0;
};

// Takes neither sign nor leading blanks: "12ab" gives 12, "ab" gives 0. Returning at the limit
// keeps the value from overflowing on long digit runs.
int32_t LeadingNumber(const std::wstring& text) {
  int64_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9')
      break;
    value = value * 10 + (c - L'0');
    if (value > INT32_MAX)
      return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

// Keywords match in this exact case; a lower-case "title" is an unknown line.
CueSheet::CueSheet()
    : keywords_{{L"DATE", kDate},       {L"GENRE", kGenre},
                {L"COMMENT", kComment}, {L"PERFORMER", kPerformer},
                {L"TITLE", kTitle},     {L"FILE", kFile},
                {L"TRACK", kTrack},     {L"INDEX", kIndex}} {}

CueSheet::~CueSheet() {}

int CueSheet::Read(const std::wstring& path) {
  std::wstring text;
  struct stat info;
  // A missing file, a folder or an oversized sheet leaves the text empty. Parse still runs then
  // and clears what an earlier read left.
  if (stat(WideToUTF8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size <= kMaxSheetSize) {
    ReadTextFileAsWide(path, &text);
  }
  // The folder needs its closing slash because MakeFilePath simply joins the two strings.
  std::wstring folder = FilePath(path).DirName().value();
  if (folder.empty() || folder.back() != L'/')
    folder.push_back(L'/');
  return Parse(text, folder);
}

int CueSheet::Parse(const std::wstring& text, const std::wstring& folder) {
  sheet_ = CueTrack();
  tracks_.clear();
  file_seen_ = false;
  current_file_.clear();
  folder_ = folder;
  size_t start = 0;
  while (start < text.size()) {
    // The last line counts without a line feed too. A carriage return stays at the line's end,
    // where the token reader takes it for a blank.
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos)
      end = text.size();
    ParseLine(text.substr(start, end - start));
    start = end + 1;
  }
  return static_cast<int>(tracks_.size());
}

int32_t CueSheet::ParseTime(const std::wstring& token) {
  int32_t parts[3] = {0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 3 && start <= token.size(); ++i) {
    size_t colon = token.find(L':', start);
    if (colon == std::wstring::npos)
      colon = token.size();
    parts[i] = LeadingNumber(token.substr(start, colon - start));
    start = colon + 1;
  }
  // Computed in 64 bits, since the minutes alone can exceed 32 bits once multiplied. "01:02:03:04"
  // gives 60000 + 2000 + 3 * 1000 / 75 = 62040; the fourth part is not read.
  int64_t ms = static_cast<int64_t>(parts[0]) * 60000 +
               static_cast<int64_t>(parts[1]) * 1000 +
               static_cast<int64_t>(parts[2]) * 1000 / kFramesPerSecond;
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

// Between FILE and the first TRACK this is still the sheet's record. The pointer may reach into
// |tracks_|, so it must not be kept across a new track.
CueTrack* CueSheet::CurrentRecord() {
  if (file_seen_ && !tracks_.empty())
    return &tracks_.back();
  return &sheet_;
}

CueTrack* CueSheet::PreviousRecord() {
  if (tracks_.size() >= 2)
    return &tracks_[tracks_.size() - 2];
  return nullptr;
}

std::wstring CueSheet::MakeFilePath(const std::wstring& name) const {
  // Sheets written on other systems separate folders with backslashes.
  std::wstring relative = name;
  for (wchar_t& c : relative) {
    if (c == L'\\')
      c = L'/';
  }
  // Checked after the replacement, so a leading backslash also makes the name absolute.
  if (!relative.empty() && relative[0] == L'/')
    return relative;
  return folder_ + relative;
}

void CueSheet::ParseLine(const std::wstring& line) {
  Tokens tokens(line);
  std::wstring keyword = tokens.Next();
  // Skips the REM, so that "REM DATE 2005" is handled like "DATE 2005".
  if (keyword == L"REM")
    keyword = tokens.Next();
  auto found = keywords_.find(keyword);
  if (found == keywords_.end())
    return;
  switch (found->second) {
    case kDate:
      CurrentRecord()->Date = tokens.NextInt();
      break;
    case kGenre:
      CurrentRecord()->Genre = tokens.Next();
      break;
    case kComment:
      break;
    case kPerformer:
      CurrentRecord()->Performer = tokens.Quoted();
      break;
    case kTitle:
      CurrentRecord()->Title = tokens.Quoted();
      break;
    case kFile: {
      std::wstring name = tokens.Quoted();
      current_file_ = MakeFilePath(name);
      // The first FILE line alone names the sheet's audio file, and its base name replaces a TITLE
      // read earlier. Later FILE lines just change where the following tracks lie.
      if (!file_seen_) {
        sheet_.FilePath = current_file_;
        sheet_.Title = RemoveAudioExtension(FilePath(name).BaseName().value());
      }
      file_seen_ = true;
      break;
    }
    case kTrack: {
      // A track before any FILE line would have no audio.
      if (!file_seen_)
        break;
      // A track inherits the album's texts; its file is the one of the
      // last FILE line, and its times are its own.
      CueTrack track = sheet_;
      track.FilePath = current_file_.empty() ? sheet_.FilePath : current_file_;
      track.StartTime = 0;
      track.EndTime = 0;
      tracks_.push_back(track);
      tracks_.back().TrackNumber = tokens.NextInt();
      break;
    }
    case kIndex: {
      if (!file_seen_ || tracks_.empty())
        break;
      int32_t number = tokens.NextInt();
      int32_t ms = ParseTime(tokens.Next());
      CueTrack* current = &tracks_.back();
      CueTrack* previous = PreviousRecord();
      // The previous track ends where this one begins only inside the
      // same audio file.
      bool same_file = previous && previous->FilePath == current->FilePath;
      // INDEX 01 starts the track, INDEX 00 its leading gap, and other numbers change nothing.
      // With INDEX 00 at 03:58:20 and INDEX 01 at 04:00:00 the previous track ends at 238266 and
      // this one starts at 240000: the end is already set, so INDEX 01 leaves it alone.
      if (number == 1) {
        current->StartTime = ms;
        if (same_file && previous->EndTime == 0)
          previous->EndTime = ms;
      } else if (number == 0 && same_file) {
        previous->EndTime = ms;
      }
      break;
    }
  }
}

std::wstring GetCueSheetAudioFile(const std::wstring& path) {
  CueSheet sheet;
  sheet.Read(path);
  return sheet.sheet().FilePath;
}

bool IsCueSheetFile(const std::wstring& path) {
  size_t end = path.size();
  // Drops closing slashes, so "/m/a.cue/" is judged by "a.cue".
  while (end > 0 && path[end - 1] == L'/')
    --end;
  size_t slash = path.rfind(L'/', end == 0 ? 0 : end - 1);
  size_t start = slash == std::wstring::npos ? 0 : slash + 1;
  std::wstring name = path.substr(start, end - start);
  size_t dot = name.rfind(L'.');
  // The dot and three characters: in "a.cue" the size 5 less the dot's place 1 is 4.
  if (dot == std::wstring::npos || name.size() - dot != 4)
    return false;
  std::wstring extension = name.substr(dot + 1);
  // Raises ASCII letters by hand, so the locale has no say in the match.
  for (wchar_t& c : extension) {
    if (c >= L'a' && c <= L'z')
      c -= L'a' - L'A';
  }
  return extension == L"CUE";
}
