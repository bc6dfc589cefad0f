// The network client's cost per request next to plain libcurl doing the
// same transfers: both fetch the same small file from the in-process
// stand-in of the web services, from 8 threads that each wait for one
// answer before asking again, with a new easy handle per transfer as the
// client's workers use. The difference is what the broker thread, the
// session lookups per event and the body buffering add.
//
//   network_client [requests]   (default 4000)

#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "base/at_exit.h"
#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"
#include "network/network_client.h"
#include "service_standin/service_standin.h"

namespace {

const int kThreads = 8;
const size_t kFileSize = 2048;

class FileRequest : public HttpRequestBase {
 public:
  explicit FileRequest(const std::string& url) : url_(url) {}
  void GetUrl(std::string* url) override { *url = url_; }

 private:
  std::string url_;
};

class WaitingCallback : public HttpCallback {
 public:
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override {
    ok_ = response->result == 0 && response->httpStatus == 200 &&
          response->body->data.size() == kFileSize;
    std::lock_guard<std::mutex> hold(lock_);
    done_ = true;
    changed_.notify_one();
  }
  bool Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return done_; });
    done_ = false;
    return ok_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool done_ = false;
  bool ok_ = false;
};

size_t Discard(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// Runs |per_thread| requests on each of kThreads threads; seconds taken.
template <typename Fetch>
double Run(int per_thread, Fetch fetch, std::atomic<int>* failures) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < per_thread; ++i) {
        if (!fetch())
          ++*failures;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  int total = argc > 1 ? atoi(argv[1]) : 4000;
  int per_thread = total / kThreads;
  total = per_thread * kThreads;

  service_standin::ServiceStandin standin;
  standin.AddFile("/files/bench.bin", std::string(kFileSize, 'b'));
  if (!standin.Start()) {
    fprintf(stderr, "network_client: the stand-in cannot listen\n");
    return 1;
  }
  const std::string url = service_standin::ServiceStandin::FileUrl("bench.bin");
  setenv(Qirvo_Net::kConnectToVariable, standin.ConnectTo().c_str(), 1);

  base::AtExitManager exit_manager;
  NetworkClient* client = NetworkClient::GetInstance();
  std::atomic<int> client_failures{0};
  auto through_client = [client, &url] {
    thread_local auto callback = std::make_shared<WaitingCallback>();
    client->CommunicateHttpServer(std::make_shared<FileRequest>(url), nullptr,
                                  callback);
    return callback->Wait();
  };
  // Warm up the workers and the stand-in's threads.
  Run(16, through_client, &client_failures);
  client_failures = 0;
  double client_seconds = Run(per_thread, through_client, &client_failures);

  std::atomic<int> curl_failures{0};
  const std::string connect_to = standin.ConnectToFor("media.qirvo.net", 80);
  auto plain_curl = [&url, &connect_to] {
    CURL* handle = curl_easy_init();
    curl_slist* route = curl_slist_append(nullptr, connect_to.c_str());
    std::string body;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECT_TO, route);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);
    curl_slist_free_all(route);
    return code == CURLE_OK && status == 200 && body.size() == kFileSize;
  };
  Run(16, plain_curl, &curl_failures);
  curl_failures = 0;
  double curl_seconds = Run(per_thread, plain_curl, &curl_failures);

  standin.Stop();
  double client_rate = total / client_seconds;
  double curl_rate = total / curl_seconds;
  // Each thread waits for its answer, so a request's latency is the thread
  // count over the rate.
  double client_latency_us = kThreads / client_rate * 1e6;
  double curl_latency_us = kThreads / curl_rate * 1e6;
  printf("requests: %d of %zu bytes from %d threads\n", total, kFileSize,
         kThreads);
  printf("network client: %8.0f requests/s, %7.1f us per request (%d failed)\n",
         client_rate, client_latency_us, client_failures.load());
  printf("plain libcurl:  %8.0f requests/s, %7.1f us per request (%d failed)\n",
         curl_rate, curl_latency_us, curl_failures.load());
  printf("overhead per request: %.1f us; throughput ratio client/curl: %.2f\n",
         client_latency_us - curl_latency_us, client_rate / curl_rate);
  return client_failures || curl_failures ? 1 : 0;
}
