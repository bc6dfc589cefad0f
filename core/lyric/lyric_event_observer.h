// What the lyric manager tells, on the UI thread. |manual| is true for steps
// the lyric search dialog started.

#ifndef CORE_LYRIC_LYRIC_EVENT_OBSERVER_H_
#define CORE_LYRIC_LYRIC_EVENT_OBSERVER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "core/lyric/lyric.h"
#include "core/lyric/lyric_search_item.h"

class LyricEventObserver {
 public:
  virtual void OnLyricSearchBegin(long song_id, bool manual) = 0;
  virtual void OnLyricSearchEnd(long song_id,
                                const std::vector<LyricSearchItem>& hits,
                                bool manual) = 0;
  virtual void OnLyricDownloadBegin(long song_id, bool manual) = 0;
  // |path| is empty when nothing was saved.
  virtual void OnLyricDownloadEnd(long song_id,
                                  const std::wstring& path,
                                  bool manual) = 0;
  // |lyric| is null when the file gave no line.
  virtual void OnLyricLoaded(long song_id,
                             std::shared_ptr<qirvo::Lyric> lyric,
                             bool manual) = 0;
  virtual void OnOffsetChanged(long song_id, int32_t offset) = 0;

 protected:
  ~LyricEventObserver() {}
};

#endif  // CORE_LYRIC_LYRIC_EVENT_OBSERVER_H_
