// Reads a CUE sheet (the text file that cuts audio files into tracks) into
// track records: audio file, title, performer, start and end in
// milliseconds, track number. Only what the song list needs is read; other
// lines are ignored, and nothing in a sheet is an error: an unreadable or
// empty sheet simply has no tracks.

#ifndef CORE_SONGCENTER_CUE_SHEET_H_
#define CORE_SONGCENTER_CUE_SHEET_H_

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

struct CueTrack {
  // Full path of the audio file.
  std::wstring FilePath;
  std::wstring Title;
  std::wstring Performer;
  // Never filled from a sheet.
  std::wstring Album;
  // The first word after GENRE.
  std::wstring Genre;
  int32_t TrackNumber = 0;
  // Milliseconds inside the audio file (a frame is 1/75 s).
  int32_t StartTime = 0;
  // Where the next track of the same file begins; 0 = the end of the file.
  int32_t EndTime = 0;
  int32_t Date = 0;
};

class CueSheet {
 public:
  // Sheets are small text files; anything larger is not read.
  static const int64_t kMaxSheetSize = 4 * 1024 * 1024;

  CueSheet();
  ~CueSheet();
  CueSheet(const CueSheet&) = delete;
  CueSheet& operator=(const CueSheet&) = delete;

  // Reads the sheet at |path| (replacing an earlier read); the number of
  // tracks.
  int Read(const std::wstring& path);
  // The same for sheet text already in memory, as if read from a sheet in
  // |folder| (which ends in a separator).
  int Parse(const std::wstring& text, const std::wstring& folder);

  // In sheet order.
  const std::vector<CueTrack>& tracks() const { return tracks_; }
  // The sheet's own record: FilePath is the audio file of its first FILE
  // line; Title and Performer are the album's.
  const CueTrack& sheet() const { return sheet_; }

  // "mm:ss:ff" in milliseconds, with 75 frames a second; missing or
  // non-numeric parts count 0, parts after the third are ignored.
  static int32_t ParseTime(const std::wstring& token);

 private:
  enum Keyword {
    kDate,
    kGenre,
    kComment,
    kPerformer,
    kTitle,
    kFile,
    kTrack,
    kIndex,
  };

  void ParseLine(const std::wstring& line);
  CueTrack* CurrentRecord();
  CueTrack* PreviousRecord();
  std::wstring MakeFilePath(const std::wstring& name) const;

  CueTrack sheet_;
  std::vector<CueTrack> tracks_;
  std::map<std::wstring, Keyword> keywords_;
  // A FILE line has been read: later TITLE and PERFORMER lines belong to
  // tracks.
  bool file_seen_ = false;
  // The audio file of the last FILE line: tracks after it lie in it.
  std::wstring current_file_;
  std::wstring folder_;
};

// The audio file of the sheet's first FILE line; empty when there is none.
std::wstring GetCueSheetAudioFile(const std::wstring& path);
// True when the last path component ends in ".cue" (any case).
bool IsCueSheetFile(const std::wstring& path);

#endif  // CORE_SONGCENTER_CUE_SHEET_H_
