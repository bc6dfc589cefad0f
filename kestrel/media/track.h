// Track: one elementary stream a container found, with the parameters the
// container read. The media types the output pin offers are built from these.

#ifndef KESTREL_MEDIA_TRACK_H_
#define KESTREL_MEDIA_TRACK_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/baseclasses/media_type.h"

class Track {
 public:
  enum Type { kVideo = 1, kAudio = 2 };

  explicit Track(int32_t number) : number_(number) {}
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;
  virtual ~Track() = default;

  virtual int32_t GetType() const = 0;
  // Fills the media types from the fields; the container calls it once the
  // fields are set.
  virtual void BuildMediaTypes() = 0;

  int32_t number() const { return number_; }
  int32_t flag() const { return flag_; }
  int64_t default_duration() const { return default_duration_; }
  void set_default_duration(int64_t ns) { default_duration_ = ns; }
  // In preference order; shared with the pin that copies the list.
  const std::vector<std::shared_ptr<CMediaType>>& media_types() const {
    return media_types_;
  }

 protected:
  std::vector<std::shared_ptr<CMediaType>> media_types_;

 private:
  int32_t number_;
  int32_t flag_ = 1;
  int64_t default_duration_ = 0;  // Nanoseconds per frame, 0 when unknown.
};

using TrackRef = std::shared_ptr<Track>;

#endif  // KESTREL_MEDIA_TRACK_H_
