// A download body: the byte range to ask for.

#ifndef HTTPCLIENT_CURLWRAPER_CURL_HTTP_DOWNLOAD_DATA_H_
#define HTTPCLIENT_CURLWRAPER_CURL_HTTP_DOWNLOAD_DATA_H_

#include <string>

#include "HttpClient/CURLWraper/http_data.h"

namespace Qirvo_Net {

class CURLHttpDownloadData : public HttpDownloadData {
 public:
  void SetRange(int32_t from, int32_t to) override;
  void ApplyTo(CURL* handle) override;

  // "from-" or "from-to"; empty when no range was set.
  const std::string& range() const { return range_; }

 private:
  bool rangeSet_ = false;
  int32_t from_ = 0;
  int32_t to_ = 0;
  std::string range_;
};

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_CURL_HTTP_DOWNLOAD_DATA_H_
