#include "HttpClient/CURLWraper/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "HttpClient/CURLWraper/curl_client.h"
#include "HttpClient/CURLWraper/curl_thread.h"
#include "HttpClient/CURLWraper/query_string.h"
#include "HttpClient/CURLWraper/trusted_ca.h"
#include "gtest/gtest.h"
#include "service_standin/service_standin.h"
#include "support/file_bytes.h"
#include "support/refusing_port.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace Qirvo_Net {
namespace {

using service_standin::Fault;
using service_standin::FaultKind;
using service_standin::ServiceStandin;

// Collects each request's events; Wait returns its outcome.
class RecordingCallback : public HttpCallback {
 public:
  // What one id has received so far. Header and body pieces are appended as they arrive, and
  // completions is a count rather than a flag so that a request reported twice shows up.
  struct Transfer {
    std::string headers;
    std::string body;
    std::shared_ptr<HttpResponse> outcome;
    int completions = 0;
  };

  // Runs on worker threads, several at once when several transfers are open, hence the lock.
  // Returning the full size tells the transfer that everything was taken.
  int OnHeader(int64_t id, const char* data, int size, intptr_t) override {
    std::lock_guard<std::mutex> hold(lock_);
    transfers_[id].headers.append(data, size);
    return size;
  }
  int OnData(int64_t id, const char* data, int size, intptr_t) override {
    std::lock_guard<std::mutex> hold(lock_);
    transfers_[id].body.append(data, size);
    // One byte fewer than given counts as a refusal and makes the library end the transfer with a
    // write error.
    return refuse_data_ ? size - 1 : size;
  }
  int OnReadData(int64_t, char*, int, intptr_t) override { return 0; }
  void OnComplete(int64_t id, std::shared_ptr<HttpResponse> outcome) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      transfers_[id].outcome = outcome;
      ++transfers_[id].completions;
    }
    // All waiters share one condition variable, so all are woken and each checks the count of its
    // own id.
    done_.notify_all();
  }

  // The transfer once completed; fails the test after 120 s (only a hang
  // comes near that; a loaded machine's handshake has come to 30 s). One
  // that never completed has an empty outcome, so the checks that follow
  // fail instead of reading through a null one.
  Transfer Wait(int64_t id) {
    std::unique_lock<std::mutex> hold(lock_);
    EXPECT_TRUE(done_.wait_for(hold, std::chrono::seconds(120),
                               [&] { return transfers_[id].completions > 0; }))
        << "request " << id << " never completed";
    // Copied under the lock, so the test can read the result while other transfers are still
    // adding to the map. After a timeout the entry exists too, because the wait's condition
    // created it through operator[].
    Transfer transfer = transfers_[id];
    if (!transfer.outcome) {
      transfer.outcome = std::make_shared<HttpResponse>();
      // Matches none of the library codes the tests expect, so a hang cannot pass for one of them.
      transfer.outcome->result = -1;
    }
    return transfer;
  }

  // Takes no lock, so change it only while no transfer is running.
  void set_refuse_data(bool refuse) { refuse_data_ = refuse; }

 private:
  std::mutex lock_;
  std::condition_variable done_;
  std::map<int64_t, Transfer> transfers_;
  bool refuse_data_ = false;
};

// Members are destroyed in reverse order, so callback_ outlives the client whose workers hold a
// plain pointer to it.
class HttpClientTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standin_.Start());
    // Tests may replace this route after the client has been made, as RefusedConnection does, and
    // count on the next request following the new one.
    route_.reset(new test_support::ScopedEnvironment(kConnectToVariable,
                                                     standin_.ConnectTo()));
    CURLClient::Create(&client_);
  }
  void TearDown() override {
    standin_.Stop();
    client_.reset();
  }

  // Takes the request by value, so the callback is set on a copy and the caller can start the same
  // request again. Call it from the test's own thread: the client checks that it is driven from a
  // single one.
  int64_t Start(HttpRequest request) {
    request.callback = &callback_;
    int64_t id = 0;
    client_->StartRequest(&id, request);
    return id;
  }

  // The stand-in runs on this machine, so only load delays a connection, and
  // a TLS handshake under the sanitizers on a loaded machine has taken longer
  // than the client's 30 s default: a hang is told by the wait instead.
  static HttpRequest Get(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.connectTimeout = 0;
    return request;
  }

  RecordingCallback callback_;
  ServiceStandin standin_;
  std::unique_ptr<test_support::ScopedEnvironment> route_;
  std::shared_ptr<HttpClient> client_;
};

// Only values are escaped: the space in the name "a b" stays, while the one in the value "a b&c"
// becomes "+" and its "&" becomes "%26". Of the punctuation "-_.~" is kept and "*'!" is not. Bytes
// above ASCII are escaped one by one, so a three-byte UTF-8 character gives three groups. An empty
// value keeps its "e=", and a URL that already has a "?" is continued with "&".
TEST(QueryStringTest, EscapesValuesOnlyAndJoinsAfterAnExistingQuery) {
  struct Case {
    HttpParams params;
    std::string url;
    std::string expected;
  } cases[] = {
      {{{"q", "a b&c"}}, "http://h/p", "http://h/p?q=a+b%26c"},
      {{{"a b", "1"}, {"x", "-_.~*'!"}},
       "http://h/p",
       "http://h/p?a b=1&x=-_.~%2A%27%21"},
      {{{"s", "x"}}, "http://h/p?k=v", "http://h/p?k=v&s=x"},
      {{{"t", "\xe4\xb8\xad"}}, "u", "u?t=%E4%B8%AD"},
      {{{"e", ""}, {"f", "="}}, "u", "u?e=&f=%3D"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, BuildQueryString(c.params, c.url));
}

// Blanks around an entry are trimmed and empty entries between commas dropped, but an empty field
// inside one stays: "b:7000::2" comes back whole.
TEST(ConnectToTest, SplitsEntriesAndDropsBlanks) {
  EXPECT_EQ((std::vector<std::string>{"a:80:127.0.0.1:1", "b:7000::2"}),
            ParseConnectTo(" a:80:127.0.0.1:1 ,, b:7000::2,"));
  EXPECT_TRUE(ParseConnectTo("").empty());
}

TEST_F(HttpClientTest, GetKeepsTheUrlsHostAndTheParameterOrder) {
  HttpRequest request = Get("http://mini.qirvo.net/echo");
  // Deliberately not in alphabetical order, so a container that sorts its keys would fail the
  // check of the target below.
  request.params = {{"z", "1"}, {"a", "b c"}, {"m", "&"}};
  RecordingCallback::Transfer transfer = callback_.Wait(Start(request));
  EXPECT_EQ(CURLE_OK, transfer.outcome->result);
  EXPECT_EQ(200, transfer.outcome->httpStatus);
  EXPECT_EQ(static_cast<int>(transfer.body.size()),
            transfer.outcome->contentLength);
  // Asserted rather than expected, because the next line indexes the first request.
  ASSERT_EQ(1u, standin_.requests().size());
  const service_standin::RecordedRequest seen = standin_.requests()[0];
  EXPECT_EQ("GET", seen.method);
  // The route changes only where the connection goes; the Host header still comes from the URL.
  EXPECT_EQ("mini.qirvo.net", seen.host);
  EXPECT_EQ("/echo?z=1&a=b+c&m=%26", seen.target);
  EXPECT_NE(std::string::npos, transfer.headers.find("HTTP/1.1 200"));
}

TEST_F(HttpClientTest, PostBodies) {
  // A form with a text field and a file part.
  std::shared_ptr<HttpPostData> form = CreateHttpPostData();
  // Kind 1 is what gives the first part the text/plain type checked below. The second part uses
  // kind 0, and only its name is checked.
  form->AddField("json_data", "{\"a\":1}", 1);
  form->AddField("plain", "x", 0);
  HttpRequest with_form = Get("http://user.qirvo.net/echo");
  with_form.body = form;
  // A raw text with its content type.
  std::shared_ptr<HttpPostData> raw = CreateHttpPostData();
  raw->SetBody("{\"args\":{}}\n", 1);
  HttpRequest with_raw = Get("http://user.qirvo.net/echo");
  with_raw.body = raw;
  // Nothing at all is still a POST, with an empty body.
  HttpRequest empty = Get("http://user.qirvo.net/echo");
  empty.body = CreateHttpPostData();
  HttpRequest bare = Get("http://user.qirvo.net/echo");
  // No body object at all here: the method field alone has to make this a POST.
  bare.method = 1;

  // Each request is waited for before the next one starts, so the recorded order is the list's
  // order and seen[0] to seen[3] can be matched by position.
  for (const HttpRequest& request : {with_form, with_raw, empty, bare})
    EXPECT_EQ(CURLE_OK, callback_.Wait(Start(request)).outcome->result);

  std::vector<service_standin::RecordedRequest> seen = standin_.requests();
  ASSERT_EQ(4u, seen.size());
  for (const auto& request : seen)
    EXPECT_EQ("POST", request.method);
  EXPECT_NE(std::string::npos,
            seen[0].content_type.find("multipart/form-data"));
  ASSERT_EQ(2u, seen[0].parts.size());
  EXPECT_EQ("json_data", seen[0].parts[0].name);
  EXPECT_EQ("text/plain; charset=UTF-8", seen[0].parts[0].content_type);
  EXPECT_EQ("{\"a\":1}", seen[0].parts[0].content);
  EXPECT_EQ("plain", seen[0].parts[1].name);
  EXPECT_EQ("text/plain; charset=UTF-8", seen[1].content_type);
  EXPECT_EQ("{\"args\":{}}\n", seen[1].body);
  EXPECT_EQ("", seen[2].body);
  EXPECT_EQ("", seen[3].body);
}

TEST_F(HttpClientTest, RangesAnswerPartialContent) {
  // Neighbouring bytes differ by 7 modulo 256, so a range that starts one byte off gives other
  // contents. Byte 10 is 70 and byte 19 is 133. The pattern also contains zero bytes, which a body
  // handled as a C string would lose.
  std::string bytes;
  for (int i = 0; i < 5000; ++i)
    bytes.push_back(static_cast<char>(i * 7));
  standin_.AddFile("/files/song.mp3", bytes);
  // An end of 0 leaves the range open: from 1000 it covers the remaining 4000 of 5000 bytes.
  // Otherwise both ends are included, so 10 to 19 is 10 bytes.
  struct Case {
    int32_t from;
    int32_t to;
    std::string range;
    int status;
    std::string body;
  } cases[] = {
      {1000, 0, "bytes=1000-", 206, bytes.substr(1000)},
      {10, 19, "bytes=10-19", 206, bytes.substr(10, 10)},
  };
  for (const Case& c : cases) {
    std::shared_ptr<HttpDownloadData> range = CreateHttpDownloadData();
    range->SetRange(c.from, c.to);
    HttpRequest request = Get(ServiceStandin::FileUrl("song.mp3"));
    request.body = range;
    RecordingCallback::Transfer transfer = callback_.Wait(Start(request));
    EXPECT_EQ(CURLE_OK, transfer.outcome->result);
    EXPECT_EQ(c.status, transfer.outcome->httpStatus);
    EXPECT_EQ(static_cast<int>(c.body.size()), transfer.outcome->contentLength);
    // Compared as a bool so that a mismatch does not print thousands of binary bytes.
    EXPECT_TRUE(transfer.body == c.body) << c.range;
    EXPECT_EQ(c.range, standin_.requests().back().range);
  }
}

TEST_F(HttpClientTest, FaultsEndWithTheLibrarysCode) {
  standin_.AddFile("/files/a", std::string(4000, 'a'));
  // The answer breaks off after 100 of 4000 bytes. The bytes that did arrive still reach the
  // callback, and only the result code tells that the body is incomplete.
  Fault cut;
  cut.kind = FaultKind::kCutBody;
  cut.cut_at = 100;
  standin_.AddFault("/files/a", cut);
  RecordingCallback::Transfer cut_short =
      callback_.Wait(Start(Get(ServiceStandin::FileUrl("a"))));
  EXPECT_EQ(CURLE_PARTIAL_FILE, cut_short.outcome->result);
  EXPECT_EQ(100u, cut_short.body.size());

  Fault chunked;
  chunked.kind = FaultKind::kChunked;
  // Same path as before: the test counts on a fault being used up by one request, so the cut does
  // not come back here.
  standin_.AddFault("/files/a", chunked);
  RecordingCallback::Transfer whole =
      callback_.Wait(Start(Get(ServiceStandin::FileUrl("a"))));
  EXPECT_EQ(CURLE_OK, whole.outcome->result);
  // The callback gets the decoded body, without the chunk sizes; only the headers show how it was
  // sent.
  EXPECT_EQ(std::string(4000, 'a'), whole.body);
  EXPECT_NE(std::string::npos, whole.headers.find("chunked"));

  // On a path of its own: a transfer that runs out of time before its
  // request was sent leaves the silence to no later request.
  standin_.AddFile("/files/slow", std::string(4000, 's'));
  Fault never;
  never.kind = FaultKind::kNeverAnswer;
  standin_.AddFault("/files/slow", never);
  HttpRequest slow = Get(ServiceStandin::FileUrl("slow"));
  // Limits the whole transfer, which would otherwise have no end because the answer never comes.
  slow.timeoutMs = 300;
  EXPECT_EQ(CURLE_OPERATION_TIMEDOUT,
            callback_.Wait(Start(slow)).outcome->result);

  // Fewer bytes accepted than given ends the transfer.
  callback_.set_refuse_data(true);
  EXPECT_EQ(
      CURLE_WRITE_ERROR,
      callback_.Wait(Start(Get(ServiceStandin::FileUrl("a")))).outcome->result);
  callback_.set_refuse_data(false);

  // A URL that cannot be used is also reported through the completion; StartRequest itself returns
  // nothing to check.
  EXPECT_EQ(CURLE_URL_MALFORMAT,
            callback_.Wait(Start(Get(""))).outcome->result);
}

TEST_F(HttpClientTest, RefusedConnection) {
  test_support::RefusingPort closed;
  ASSERT_NE(0, closed.port());
  // Replaces the fixture's route for this test. It is declared after the closed port and so is
  // undone before the port is given up.
  test_support::ScopedEnvironment refused(
      kConnectToVariable,
      "mini.qirvo.net:80:127.0.0.1:" + std::to_string(closed.port()));
  RecordingCallback::Transfer transfer =
      callback_.Wait(Start(Get("http://mini.qirvo.net/echo")));
  EXPECT_EQ(CURLE_COULDNT_CONNECT, transfer.outcome->result);
  // No response was received, so there is no status to report and it stays 0.
  EXPECT_EQ(0, transfer.outcome->httpStatus);
}

// Each case combines a certificate file, the "only" switch and a host, and names the library code
// expected. The certificate has to be trusted and also has to name the host: trusting it does not
// help the second host, with or without the switch. A file that cannot be read fails the transfer
// instead of falling back to the system's authorities.
TEST_F(HttpClientTest, CertificatesAreAlwaysChecked) {
  ASSERT_TRUE(standin_.StartTls());
  test_support::TempFolder folder;
  const std::string trusted = folder.Path("standin.pem");
  ASSERT_TRUE(test_support::WriteFileBytes(trusted, standin_.CertificatePem()));
  // A host the certificate does not name, sent to the same listener.
  const std::string routes =
      standin_.ConnectTo() +
      ",mini.qirvo.net:443:127.0.0.1:" + std::to_string(standin_.tls_port());
  test_support::ScopedEnvironment route(kConnectToVariable, routes);
  struct Case {
    const char* name;
    const char* ca_file;  // null: the variable is unset
    bool only;            // the file's authorities alone
    const char* url;
    int result;
  };
  const Case cases[] = {
      {"trusted", trusted.c_str(), false, "https://api.weibo.com/echo",
       CURLE_OK},
      {"not trusted", nullptr, false, "https://api.weibo.com/echo",
       CURLE_PEER_FAILED_VERIFICATION},
      // Without the file, "only" leaves the system's authorities.
      {"not trusted, only", nullptr, true, "https://api.weibo.com/echo",
       CURLE_PEER_FAILED_VERIFICATION},
      {"another host name", trusted.c_str(), false,
       "https://mini.qirvo.net/echo", CURLE_PEER_FAILED_VERIFICATION},
      {"trusted alone", trusted.c_str(), true, "https://api.weibo.com/echo",
       CURLE_OK},
      {"another host name, trusted alone", trusted.c_str(), true,
       "https://mini.qirvo.net/echo", CURLE_PEER_FAILED_VERIFICATION},
      {"a missing file", "/nonexistent/ca.pem", false,
       "https://graph.qq.com/echo", CURLE_SSL_CACERT_BADFILE},
      {"a missing file alone", "/nonexistent/ca.pem", true,
       "https://graph.qq.com/echo", CURLE_SSL_CACERT_BADFILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are set or cleared in every case, so neither the previous case nor the
    // environment the tests were started from has an influence.
    std::unique_ptr<test_support::ScopedEnvironment> ca_file(
        c.ca_file
            ? new test_support::ScopedEnvironment(kCaFileVariable, c.ca_file)
            : new test_support::ScopedEnvironment(kCaFileVariable));
    std::unique_ptr<test_support::ScopedEnvironment> only(
        c.only ? new test_support::ScopedEnvironment(kCaOnlyVariable, "1")
               : new test_support::ScopedEnvironment(kCaOnlyVariable));
    const size_t before = standin_.RequestCount("/echo");
    RecordingCallback::Transfer transfer = callback_.Wait(Start(Get(c.url)));
    // On a loaded machine the stand-in may give up the handshake before the
    // client judged its certificate: a connect error then, never a request.
    int result = transfer.outcome->result;
    // Applied only where a verification failure is expected, so a connect error in a case that
    // should succeed still fails the test.
    if (c.result == CURLE_PEER_FAILED_VERIFICATION &&
        result == CURLE_SSL_CONNECT_ERROR) {
      result = CURLE_PEER_FAILED_VERIFICATION;
    }
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.result == CURLE_OK ? 200 : 0, transfer.outcome->httpStatus);
    EXPECT_EQ(before + (c.result == CURLE_OK ? 1 : 0),
              standin_.RequestCount("/echo"));
  }
}

TEST_F(HttpClientTest, CancelEndsATransferThatReceivesNothing) {
  Fault never;
  never.kind = FaultKind::kNeverAnswer;
  standin_.AddFault("/echo", never);
  int64_t id = Start(Get("http://mini.qirvo.net/echo"));
  // Makes sure the transfer is running and not merely queued, so the cancel has to take effect
  // through the progress check.
  ASSERT_TRUE(standin_.WaitForRequests("/echo", 1));
  auto started = std::chrono::steady_clock::now();
  client_->CancelRequest(id);
  EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, callback_.Wait(id).outcome->result);
  // Unanswered, the transfer has no end of its own; a loaded machine delays
  // the cancel by far less than this.
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(10));
}

// Releasing the client has to end the open transfer rather than wait for an answer that never
// comes. The outcome can still be read afterwards because it is kept in the fixture's callback.
TEST_F(HttpClientTest, DestroyingTheClientEndsAHangingTransfer) {
  Fault never;
  never.kind = FaultKind::kNeverAnswer;
  standin_.AddFault("/echo", never);
  int64_t id = Start(Get("http://mini.qirvo.net/echo"));
  ASSERT_TRUE(standin_.WaitForRequests("/echo", 1));
  auto started = std::chrono::steady_clock::now();
  client_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(10));
  EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, callback_.Wait(id).outcome->result);
}

TEST_F(HttpClientTest, AStoppingWorkerEndsTheTransfersQueuedBehindItsOwn) {
  Fault never;
  never.kind = FaultKind::kNeverAnswer;
  standin_.AddFault("/echo", never);
  // Uses a worker directly, without the client, since the client would give the second request a
  // worker of its own. The ids are therefore chosen here.
  CURLThread worker("CURLThreadTest");
  for (int64_t id : {9001, 9002}) {
    auto request =
        std::make_shared<HttpRequest>(Get("http://mini.qirvo.net/echo"));
    request->callback = &callback_;
    worker.postTask(worker.CreateTask(id, request));
  }
  // From here on 9001 is in its transfer and 9002 behind it in the queue. Stop ends the first at
  // its next check, and the drain then finds the stopping flag set and completes the second as
  // cancelled.
  ASSERT_TRUE(standin_.WaitForRequests("/echo", 1, 20000));
  worker.Stop();
  EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, callback_.Wait(9001).outcome->result);
  // The queued one ends without being sent.
  EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, callback_.Wait(9002).outcome->result);
  // One request seen in all, the first one's, shows that 9002 never reached the server.
  EXPECT_EQ(1u, standin_.RequestCount("/echo"));
}

TEST_F(HttpClientTest, WorkersGrowToSixtyThreeThenShareByPendingCount) {
  Fault never;
  never.kind = FaultKind::kNeverAnswer;
  const size_t kHeld = CURLClient::kMaxWorkers;
  // One fault for each request, so every worker is held by a transfer that gets no answer.
  for (size_t i = 0; i < kHeld; ++i)
    standin_.AddFault("/echo", never);
  std::vector<int64_t> ids;
  for (size_t i = 0; i < kHeld; ++i)
    ids.push_back(Start(Get("http://mini.qirvo.net/echo")));
  // A worker runs one transfer at a time, so all these requests can be open together only if each
  // has its own worker.
  ASSERT_TRUE(standin_.WaitForRequests("/echo", kHeld));

  std::vector<std::string> names =
      client_->curl_client()->WorkerNamesForTesting();
  ASSERT_EQ(kHeld, names.size());
  std::vector<std::string> sorted = names;
  // The names are padded to three digits, so text order is number order and the last of 63,
  // counted from 0, is 062.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ("CURLThread000", sorted.front());
  EXPECT_EQ("CURLThread062", sorted.back());

  // All busy: the next two queue behind the first worker in id order, then
  // the second.
  ids.push_back(Start(Get("http://mini.qirvo.net/echo")));
  ids.push_back(Start(Get("http://mini.qirvo.net/echo")));
  // With every count at 1 the first extra request goes to worker 0, which then has 2. The next one
  // finds the lowest count at worker 1, so the counts begin 2, 2, 1, the running transfer
  // included.
  std::vector<size_t> pending =
      client_->curl_client()->PendingCountsForTesting();
  EXPECT_EQ(2u, pending[0]);
  EXPECT_EQ(2u, pending[1]);
  EXPECT_EQ(1u, pending[2]);

  // Released, every request completes once.
  standin_.Stop();
  for (int64_t id : ids)
    EXPECT_EQ(1, callback_.Wait(id).completions);
}

}  // namespace
}  // namespace Qirvo_Net
