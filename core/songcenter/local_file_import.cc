#include "core/songcenter/local_file_import.h"

#include <set>

#include "core/songcenter/cue_sheet.h"
#include "core/songcenter/song_item_center.h"

std::vector<long> ImportLocalFiles(SongItemCenter* center,
                                   const std::vector<std::wstring>& paths) {
  std::vector<long> result;
  std::set<long> seen;
  std::set<std::wstring> cut_by_sheets;
  auto keep = [&](const std::vector<long>& ids) {
    for (long id : ids) {
      if (seen.insert(id).second)
        result.push_back(id);
    }
  };
  // Sheets first: the audio files they cut into tracks are not imported
  // whole as well. Each sheet is read once, here.
  for (const std::wstring& path : paths) {
    if (!IsCueSheetFile(path))
      continue;
    CueSheet sheet;
    sheet.Read(path);
    for (const CueTrack& track : sheet.tracks())
      cut_by_sheets.insert(track.FilePath);
    std::vector<long> ids;
    center->AddCueSheet(sheet, &ids, true);
    keep(ids);
  }
  // The other files in one visit to the song center: a visit per file
  // waited for that thread to wake ten thousand times.
  std::vector<std::wstring> files;
  for (const std::wstring& path : paths) {
    if (!IsCueSheetFile(path) && !cut_by_sheets.count(path))
      files.push_back(path);
  }
  for (const std::vector<long>& ids : center->AddLocalFiles(files, true))
    keep(ids);
  return result;
}
