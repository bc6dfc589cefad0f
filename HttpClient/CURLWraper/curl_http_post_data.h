// A POST body: form fields and file parts sent as a multipart form, or a
// raw text. Without any of them the request is still a POST, with an empty
// body.

#ifndef HTTPCLIENT_CURLWRAPER_CURL_HTTP_POST_DATA_H_
#define HTTPCLIENT_CURLWRAPER_CURL_HTTP_POST_DATA_H_

#include <map>
#include <string>
#include <vector>

#include "HttpClient/CURLWraper/curl_library.h"
#include "HttpClient/CURLWraper/http_data.h"

namespace Qirvo_Net {

class CURLHttpPostData : public HttpPostData {
 public:
  CURLHttpPostData();
  ~CURLHttpPostData() override;

  void AddField(const std::string& name,
                const std::string& contents,
                int kind) override;
  void AddFilePart(const std::string& name, const std::string& path) override;
  void SetBody(const std::string& text, int kind) override;
  void ApplyTo(CURL* handle) override;
  void Cleanup() override;

  // The name a file part is sent under: the path's last component, whether
  // it ends in "\" or "/", without a drive letter.
  static std::string FileBaseName(const std::string& path);

 private:
  struct Field {
    std::string name;
    std::string contents;
    int kind;
  };

  std::vector<Field> fields_;
  std::map<std::string, std::string> fileParts_;
  std::string bodyText_;
  int bodyKind_ = 0;
  curl_mime* form_ = nullptr;
  curl_slist* headers_ = nullptr;
};

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_CURL_HTTP_POST_DATA_H_
