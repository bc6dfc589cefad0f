/*
 * Runs one HTTP transfer and blocks the calling thread until it ends. Perform sets up a libcurl
 * handle from the request; during curl_easy_perform, libcurl calls the static functions with the
 * task as their pointer, and they pass headers and data to the request's callback. They also
 * notice a cancel or a stopping owner and end the transfer through their return values. Reset has
 * to supply a request before Perform or CompleteCancelled, as both read it.
 */
#include "HttpClient/CURLWraper/curl_task.h"

#include <string>
#include <utility>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "HttpClient/CURLWraper/curl_library.h"
#include "HttpClient/CURLWraper/curl_thread.h"
#include "HttpClient/CURLWraper/query_string.h"
#include "HttpClient/CURLWraper/trusted_ca.h"

namespace Qirvo_Net {

CURLTask::CURLTask(CURLThread* owner) : owner_(owner) {}

void CURLTask::Reset(int64_t id, std::shared_ptr<HttpRequest> request) {
  id_ = id;
  request_ = std::move(request);
  // A cancel of the task's previous request must not hit the new one.
  cancelled_.store(false, std::memory_order_relaxed);
}

void CURLTask::Release() {
  request_.reset();
}

bool CURLTask::MayContinue() {
  return !owner_->stopping() && !cancelled() && owner_->IsRegistered(id_);
}

// static
size_t CURLTask::OnHeaderData(char* data,
                              size_t size,
                              size_t count,
                              void* pointer) {
  CURLTask* task = static_cast<CURLTask*>(pointer);
  if (!task->MayContinue())
    return 0;
  size_t n = size * count;
  int accepted = task->request_->callback->OnHeader(
      task->id_, data, static_cast<int>(n), task->request_->userData);
  // libcurl takes any count other than n as a failure and ends the transfer. Taking part of the
  // data is thus a refusal: 60 accepted of 100 returns 0.
  return accepted == static_cast<int>(n) ? n : 0;
}

// static
size_t CURLTask::OnWriteData(char* data,
                             size_t size,
                             size_t count,
                             void* pointer) {
  CURLTask* task = static_cast<CURLTask*>(pointer);
  if (!task->MayContinue())
    return 0;
  size_t n = size * count;
  int accepted = task->request_->callback->OnData(
      task->id_, data, static_cast<int>(n), task->request_->userData);
  return accepted == static_cast<int>(n) ? n : 0;
}

// static
size_t CURLTask::OnReadData(char* buffer,
                            size_t size,
                            size_t count,
                            void* pointer) {
  CURLTask* task = static_cast<CURLTask*>(pointer);
  if (!task->MayContinue())
    return 0;
  size_t n = size * count;
  int supplied = task->request_->callback->OnReadData(
      task->id_, buffer, static_cast<int>(n), task->request_->userData);
  // A negative count is the callback's way to abort the upload; zero means its end.
  if (supplied < 0)
    return CURL_READFUNC_ABORT;
  return static_cast<size_t>(supplied) > n ? n : static_cast<size_t>(supplied);
}

// static
int CURLTask::OnProgress(void* pointer,
                         int64_t download_total,
                         int64_t downloaded,
                         int64_t upload_total,
                         int64_t uploaded) {
  // The events alone would leave a transfer that receives nothing (a server
  // that never answers) running after a cancel or a stop.
  CURLTask* task = static_cast<CURLTask*>(pointer);
  // Nonzero makes libcurl give up with CURLE_ABORTED_BY_CALLBACK. It makes this call regularly
  // even when no data moves.
  return task->owner_->stopping() || task->cancelled() ? 1 : 0;
}

void CURLTask::CompleteCancelled() {
  auto response = std::make_shared<HttpResponse>();
  // The same code as a running transfer stopped through OnProgress, so the callback sees one
  // result for both.
  response->result = CURLE_ABORTED_BY_CALLBACK;
  response->userData = request_->userData;
  if (request_->callback)
    request_->callback->OnComplete(id_, response);
}

void CURLTask::Perform() {
  const HttpRequest& request = *request_;
  auto response = std::make_shared<HttpResponse>();
  response->userData = request.userData;

  // A handle exists only once the library is loaded: the bodies applied
  // to it below find the same table.
  const CurlLibrary* curl = CurlLibrary::Get();
  CURL* handle = curl ? curl->curl_easy_init() : nullptr;
  if (!handle) {
    // A failed start is also reported through OnComplete, so the caller is not left waiting.
    response->result = CURLE_FAILED_INIT;
    if (request.callback)
      request.callback->OnComplete(id_, response);
    return;
  }
  const std::string url = request.params.empty()
                              ? request.url
                              : BuildQueryString(request.params, request.url);
  curl->curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // With redirects followed, the headers of each response on the way reach OnHeaderData, not just
  // those of the last.
  curl->curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  // Several transfers run at once on different threads.
  curl->curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl->curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION,
                         &CURLTask::OnHeaderData);
  curl->curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
  curl->curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CURLTask::OnWriteData);
  curl->curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
  curl->curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION,
                         &CURLTask::OnProgress);
  curl->curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  // libcurl leaves progress reporting off by default; without this line OnProgress would not run.
  curl->curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

  // Milliseconds win over seconds: 1500 ms beside 10 s gives 1.5 s. With neither above zero,
  // libcurl's own connect limit applies.
  if (request.connectTimeoutMs > 0) {
    curl->curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                           static_cast<long>(request.connectTimeoutMs));
  } else if (request.connectTimeout > 0) {
    curl->curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                           static_cast<long>(request.connectTimeout));
  }
  // Same precedence as above, but with neither set the whole transfer has no time limit.
  if (request.timeoutMs > 0) {
    curl->curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                           static_cast<long>(request.timeoutMs));
  } else if (request.timeout > 0) {
    curl->curl_easy_setopt(handle, CURLOPT_TIMEOUT,
                           static_cast<long>(request.timeout));
  }

  // libcurl does not copy the list, so it is freed only after the handle is gone. Without entries
  // it stays null, which curl_slist_free_all accepts.
  curl_slist* connect_to = nullptr;
  for (const std::string& entry : ConnectToFromEnvironment())
    connect_to = curl->curl_slist_append(connect_to, entry.c_str());
  if (connect_to)
    curl->curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connect_to);
  // Certificates are always checked; this only adds an authority. The
  // system's folder of authorities stays in use unless the file is to be
  // the only one.
  const std::string ca_file = CaFileFromEnvironment();
  if (!ca_file.empty()) {
    curl->curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file.c_str());
    if (CaFileOnlyFromEnvironment())
      curl->curl_easy_setopt(handle, CURLOPT_CAPATH,
                             static_cast<const char*>(nullptr));
  }

  if (request.flags & kHttpFlagUpload) {
    // For HTTP this asks for a PUT, whose body OnReadData supplies piece by piece.
    curl->curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl->curl_easy_setopt(handle, CURLOPT_READFUNCTION, &CURLTask::OnReadData);
    curl->curl_easy_setopt(handle, CURLOPT_READDATA, this);
  }
  if (request.body) {
    request.body->ApplyTo(handle);
  } else if (request.method == 1) {
    // An empty body given explicitly: a bare POST would read standard input.
    curl->curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, 0L);
    curl->curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
  }

  // The static callbacks run inside this call, on this thread.
  CURLcode code = curl->curl_easy_perform(handle);
  response->result = code;
  // An HTTP error such as 404 is also CURLE_OK here, so callers must look at httpStatus. After a
  // failed transfer both fields keep their initial values.
  if (code == CURLE_OK) {
    long status = 0;
    curl->curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // libcurl also reports -1 when the server gave no length.
    curl_off_t length = -1;
    curl->curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                            &length);
    response->httpStatus = static_cast<int32_t>(status);
    response->contentLength = static_cast<int32_t>(length);
  }
  // The form was made for this handle, so it is freed after the transfer but before the handle.
  if (request.body)
    request.body->Cleanup();
  curl->curl_easy_cleanup(handle);
  curl->curl_slist_free_all(connect_to);
  // Comes last, when the handle and the lists are already freed.
  if (request.callback)
    request.callback->OnComplete(id_, response);
}

}  // namespace Qirvo_Net
