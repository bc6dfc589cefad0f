/*
 * Collects a POST body and puts it on a libcurl handle. Any field or file part makes it a
 * multipart form, and the raw text is then left out. libcurl keeps pointers to the form, the text
 * and the header list, so this object must live, unchanged, until the transfer is over.
 */
#include "HttpClient/CURLWraper/curl_http_post_data.h"

namespace Qirvo_Net {

namespace {

const char kTextPlainUtf8[] = "text/plain; charset=UTF-8";

}  // namespace

CURLHttpPostData::CURLHttpPostData() = default;

CURLHttpPostData::~CURLHttpPostData() {
  Cleanup();
}

void CURLHttpPostData::AddField(const std::string& name,
                                const std::string& contents,
                                int kind) {
  fields_.push_back(Field{name, contents, kind});
}

void CURLHttpPostData::AddFilePart(const std::string& name,
                                   const std::string& path) {
  // A name already present keeps its first path; fields, in contrast, may repeat a name.
  fileParts_.insert(std::make_pair(name, path));
}

void CURLHttpPostData::SetBody(const std::string& text, int kind) {
  bodyText_ = text;
  bodyKind_ = kind;
}

// static
std::string CURLHttpPostData::FileBaseName(const std::string& path) {
  // "C:\music\a.mp3\" loses its last separator, then the drive, then all up to the last separator,
  // leaving "a.mp3". "C:\" gives an empty name.
  std::string name = path;
  while (!name.empty() && (name.back() == '\\' || name.back() == '/'))
    name.pop_back();
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'a' && name[0] <= 'z') ||
       (name[0] >= 'A' && name[0] <= 'Z')))
    name.erase(0, 2);
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos)
    name.erase(0, slash + 1);
  return name;
}

void CURLHttpPostData::ApplyTo(CURL* handle) {
  const CurlLibrary* curl = CurlLibrary::Get();
  // Frees what an earlier ApplyTo built, so the object can serve another transfer.
  Cleanup();
  if (!fields_.empty() || !fileParts_.empty()) {
    form_ = curl->curl_mime_init(handle);
    for (const Field& field : fields_) {
      curl_mimepart* part = curl->curl_mime_addpart(form_);
      curl->curl_mime_name(part, field.name.c_str());
      // The explicit size lets contents with zero bytes through whole.
      curl->curl_mime_data(part, field.contents.data(), field.contents.size());
      if (field.kind == 1)
        curl->curl_mime_type(part, kTextPlainUtf8);
    }
    for (const auto& file : fileParts_) {
      curl_mimepart* part = curl->curl_mime_addpart(form_);
      curl->curl_mime_name(part, file.first.c_str());
      curl->curl_mime_filedata(part, file.second.c_str());
      // curl_mime_filedata sets a file name of its own, so this call has to come after it.
      curl->curl_mime_filename(part, FileBaseName(file.second).c_str());
      curl->curl_mime_type(part, "application/octet-stream");
    }
    curl->curl_easy_setopt(handle, CURLOPT_MIMEPOST, form_);
    return;
  }
  // Sizes are given so that an empty text still makes a POST with an empty
  // body (the library would read a body from standard input otherwise).
  curl->curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE,
                         static_cast<long>(bodyText_.size()));
  // libcurl does not copy this text, so bodyText_ must not change during the transfer.
  curl->curl_easy_setopt(handle, CURLOPT_POSTFIELDS, bodyText_.c_str());
  if (!bodyText_.empty() && bodyKind_ == 1) {
    headers_ = curl->curl_slist_append(
        nullptr, "Content-Type: text/plain; charset=UTF-8");
    curl->curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers_);
  }
}

void CURLHttpPostData::Cleanup() {
  // Parts and headers exist only once a transfer has loaded the library.
  if (form_) {
    CurlLibrary::Get()->curl_mime_free(form_);
    // Cleared so that a second Cleanup, such as the destructor's, does not free it again.
    form_ = nullptr;
  }
  if (headers_) {
    CurlLibrary::Get()->curl_slist_free_all(headers_);
    headers_ = nullptr;
  }
}

}  // namespace Qirvo_Net
