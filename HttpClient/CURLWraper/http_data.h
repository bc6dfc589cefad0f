// The body of a request: form fields, a file upload or a raw text for a
// POST, or the byte range of a download. Made only by CreateHttpPostData and
// CreateHttpDownloadData; the worker that runs the transfer puts the body's
// options on its handle and frees them once the transfer is over.

#ifndef HTTPCLIENT_CURLWRAPER_HTTP_DATA_H_
#define HTTPCLIENT_CURLWRAPER_HTTP_DATA_H_

#include <stdint.h>

#include <memory>
#include <string>

typedef void CURL;

namespace Qirvo_Net {

class HttpData {
 public:
  virtual ~HttpData() {}
  virtual void ApplyTo(CURL* handle) {}
  virtual void Cleanup() {}
};

class HttpPostData : public HttpData {
 public:
  // Kind 1 labels the part "text/plain; charset=UTF-8".
  virtual void AddField(const std::string& name,
                        const std::string& contents,
                        int kind) = 0;
  // A second part of the same name keeps the first path.
  virtual void AddFilePart(const std::string& name,
                           const std::string& path) = 0;
  // A raw body; kind 1 adds "Content-Type: text/plain; charset=UTF-8".
  virtual void SetBody(const std::string& text, int kind) = 0;
};

class HttpDownloadData : public HttpData {
 public:
  // |to| 0 means to the end.
  virtual void SetRange(int32_t from, int32_t to) = 0;
};

std::shared_ptr<HttpPostData> CreateHttpPostData();
std::shared_ptr<HttpDownloadData> CreateHttpDownloadData();

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_HTTP_DATA_H_
