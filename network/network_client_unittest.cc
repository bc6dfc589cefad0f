#include "network/network_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "HttpClient/CURLWraper/curl_client.h"
#include "HttpClient/CURLWraper/http_client.h"
#include "base/at_exit.h"
#include "gtest/gtest.h"
#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"
#include "service_standin/service_standin.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/refusing_port.h"
#include "support/scoped_environment.h"

namespace {

using service_standin::Fault;
using service_standin::FaultKind;
using service_standin::ServiceStandin;

// A request with a fixed address and optional query parameters, and nothing to post.
class PlainRequest : public HttpRequestBase {
 public:
  explicit PlainRequest(const std::string& address,
                        const Qirvo_Net::HttpParams& query = {})
      : url_(address), params_(query) {}
  void GetUrl(std::string* full_url) override { *full_url = url_; }
  void GetUrlParams(Qirvo_Net::HttpParams* query) override {
    // Appended, so parameters already in |query| are kept.
    query->insert(query->end(), params_.begin(), params_.end());
  }

 private:
  std::string url_;
  Qirvo_Net::HttpParams params_;
};

// Counts every event per request tag.
class CountingCallback : public HttpCallback {
 public:
  // What was heard for one tag. |response| stays null until completion.
  struct Seen {
    int headers = 0;
    int starts = 0;
    size_t bytes = 0;
    int completions = 0;
    std::shared_ptr<HttpResponseBase> response;
  };

  int OnHeader(const char* data,
               int size,
               std::shared_ptr<HttpResponseBase> response) override {
    // Workers of several transfers may call in at once, while the test thread reads the same map.
    std::lock_guard<std::mutex> hold(lock_);
    ++seen_[response->tag].headers;
    return size;
  }
  void OnResponseStart(std::shared_ptr<HttpResponseBase> response) override {
    std::lock_guard<std::mutex> hold(lock_);
    ++seen_[response->tag].starts;
  }
  int OnData(const char* data,
             int size,
             std::shared_ptr<HttpResponseBase> response) override {
    std::lock_guard<std::mutex> hold(lock_);
    seen_[response->tag].bytes += size;
    // Taking one byte less than offered tells the transfer that the write failed. |bytes| still
    // counts the whole block.
    return accept_less_ ? size - 1 : size;
  }
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      Seen& seen = seen_[response->tag];
      ++seen.completions;
      seen.response = response;
      ++total_completions_;
    }
    // Signalled after the inner block has released the lock, so a woken waiter can take it at
    // once.
    done_.notify_all();
  }

  Seen Wait(int tag) {
    // A timeout is recorded as a failure but doesn't stop the test: the caller then gets a Seen
    // whose |response| is null.
    EXPECT_TRUE(WaitForCompletion(tag))
        << "request " << tag << " never completed";
    std::lock_guard<std::mutex> hold(lock_);
    return seen_[tag];
  }
  // False only on a hang.
  bool WaitForCompletion(int tag) {
    std::unique_lock<std::mutex> hold(lock_);
    // The predicate is checked before sleeping too, so a completion that came before the wait
    // isn't missed.
    return done_.wait_for(hold,
                          std::chrono::milliseconds(test_support::kNoHangMs),
                          [&] { return seen_[tag].completions > 0; });
  }
  bool WaitForTotal(int total) {
    std::unique_lock<std::mutex> hold(lock_);
    // Counts completions over all tags, with a longer limit because it waits for a whole batch.
    return done_.wait_for(hold, std::chrono::seconds(120),
                          [&] { return total_completions_ >= total; });
  }
  std::map<int, Seen> seen() {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
  }
  void set_accept_less(bool less) { accept_less_ = less; }

 private:
  std::mutex lock_;
  std::condition_variable done_;
  std::map<int, Seen> seen_;
  int total_completions_ = 0;
  bool accept_less_ = false;
};

class NetworkClientTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standin_.Start());
    route_.reset(new test_support::ScopedEnvironment(
        Qirvo_Net::kConnectToVariable, standin_.ConnectTo()));
    client_ = NetworkClient::GetInstance();
    callback_ = std::make_shared<CountingCallback>();
  }
  void TearDown() override { standin_.Stop(); }

  int64_t Send(int tag,
               const std::string& url,
               std::shared_ptr<HttpResponseBase> response = nullptr,
               int32_t timeout_ms = 0) {
    // Without a response the client makes a plain one. A |timeout_ms| of 0 leaves the request's
    // time limit at 0.
    auto request = std::make_shared<PlainRequest>(url);
    request->tag = tag;
    request->timeoutMs = timeout_ms;
    return client_->CommunicateHttpServer(request, response, callback_);
  }

  // The HTTP workers have nothing left to do: every transfer, cancelled
  // ones included, has ended. No event marks it, so it is polled.
  bool WorkersIdle() {
    Qirvo_Net::CURLClient* curl = client_->http_client()->curl_client();
    // Idle means that each worker's pending count is 0 in the same reading.
    return test_support::PollUntil([curl] {
      std::vector<size_t> pending = curl->PendingCountsForTesting();
      return std::all_of(pending.begin(), pending.end(),
                         [](size_t n) { return n == 0; });
    });
  }

  // Declared first and so destroyed last, after the server, the route and the callback.
  base::AtExitManager exit_manager_;
  ServiceStandin standin_;
  std::unique_ptr<test_support::ScopedEnvironment> route_;
  NetworkClient* client_ = nullptr;
  std::shared_ptr<CountingCallback> callback_;
};

// A repeatable pattern: 7, 38, 69 and so on, cut to one byte. As 31 is odd, the values repeat only
// after 256 bytes, so lost or shifted blocks show up in a comparison.
std::string Bytes(size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i)
    bytes.push_back(static_cast<char>(i * 31 + 7));
  return bytes;
}

TEST_F(NetworkClientTest, WithoutAResponseObjectThePlainOneHoldsTheBody) {
  const std::string bytes = Bytes(5000);
  standin_.AddFile("/files/a", bytes);
  int64_t first = Send(7, ServiceStandin::FileUrl("a"));
  int64_t second = Send(8, ServiceStandin::FileUrl("a"));
  EXPECT_GT(first, 0);
  // Ids are positive and grow from one request to the next.
  EXPECT_GT(second, first);
  CountingCallback::Seen seen = callback_->Wait(7);
  EXPECT_EQ(1, seen.completions);
  EXPECT_EQ(1, seen.starts);
  EXPECT_EQ(bytes.size(), seen.bytes);
  ASSERT_TRUE(seen.response);
  EXPECT_EQ(0, seen.response->result);
  EXPECT_EQ(200, seen.response->httpStatus);
  EXPECT_EQ(5000, seen.response->contentLength);
  EXPECT_EQ(7, seen.response->tag);
  EXPECT_TRUE(seen.response->body->ToString() == bytes);
  // The length was announced, so |expectedLength| is that figure and not a running count.
  EXPECT_EQ(5000, seen.response->body->expectedLength);
  EXPECT_FALSE(seen.response->body->unbounded);
  EXPECT_EQ(0u, seen.response->headers[0].find("HTTP/1.1 200"));
  EXPECT_EQ(1, callback_->Wait(8).completions);
}

TEST_F(NetworkClientTest, BodyKeptPerStatusAndEncoding) {
  const std::string bytes = Bytes(3000);
  standin_.AddFile("/files/a", bytes);
  Fault chunked;
  chunked.kind = FaultKind::kChunked;
  // Queued in the order of the requests below: the first to arrive gets the chunked answer, the
  // second the longer one.
  standin_.AddFault("/files/a", chunked);
  Fault longer;
  longer.kind = FaultKind::kLongerBody;
  longer.extra = 500;
  standin_.AddFault("/files/a", longer);

  Send(1, ServiceStandin::FileUrl("a"));  // chunked
  CountingCallback::Seen whole = callback_->Wait(1);
  EXPECT_TRUE(whole.response->chunked);
  EXPECT_TRUE(whole.response->body->unbounded);
  EXPECT_TRUE(whole.response->body->ToString() == bytes);
  // With no announced length, this is the count of bytes received.
  EXPECT_EQ(3000, whole.response->body->expectedLength);

  Send(2, ServiceStandin::FileUrl("a"));  // longer than announced
  CountingCallback::Seen bounded = callback_->Wait(2);
  EXPECT_EQ(0, bounded.response->result);
  // The 500 extra bytes are not in the body, and they don't turn the result into an error.
  EXPECT_TRUE(bounded.response->body->ToString() == bytes);

  Send(3, "http://mini.qirvo.net/missing");  // 404 with a body
  CountingCallback::Seen missing = callback_->Wait(3);
  EXPECT_EQ(404, missing.response->httpStatus);
  EXPECT_GT(missing.bytes, 0u);
  // The callback was given the error page's bytes, but SizeBody makes no room for a 404 that isn't
  // chunked, so none were stored.
  EXPECT_TRUE(missing.response->body->data.empty());
  EXPECT_EQ(1, missing.completions);
}

// Five ways to fail, each of which must still end in exactly one OnComplete carrying the curl
// error.
TEST_F(NetworkClientTest, FaultsEndInTheErrorPathOnce) {
  standin_.AddFile("/files/a", Bytes(4000));
  Fault cut;
  cut.kind = FaultKind::kCutBody;
  cut.cut_at = 1000;
  standin_.AddFault("/files/a", cut);
  Fault close_early;
  close_early.kind = FaultKind::kCloseEarly;
  standin_.AddFault("/files/a", close_early);
  // On a path of its own: a transfer that runs out of time before its
  // request was sent leaves the silence to no later request.
  standin_.AddFile("/files/slow", Bytes(4000));
  Fault never;
  never.kind = FaultKind::kNeverAnswer;
  standin_.AddFault("/files/slow", never);

  Send(1, ServiceStandin::FileUrl("a"));
  CountingCallback::Seen cut_short = callback_->Wait(1);
  EXPECT_EQ(CURLE_PARTIAL_FILE, cut_short.response->result);
  // The 1000 bytes that came before the cut remain readable in the failed response.
  EXPECT_EQ(1000u, cut_short.response->body->data.size());

  Send(2, ServiceStandin::FileUrl("a"));
  EXPECT_EQ(CURLE_PARTIAL_FILE, callback_->Wait(2).response->result);

  // The server never answers, so the limit of 300 ms is what ends this transfer.
  Send(3, ServiceStandin::FileUrl("slow"), nullptr, 300);
  EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, callback_->Wait(3).response->result);

  // Both faults on this path are used up by now, so the server answers normally and the error
  // comes from the callback's short count.
  callback_->set_accept_less(true);
  Send(4, ServiceStandin::FileUrl("a"));
  EXPECT_EQ(CURLE_WRITE_ERROR, callback_->Wait(4).response->result);
  callback_->set_accept_less(false);

  {
    test_support::RefusingPort closed;
    ASSERT_NE(0, closed.port());
    // Replaces the fixture's route within this block. The value has libcurl's connect-to form: the
    // host and port asked for, then the host and port to use instead.
    test_support::ScopedEnvironment refused(
        Qirvo_Net::kConnectToVariable,
        "mini.qirvo.net:80:127.0.0.1:" + std::to_string(closed.port()));
    Send(5, "http://mini.qirvo.net/echo");
    EXPECT_EQ(CURLE_COULDNT_CONNECT, callback_->Wait(5).response->result);
  }
  // Checked at the end, so that a second completion of an earlier tag would be noticed as well.
  for (const auto& entry : callback_->seen())
    EXPECT_EQ(1, entry.second.completions) << "tag " << entry.first;
  EXPECT_TRUE(WorkersIdle());
}

TEST_F(NetworkClientTest, RedirectsKeepEveryHeaderAndTheLastStatus) {
  const std::string bytes = Bytes(700);
  standin_.AddFile("/files/a", bytes);
  Send(1, "http://mini.qirvo.net/redirect?to=" + ServiceStandin::FileUrl("a"));
  CountingCallback::Seen seen = callback_->Wait(1);
  EXPECT_EQ(0, seen.response->result);
  EXPECT_EQ(200, seen.response->httpStatus);
  // Taken from the final answer, since the second status line cleared whatever the redirect had
  // announced.
  EXPECT_EQ(700, seen.response->contentLength);
  EXPECT_TRUE(seen.response->body->ToString() == bytes);
  int status_lines = 0;
  // Adds 1 for each line that starts with "HTTP/": one from the redirect and one from the file.
  for (const std::string& line : seen.response->headers)
    status_lines += line.compare(0, 5, "HTTP/") == 0;
  EXPECT_EQ(2, status_lines);
}

// Covers the three ways to lose interest in a running request: a cancel that waits, a cancel that
// returns at once, and a callback that is released.
TEST_F(NetworkClientTest, CancelledOrReleasedRequestsAreNeverReported) {
  Fault never;
  never.kind = FaultKind::kNeverAnswer;
  standin_.AddFault("/echo", never);
  int64_t held = Send(1, "http://mini.qirvo.net/echo");
  // The request has reached the server, so the cancel meets a running transfer and not a queued
  // one.
  ASSERT_TRUE(standin_.WaitForRequests("/echo", 1));
  client_->SyncCancelRequest(held);

  // Cancelled long before its answer would come.
  Fault delay;
  delay.kind = FaultKind::kDelay;
  delay.delay_ms = 5000;
  standin_.AddFault("/echo", delay);
  int64_t slow = Send(2, "http://mini.qirvo.net/echo");
  // Faults go to requests in the order they arrive.
  ASSERT_TRUE(standin_.WaitForRequests("/echo", 2));
  client_->CancelRequest(slow);

  // A callback released before the answer: its request is held until then.
  Fault until_released;
  until_released.kind = FaultKind::kHold;
  standin_.AddFault("/echo", until_released);
  auto request = std::make_shared<PlainRequest>("http://mini.qirvo.net/echo");
  auto released = std::make_shared<CountingCallback>();
  client_->CommunicateHttpServer(request, nullptr, released);
  // Shows later whether the client kept the callback alive.
  std::weak_ptr<CountingCallback> gone = released;
  ASSERT_TRUE(standin_.WaitForRequests("/echo", 3));
  // Drops the test's last reference while the server still holds the answer back, so the events
  // that follow find no callback.
  released.reset();
  standin_.ReleaseHeld();

  // Later requests still go through, and nothing waits any more.
  Send(3, "http://mini.qirvo.net/echo");
  EXPECT_EQ(0, callback_->Wait(3).response->result);
  EXPECT_TRUE(WorkersIdle());
  std::map<int, CountingCallback::Seen> seen = callback_->seen();
  // No entry at all means that not even a header line was reported for the cancelled tags.
  EXPECT_EQ(0u, seen.count(1));
  EXPECT_EQ(0u, seen.count(2));
  EXPECT_TRUE(gone.expired());
  // The released request's session goes as well: OnHttpComplete posts the erase even if
  // NotifyComplete found no callback.
  EXPECT_EQ(0u, client_->SessionCountForTesting());
}

// A request whose URL is asked for on NetworkClientThread: it holds that
// thread until |hold| returns, and sets |released| to what it returned.
class BlockingRequest : public HttpRequestBase {
 public:
  BlockingRequest(const std::string& address,
                  std::function<bool()> hold,
                  std::atomic<bool>* released)
      : url_(address), hold_(std::move(hold)), released_(released) {}
  void GetUrl(std::string* full_url) override {
    released_->store(hold_());
    *full_url = url_;
  }

 private:
  std::string url_;
  std::function<bool()> hold_;
  std::atomic<bool>* released_;
};

// A transfer's header lines and body blocks do not wait for the client's
// thread: a running request completes while that thread is held up.
TEST_F(NetworkClientTest, ATransferRunsWhileTheClientThreadIsBusy) {
  standin_.AddFile("/files/a", Bytes(5000));
  standin_.AddFile("/files/b", Bytes(10));
  Send(1, ServiceStandin::FileUrl("a"));
  std::atomic<bool> released{false};
  // A thread of its own, because CommunicateHttpServer returns only after GetUrl has, and GetUrl
  // here waits for request 1. StartHttpSession calls GetUrl before it takes |handover_lock_|, so
  // request 1's worker can still pick up its session.
  std::thread holder([&] {
    auto request = std::make_shared<BlockingRequest>(
        ServiceStandin::FileUrl("b"),
        [this] { return callback_->WaitForCompletion(1); }, &released);
    request->tag = 2;
    client_->CommunicateHttpServer(request, nullptr, callback_);
  });
  holder.join();
  // If an event of request 1 needed the client's thread, both would wait for each other until
  // WaitForCompletion timed out and returned false.
  EXPECT_TRUE(released.load()) << "the transfer waited for the held thread";
  CountingCallback::Seen seen = callback_->Wait(1);
  EXPECT_EQ(200, seen.response->httpStatus);
  EXPECT_EQ(5000u, seen.bytes);
  EXPECT_GT(seen.headers, 0);
  // The request that held the thread up goes through normally afterwards.
  EXPECT_EQ(0, callback_->Wait(2).response->result);
}

TEST_F(NetworkClientTest,
       AThousandRequestsFromEightThreadsAreEachAnsweredOnce) {
  standin_.AddFile("/files/small", Bytes(300));
  const int kThreads = 8;
  const int kPerThread = 125;
  std::vector<std::thread> senders;
  std::mutex ids_lock;
  std::vector<int64_t> ids;
  for (int t = 0; t < kThreads; ++t) {
    // |t| is captured by value because the loop changes it while the senders run.
    senders.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Tags run from 0 to 999 without repeats: thread 7 with |i| at 124 gives 7 * 125 + 124 =
        // 999.
        int64_t id = Send(t * kPerThread + i, ServiceStandin::FileUrl("small"));
        std::lock_guard<std::mutex> hold(ids_lock);
        ids.push_back(id);
      }
    });
  }
  for (std::thread& sender : senders)
    sender.join();
  // Joining the senders shows only that the requests were registered; their answers may still be
  // on the way.
  ASSERT_TRUE(callback_->WaitForTotal(kThreads * kPerThread));
  std::sort(ids.begin(), ids.end());
  // On sorted ids, std::unique returns the end only if no two are equal.
  EXPECT_EQ(ids.end(), std::unique(ids.begin(), ids.end()));
  EXPECT_GT(ids.front(), 0);
  std::map<int, CountingCallback::Seen> seen = callback_->seen();
  // One entry per tag, so no answer was booked under another request's tag.
  ASSERT_EQ(static_cast<size_t>(kThreads * kPerThread), seen.size());
  for (const auto& entry : seen) {
    EXPECT_EQ(1, entry.second.completions) << "tag " << entry.first;
    EXPECT_EQ(1, entry.second.starts) << "tag " << entry.first;
    EXPECT_EQ(0, entry.second.response->result);
    EXPECT_EQ(300u, entry.second.response->body->data.size());
  }
}

}  // namespace
