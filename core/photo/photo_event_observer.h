// What the picture manager tells, on the UI thread. Ids are song ids for
// artist pictures, channel ids and list ids for the others.

#ifndef CORE_PHOTO_PHOTO_EVENT_OBSERVER_H_
#define CORE_PHOTO_PHOTO_EVENT_OBSERVER_H_

#include <stdint.h>

#include <string>

#include "core/photo/photo_requests.h"

class PhotoEventObserver {
 public:
  virtual void OnPhotoSearchBegin(long song_id) {}
  virtual void OnPhotoSearchEnd(long song_id, bool found) {}
  virtual void OnPhotoDownloadBegin(int64_t id) {}
  // |success| is false when the picture could not be stored.
  virtual void OnPhotoDownloadEnd(int64_t id,
                                  const std::wstring& path,
                                  bool success,
                                  PhotoType type) = 0;

 protected:
  ~PhotoEventObserver() {}
};

#endif  // CORE_PHOTO_PHOTO_EVENT_OBSERVER_H_
