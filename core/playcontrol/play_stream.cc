/*
 * Answers the core's reads from the cached bytes at one shared position, locking the weak pointer
 * afresh in each call that needs the cache so the copy cannot vanish midway. Read moves the
 * position by the bytes it delivered; SetPosition only moves it, while RestartDownloadAt also
 * passes it to the listener. The Reserved calls touch no cache and give fixed answers or the
 * position.
 */
#include "core/playcontrol/play_stream.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Reads return int: a request above its range is served in parts.
constexpr unsigned kMaxRead = std::numeric_limits<int>::max();

}  // namespace

PlayStream::PlayStream()
    : RefCountedUnknown<ILegacyP2PStream>(&IID_ILegacyP2PStream) {}

PlayStream::~PlayStream() {
  restart_listener_ = nullptr;
  cache_.reset();
}

void PlayStream::SetCache(std::weak_ptr<DownloadStream> cache) {
  cache_ = std::move(cache);
}

void PlayStream::SetRestartListener(RestartListener listener) {
  restart_listener_ = std::move(listener);
}

int PlayStream::Read(void* buffer, unsigned length) {
  std::shared_ptr<DownloadStream> cache = cache_.lock();
  if (!cache || !buffer)
    return 0;
  const uint32_t position = position_.load();
  // The cap keeps the result within int: a 3 GiB request asks the cache for 2147483647 bytes.
  const uint32_t n = cache->Read(position, buffer, std::min(length, kMaxRead));
  // 0 means nothing here for now; -1 is kept for a gap that a failed fetch left before the end. A
  // zero-length read, or one at the very end, stays 0.
  if (n == 0 && length > 0 && cache->fetch_failed() &&
      position < cache->GetTotalSize()) {
    // No fetch runs to fill this gap: the core would wait for ever.
    cache->set_cut_short();
    return -1;
  }
  position_.store(position + n);
  return static_cast<int>(n);
}

bool PlayStream::Reserved1() {
  return false;
}

int PlayStream::Reserved2() {
  return 1;
}

bool PlayStream::IsEndOfStream() {
  std::shared_ptr<DownloadStream> cache = cache_.lock();
  if (!cache)
    return true;
  return position_.load() == cache->GetTotalSize();
}

int64_t PlayStream::GetPosition() {
  return position_.load();
}

void PlayStream::SetPosition(int64_t position) {
  position_.store(static_cast<uint32_t>(position));
}

int64_t PlayStream::Reserved3(int32_t, int32_t, int32_t) {
  return position_.load();
}

int64_t PlayStream::GetSize() {
  std::shared_ptr<DownloadStream> cache = cache_.lock();
  return cache ? cache->GetTotalSize() : 0;
}

int64_t PlayStream::GetAvailableSize() {
  std::shared_ptr<DownloadStream> cache = cache_.lock();
  return cache ? cache->GetAvailableFrom(0) : 0;
}

bool PlayStream::Reserved4(int32_t) {
  return false;
}

int PlayStream::Reserved5() {
  return 0;
}

void PlayStream::RestartDownloadAt(int64_t position) {
  // Stored before the call, so a listener that asks for the position gets the new one.
  position_.store(static_cast<uint32_t>(position));
  if (restart_listener_)
    restart_listener_(position);
}

int64_t PlayStream::GetAvailableEnd() {
  std::shared_ptr<DownloadStream> cache = cache_.lock();
  if (!cache)
    return 0;
  const uint32_t position = position_.load();
  // Widened first, so the sum cannot wrap at 4 GiB.
  return int64_t{position} + cache->GetAvailableFrom(position);
}

int64_t PlayStream::GetAvailableFrom(int64_t position) {
  std::shared_ptr<DownloadStream> cache = cache_.lock();
  return cache ? cache->GetAvailableFrom(static_cast<uint32_t>(position)) : 0;
}
