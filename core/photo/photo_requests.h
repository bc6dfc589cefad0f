// The picture service's requests: the artist picture search on the
// song-search service ("picdown/picsearch.do", signed, XML naming a
// picture server and items whose uid0..uid3 hide the file name) and the
// download of one picture, from a given URL or from the server's path that
// an item decodes to.

#ifndef CORE_PHOTO_PHOTO_REQUESTS_H_
#define CORE_PHOTO_PHOTO_REQUESTS_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"

enum PhotoType {
  kPhotoArtist = 0,
  kPhotoChannel = 1,
  kPhotoSongList = 2,
};

struct PhotoSearchItem {
  int32_t id = 0;
  std::wstring type;
  std::wstring uid0;
  std::wstring uid1;
  std::wstring uid2;
  std::wstring uid3;
};

// The file part of an item's picture: uid0 and uid1 decrypted (TEA, key
// uid2) as "%08x%08x", then uid3.
std::string MakePhotoDownloadPath(const PhotoSearchItem& item);

class PhotoSearchRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  std::wstring title;
  std::wstring artist;
  int32_t x = 0;
  int32_t y = 0;
  bool multi = false;
  int32_t song_id = -1;
  uint32_t singer_id = 0xFFFFFFFFu;
};

class PhotoSearchResponse : public HttpResponseBase {
 public:
  void Parse() override;
  void ParseBody(const std::string& utf8);

  std::wstring title;
  std::wstring album;
  std::wstring allname;
  std::wstring artist;
  std::wstring ip;
  std::vector<PhotoSearchItem> items;
};

class PhotoDownloadRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;

  std::string url;
  // Empty for pictures fetched by URL alone.
  std::shared_ptr<PhotoSearchItem> item;
};

class PhotoDownloadResponse : public HttpResponseBase {
 public:
  // The picture: empty unless it arrived whole with status 200.
  std::string Bytes() const;

  int32_t type = kPhotoArtist;
  std::wstring base_name;
  int64_t id = 0;
};

// Hands every answer to its receiver, on the worker thread.
class PhotoCallback : public HttpCallback {
 public:
  typedef std::function<void(std::shared_ptr<HttpResponseBase>)> Receiver;
  explicit PhotoCallback(Receiver receiver) : receiver_(std::move(receiver)) {}
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  Receiver receiver_;
};

#endif  // CORE_PHOTO_PHOTO_REQUESTS_H_
