// The two web requests that fetch the URL list of one online song: the
// common service by MusicId (UTF-8 answer), the radio service by MusicId2
// (signed, GBK answer). Their responses read the answer into URL items; the
// callback hands every answer, failed ones included, to the song URL
// center.

#ifndef CORE_SONGURL_SONG_URL_REQUESTS_H_
#define CORE_SONGURL_SONG_URL_REQUESTS_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "core/songurl/song_url_item.h"
#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"

class SongUrlCenter;

class GetQVSongUrlListRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  int32_t musicId = -1;
};

class GetFMSongUrlListRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  int32_t musicId = -1;
};

class GetSongUrlListResponse;

// A find waiting for the answer to its request. The answer holds it too, so
// an answer that comes after the find stopped waiting (its time passed, or
// the center ends) meets a live object and goes to the center's thread.
struct SongUrlWait {
  SongUrlWait() : changed(&lock) {}
  base::Lock lock;
  base::ConditionVariable changed;
  bool waiting = true;                             // Guarded by |lock|.
  std::shared_ptr<GetSongUrlListResponse> answer;  // Guarded by |lock|.
};

class GetSongUrlListResponse : public HttpResponseBase {
 public:
  std::wstring songName;
  std::wstring singerName;
  std::wstring albumName;
  std::vector<std::shared_ptr<SongUrlItem>> urlList;
  // The find that waits for this answer; null when none does.
  std::shared_ptr<SongUrlWait> wait;
};

class GetQVSongUrlListResponse : public GetSongUrlListResponse {
 public:
  void Parse() override;
  // The body's reading, apart from the transfer (fuzzed and tested alone).
  void ParseBody(const std::string& text);
};

class GetFMSongUrlListResponse : public GetSongUrlListResponse {
 public:
  void Parse() override;
  void ParseBody(const std::string& gbk_body);
};

class GetSongUrlListCallback : public HttpCallback {
 public:
  // The center the answers go to; cut when the center goes, after the
  // answer being handed over.
  struct Link {
    base::Lock lock;
    SongUrlCenter* center = nullptr;  // Guarded by |lock|.
  };

  explicit GetSongUrlListCallback(std::shared_ptr<Link> link)
      : link_(std::move(link)) {}
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  const std::shared_ptr<Link> link_;
};

#endif  // CORE_SONGURL_SONG_URL_REQUESTS_H_
