#include "core/songcenter/local_file_import.h"

#include <set>

#include "core/songcenter/cue_sheet.h"
#include "core/songcenter/song_item_center.h"

std::vector<long> ImportLocalFiles(SongItemCenter* center,
                                   const std::vector<std::wstring>& paths) {
  std::vector<long> result;
  std::set<long> seen;
  std::set<std::wstring> cut_by_sheets;
  auto add = [&](const std::wstring& path) {
    std::vector<long> ids;
    center->AddLocalFile(path, &ids, true);
    for (long id : ids) {
      if (seen.insert(id).second)
        result.push_back(id);
    }
  };
  for (const std::wstring& path : paths) {
    if (!IsCueSheetFile(path))
      continue;
    CueSheet sheet;
    sheet.Read(path);
    for (const CueTrack& track : sheet.tracks())
      cut_by_sheets.insert(track.FilePath);
    add(path);
  }
  for (const std::wstring& path : paths) {
    if (!IsCueSheetFile(path) && !cut_by_sheets.count(path))
      add(path);
  }
  return result;
}
