// The lyric service's two requests: the search on the song-search service
// ("lrc/search.do", signed, an XML list of hits) and the download of one
// hit ("/down" on the lyric host, with a code made from the hit), whose
// body is the lyric file as UTF-8. The callbacks hand every answer, failed
// ones included, to their receiver.

#ifndef CORE_LYRIC_LYRIC_REQUESTS_H_
#define CORE_LYRIC_LYRIC_REQUESTS_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/lyric/lyric_search_item.h"
#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"

// The lyric host's download endpoint.
extern const char kLyricDownloadUrl[];

// The "code" of a download: a scramble of title, artist and id, as 16
// lower-case hexadecimal digits.
std::string MakeLyricDownloadCode(const std::wstring& title,
                                  const std::wstring& artist,
                                  uint32_t lyric_id);

class LyricSearchRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  std::wstring title;
  std::wstring artist;
  bool trc = false;
  int32_t duration = 0;
  // 0: none.
  int32_t song_id = 0;
  uint32_t singer_id = 0;
};

class LyricSearchResponse : public HttpResponseBase {
 public:
  void Parse() override;
  // The body's reading alone (fuzzed and tested without a transfer).
  void ParseBody(const std::string& utf8);

  std::vector<LyricSearchItem> items;
  bool manual = false;
};

class LyricDownloadRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  LyricSearchItem item;
};

class LyricDownloadResponse : public HttpResponseBase {
 public:
  // The lyric text: empty unless the transfer succeeded with status 200
  // (an error page is no lyric).
  std::string Text() const;

  LyricSearchItem item;
  bool manual = false;
};

// Each hands the response to its receiver, on the worker thread.
class LyricSearchCallback : public HttpCallback {
 public:
  typedef std::function<void(std::shared_ptr<LyricSearchResponse>)> Receiver;
  explicit LyricSearchCallback(Receiver receiver)
      : receiver_(std::move(receiver)) {}
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  Receiver receiver_;
};

class LyricDownloadCallback : public HttpCallback {
 public:
  typedef std::function<void(std::shared_ptr<LyricDownloadResponse>)> Receiver;
  explicit LyricDownloadCallback(Receiver receiver)
      : receiver_(std::move(receiver)) {}
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  Receiver receiver_;
};

#endif  // CORE_LYRIC_LYRIC_REQUESTS_H_
