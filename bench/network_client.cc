// The network client's cost per request next to plain libcurl doing the
// same transfers: both fetch the same small file from the in-process
// stand-in of the web services, from 8 threads that each wait for one
// answer before asking again, with a new easy handle per transfer as the
// client's workers use. The difference is what the broker thread, the
// session lookups per event and the body buffering add. Last, one request
// of each alternately, each timed alone, for the typical request's latency,
// beside the three thread hand-offs a request of the client makes at least
// (sender to broker, broker to worker, worker to sender) with nothing else:
// what a wake-up costs differs far more between machines than the code.
//
//   network_client [requests]   (default 4000)

#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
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
#include "support/median.h"

namespace {

const int kThreads = 8;
const size_t kFileSize = 2048;

class FileRequest : public HttpRequestBase {
 public:
  explicit FileRequest(const std::string& address) : url_(address) {}
  void GetUrl(std::string* full_url) override { *full_url = url_; }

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

// A sender, a broker and a worker that wake each other in turn, as a request
// of the client does, carrying nothing.
class HandOffs {
 public:
  HandOffs()
      : broker_([this] { Pass(&to_broker_, &to_worker_); }),
        worker_([this] { Pass(&to_worker_, &to_sender_); }) {}
  ~HandOffs() {
    to_broker_.Put(-1);
    to_worker_.Put(-1);
    broker_.join();
    worker_.join();
  }
  bool Round() {
    to_broker_.Put(1);
    return to_sender_.Take() == 1;
  }

 private:
  struct Slot {
    std::mutex lock;
    std::condition_variable filled;
    int value = 0;
    void Put(int v) {
      std::lock_guard<std::mutex> hold(lock);
      value = v;
      filled.notify_one();
    }
    int Take() {
      std::unique_lock<std::mutex> hold(lock);
      filled.wait(hold, [this] { return value != 0; });
      const int v = value;
      value = 0;
      return v;
    }
  };
  static void Pass(Slot* from, Slot* to) {
    for (int v; (v = from->Take()) > 0;)
      to->Put(v);
  }

  Slot to_broker_, to_worker_, to_sender_;
  std::thread broker_, worker_;
};

size_t Discard(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// Runs |per_thread| requests on each of |threads| threads; seconds taken.
template <typename Fetch>
double Run(int threads,
           int per_thread,
           Fetch fetch,
           std::atomic<int>* failures) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> senders;
  for (int t = 0; t < threads; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < per_thread; ++i) {
        if (!fetch())
          ++*failures;
      }
    });
  }
  for (std::thread& sender : senders)
    sender.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Microseconds one call of |fetch| took.
template <typename Fetch>
double TimeOne(Fetch& fetch, std::atomic<int>* failures) {
  auto start = std::chrono::steady_clock::now();
  if (!fetch())
    ++*failures;
  return std::chrono::duration<double, std::micro>(
             std::chrono::steady_clock::now() - start)
      .count();
}

// What the whole process spent: its threads' processor time and how often
// they gave up or lost the processor.
struct ProcessUse {
  double cpu_us = 0;
  double switches = 0;
};

ProcessUse UseSoFar() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  ProcessUse use;
  use.cpu_us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
               usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  use.switches = usage.ru_nvcsw + usage.ru_nivcsw;
  return use;
}

// Runs |count| requests one after the other on a thread of their own, each
// timed (appended to |each|), and adds what the process spent meanwhile to
// |used|; the mean in microseconds.
template <typename Fetch>
double RunAlone(int count,
                Fetch fetch,
                std::atomic<int>* failures,
                std::vector<double>* each,
                ProcessUse* used) {
  const ProcessUse before = UseSoFar();
  double sum = 0;
  std::thread sender([&] {
    for (int i = 0; i < count; ++i) {
      each->push_back(TimeOne(fetch, failures));
      sum += each->back();
    }
  });
  sender.join();
  const ProcessUse after = UseSoFar();
  used->cpu_us += after.cpu_us - before.cpu_us;
  used->switches += after.switches - before.switches;
  return sum / count;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(fraction * (values.size() - 1))];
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

  // Warm up the workers and the stand-in's threads, then alternate the two
  // in rounds (the machine's load changes while it runs) and take the
  // median of each: 8 threads for the rate, 1 thread for the latency.
  Run(kThreads, 16, through_client, &client_failures);
  Run(kThreads, 16, plain_curl, &curl_failures);
  client_failures = 0;
  curl_failures = 0;
  const int kRounds = 5;
  const int sequential = std::max(1, total / 8);
  std::vector<double> client_rates, curl_rates, client_latencies,
      curl_latencies, client_each, curl_each;
  ProcessUse client_use, curl_use;
  for (int round = 0; round < kRounds; ++round) {
    client_rates.push_back(
        total / Run(kThreads, per_thread, through_client, &client_failures));
    curl_rates.push_back(total /
                         Run(kThreads, per_thread, plain_curl, &curl_failures));
    client_latencies.push_back(RunAlone(sequential, through_client,
                                        &client_failures, &client_each,
                                        &client_use));
    curl_latencies.push_back(RunAlone(sequential, plain_curl, &curl_failures,
                                      &curl_each, &curl_use));
  }

  // One request of each at a time, alternating, each timed alone: both
  // sides meet the same load from moment to moment, and the median is the
  // typical request rather than the mean that a few requests held up by
  // other processes decide.
  std::vector<double> client_alone, curl_alone, hand_offs_alone;
  std::atomic<int> alone_failures{0};
  HandOffs hand_offs;
  auto three_hand_offs = [&hand_offs] { return hand_offs.Round(); };
  for (int i = 0; i < sequential; ++i) {
    client_alone.push_back(TimeOne(through_client, &alone_failures));
    curl_alone.push_back(TimeOne(plain_curl, &alone_failures));
    hand_offs_alone.push_back(TimeOne(three_hand_offs, &alone_failures));
  }

  standin.Stop();
  double client_rate = bench::Median(client_rates);
  double curl_rate = bench::Median(curl_rates);
  double client_latency_us = bench::Median(client_latencies);
  double curl_latency_us = bench::Median(curl_latencies);
  printf(
      "%d requests of %zu bytes from %d threads, then %d from one; "
      "median of %d rounds\n",
      total, kFileSize, kThreads, sequential, kRounds);
  // The mean of the sequential requests is pulled up by the few that other
  // processes held up (here 15-30 % above the median, and unevenly between
  // the sides, so its ratio swung from run to run); the median of all the
  // rounds' requests is the typical request and leads.
  const double client_each_us = bench::Median(client_each);
  const double curl_each_us = bench::Median(curl_each);
  printf(
      "network client: %8.0f requests/s, one request alone: median %7.1f "
      "us, mean %7.1f us (%d failed)\n",
      client_rate, client_each_us, client_latency_us, client_failures.load());
  printf(
      "plain libcurl:  %8.0f requests/s, one request alone: median %7.1f "
      "us, mean %7.1f us (%d failed)\n",
      curl_rate, curl_each_us, curl_latency_us, curl_failures.load());
  printf(
      "one request alone, ratio client/curl: %.2f (median), %.2f (mean); "
      "overhead per request %.1f us (median); rate ratio client/curl: %.2f\n",
      client_each_us / curl_each_us, client_latency_us / curl_latency_us,
      client_each_us - curl_each_us, client_rate / curl_rate);
  // Counts that move less with the machine than times: each of the client's
  // hand-offs is a thread put to sleep and woken, which some machines price
  // far above the few microseconds of the client's own work.
  const double requests_alone = static_cast<double>(sequential) * kRounds;
  printf(
      "per request alone, the whole process (the stand-in's server on both "
      "sides): client %.0f us of processor time, %.1f context switches; "
      "curl %.0f us, %.1f\n",
      client_use.cpu_us / requests_alone, client_use.switches / requests_alone,
      curl_use.cpu_us / requests_alone, curl_use.switches / requests_alone);
  const double client_median = bench::Median(client_alone);
  const double curl_median = bench::Median(curl_alone);
  printf(
      "alternating, each alone (%d of each): client median %.1f us, p90 "
      "%.1f us; curl median %.1f us, p90 %.1f us; median ratio "
      "client/curl: %.2f (%d failed)\n",
      sequential, client_median, Percentile(client_alone, 0.9), curl_median,
      Percentile(curl_alone, 0.9), client_median / curl_median,
      alone_failures.load());
  const double hand_offs_median = bench::Median(hand_offs_alone);
  printf(
      "three thread hand-offs alone, in the same rounds: median %.1f us; the "
      "client's median overhead is %.1f us, %.2f of them\n",
      hand_offs_median, client_median - curl_median,
      (client_median - curl_median) / hand_offs_median);
  return client_failures || curl_failures || alone_failures ? 1 : 0;
}
