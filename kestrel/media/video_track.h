// VideoTrack: a video elementary stream. Only the containers' own types and
// an AVC configuration record become media types; audio playback ignores
// them, but the splitter still builds a pin for each.

#ifndef KESTREL_MEDIA_VIDEO_TRACK_H_
#define KESTREL_MEDIA_VIDEO_TRACK_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "kestrel/media/track.h"

class VideoTrack : public Track {
 public:
  explicit VideoTrack(int32_t number) : Track(number) {}

  int32_t GetType() const override { return kVideo; }
  void BuildMediaTypes() override;

  // A container's own type, added before BuildMediaTypes.
  void AddMediaType(std::shared_ptr<CMediaType> type) {
    media_types_.push_back(std::move(type));
  }
  void SetCodecPrivate(const void* data, size_t length);
  const std::vector<uint8_t>& codec_private() const { return codec_private_; }

  int32_t width = 0;
  int32_t height = 0;
  int32_t display_width = 0;
  int32_t display_height = 0;
  int32_t reserved = 0;
  float frame_rate = 0;  // 0: unknown.
  std::string codec_id;

 private:
  // The AVC type from the decoder configuration record; false when the
  // record is cut short.
  bool AddAvcType();

  std::vector<uint8_t> codec_private_;
};

#endif  // KESTREL_MEDIA_VIDEO_TRACK_H_
