/*
 * Gives each request an id and passes it on to the CURLClient, which has the workers; the two
 * factories for request bodies are defined here as well.
 */
#include "HttpClient/CURLWraper/http_client.h"

#include <atomic>
#include <utility>

#include "HttpClient/CURLWraper/curl_client.h"
#include "HttpClient/CURLWraper/curl_http_download_data.h"
#include "HttpClient/CURLWraper/curl_http_post_data.h"

namespace Qirvo_Net {

namespace {

// Holds the last id given out. fetch_add returns the value before the addition, so the first
// request gets 0 + 1 = 1.
std::atomic<int32_t> g_last_request_id{0};

}  // namespace

HttpClient::HttpClient(std::shared_ptr<CURLClient> client)
    : client_(std::move(client)) {
  // Made wherever the network client is first asked for; used on its thread.
  thread_checker_.DetachFromThread();
}

void HttpClient::StartRequest(int64_t* id, const HttpRequest& request) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  *id = static_cast<int64_t>(
      g_last_request_id.fetch_add(1, std::memory_order_relaxed) + 1);
  // The id is stored before this call because a worker may report events before Submit returns.
  client_->Submit(*id, request);
}

void HttpClient::CancelRequest(int64_t id) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  client_->Cancel(id);
}

std::shared_ptr<HttpPostData> CreateHttpPostData() {
  return std::make_shared<CURLHttpPostData>();
}

std::shared_ptr<HttpDownloadData> CreateHttpDownloadData() {
  return std::make_shared<CURLHttpDownloadData>();
}

}  // namespace Qirvo_Net
