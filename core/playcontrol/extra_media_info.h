// Where a CUE track starts and ends inside its file, handed to the player
// core with the open. Times in 100-ns units; an end of 0 plays to the end
// of the media.

#ifndef CORE_PLAYCONTROL_EXTRA_MEDIA_INFO_H_
#define CORE_PLAYCONTROL_EXTRA_MEDIA_INFO_H_

#include <stdint.h>

#include "core/playcontrol/ref_counted_unknown.h"
#include "kestrel/core_player_interfaces.h"

struct SongItem;

class ExtraMediaInfo : public RefCountedUnknown<IExtraMediaInfo> {
 public:
  ExtraMediaInfo(int64_t start, int64_t end);

  // For a CUE track's record (times in milliseconds). A track whose end is
  // not known yet (end not after start) plays to the end of the file.
  static ExtraMediaInfo* ForSong(const SongItem& song);

  int64_t STDMETHODCALLTYPE GetStartTime() override;
  int64_t STDMETHODCALLTYPE GetEndTime() override;
  int STDMETHODCALLTYPE GetChannelHint() override;

 private:
  ~ExtraMediaInfo() override;

  const int64_t start_;
  const int64_t end_;
};

#endif  // CORE_PLAYCONTROL_EXTRA_MEDIA_INFO_H_
