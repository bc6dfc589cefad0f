/*
 * Turns a stored byte range into the range option of a libcurl handle.
 */
#include "HttpClient/CURLWraper/curl_http_download_data.h"

#include "HttpClient/CURLWraper/curl_library.h"

namespace Qirvo_Net {

void CURLHttpDownloadData::SetRange(int32_t from, int32_t to) {
  rangeSet_ = true;
  from_ = from;
  to_ = to;
}

void CURLHttpDownloadData::ApplyTo(CURL* handle) {
  const CurlLibrary* curl = CurlLibrary::Get();
  // Without SetRange the whole resource is fetched.
  if (!rangeSet_)
    return;
  // A zero end leaves the range open: 100 and 0 give "100-", 100 and 199 give "100-199".
  range_ = std::to_string(from_) + "-";
  if (to_ != 0)
    range_ += std::to_string(to_);
  curl->curl_easy_setopt(handle, CURLOPT_RANGE, range_.c_str());
}

}  // namespace Qirvo_Net
