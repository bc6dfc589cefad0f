// The audio file of an online song, from the URL the song URL center handed
// out. The sender puts the song id in |tag|, the time limit in |timeout| and
// a download body with the range to continue from.

#ifndef NETWORK_SONG_DOWNLOAD_REQUEST_H_
#define NETWORK_SONG_DOWNLOAD_REQUEST_H_

#include <string>

#include "network/http_request_base.h"

class SongDownloadRequest : public HttpRequestBase {
 public:
  // |address| is the full address, query included, requested exactly as given.
  explicit SongDownloadRequest(const std::string& address) : url_(address) {}

  void GetUrl(std::string* full_url) override { *full_url = url_; }

 private:
  std::string url_;
};

#endif  // NETWORK_SONG_DOWNLOAD_REQUEST_H_
