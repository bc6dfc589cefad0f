// A local stand-in of the web services: a real HTTP/1.1 server on loopback
// that answers the requests of the network client the way the services do,
// checks every signature, serves song files with byte ranges, and can be
// told to misbehave on the next request of a path.
//
//   service_standin::ServiceStandin standin;
//   standin.Start();
//   ScopedEnvironment route("QIRVO_CONNECT_TO", standin.ConnectTo());
//
// Feedback arrives at "/feedback/post" as a signed form; its fields are
// recorded as parameters (UTF-8). Besides the services' paths it answers
// "/echo" (the request as JSON: method, host, target, parameters in order,
// body, form parts) and "/redirect?to=URL" (a 302 with a body of its own).
//
// Every answer carries Content-Length unless a fault says otherwise; one
// thread per connection, so a held answer never blocks the others.

#ifndef SERVICE_STANDIN_SERVICE_STANDIN_H_
#define SERVICE_STANDIN_SERVICE_STANDIN_H_

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service_standin/proxy_front_door.h"
#include "service_standin/standin_signing.h"
#include "support/no_hang.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace service_standin {

// The hosts the program's URLs name, each answered by the stand-in.
extern const char* const kServiceHosts[];
extern const size_t kServiceHostCount;
// The outside services reached over HTTPS (port 443), answered once
// StartTls ran.
extern const char* const kTlsHosts[];
extern const size_t kTlsHostCount;
// The web proxy's name in QIRVO_CONNECT_TO: a client that cannot route
// each host (the web view) is given this entry's address as its proxy.
extern const char kWebProxyHost[];  // "webproxy.qirvo.net"
const int kWebProxyPort = 3128;

// |connect_to| (QIRVO_CONNECT_TO entries) with every host sent to loopback
// |port| instead. With a test_support::RefusingPort's port the services are
// down: a stopped stand-in's own ports are free for another test's server to
// take, which would then answer.
std::string RouteEveryHostTo(const std::string& connect_to, int port);

enum class FaultKind {
  kDelay,        // answer normally after |delay_ms|
  kStatus500,    // 500 with a short text body
  kGarbage,      // 200 with bytes that are neither JSON nor XML
  kCutBody,      // announce the whole length, send |cut_at| bytes, close
  kCloseEarly,   // headers announcing a body, then close
  kLongerBody,   // announce the length, send |extra| more bytes
  kChunked,      // the normal body in chunks, without Content-Length
  kNeverAnswer,  // hold the request until the stand-in stops
  kHold,         // answer normally (as at its arrival) once released
};

struct Fault {
  FaultKind kind = FaultKind::kDelay;
  int delay_ms = 0;
  size_t cut_at = 0;
  size_t extra = 16;
};

// One URL item of a song as the services describe it.
struct SongUrl {
  // Served at "/files/" + file.
  std::string file;
  // As sent: a number, or a text when |as_text| is set.
  int bitrate = 128;
  int type = -1;  // -1 leaves "type" out
  bool as_text = false;
  std::string format = "mp3";
  std::string duration = "03:45";
};

struct Song {
  int64_t music_id = 0;   // answered by the common song-URL service
  int64_t music_id2 = 0;  // answered by the radio song-URL service
  std::string name;       // UTF-8
  std::string singer;
  std::string album;
  std::vector<SongUrl> url_list;
  std::vector<SongUrl> audition_list;
  std::vector<SongUrl> ll_list;
};

// One part of a multipart form.
struct FormPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string host;
  std::string path;
  // As it arrived: path, "?" and the query, undecoded.
  std::string target;
  QueryParams params;
  std::string range;
  std::string content_type;
  std::string body;
  std::vector<FormPart> parts;
  int status = 0;
  // A fault of AddFault answered it.
  bool faulted = false;
  // The family whose key the request was checked with (-1: not signed).
  int signing_family = -1;
  bool signature_ok = false;
  // The "code" of the user service's answer (1: done, else why it refused);
  // 0 for the other paths.
  int code = 0;
};

// Answers one path for a protocol kept in a file of its own: sets the
// record's signing fields and the status, body and content type (200 and
// JSON unless changed).
typedef std::function<void(RecordedRequest* record,
                           int* status,
                           std::string* body,
                           std::string* content_type)>
    PathHandler;

class ServiceStandin {
 public:
  ServiceStandin();
  // Releases held answers and stops.
  ~ServiceStandin();
  ServiceStandin(const ServiceStandin&) = delete;
  ServiceStandin& operator=(const ServiceStandin&) = delete;

  // Listens on |address| (port 0: a free one chosen by the system) and
  // serves on a thread of its own. False when it can't listen.
  bool Start(const std::string& address = "127.0.0.1", int port = 0);
  // Call before Start when a web view loads pages from port() itself, not
  // through the web proxy: it opens connections ahead of its requests and
  // keeps them open, and Stop waits on every open connection. Connections
  // then carry several requests but wait only a second for each; by default
  // a connection carries one and waits for it as long as for any bytes.
  void ServeWebViewsDirectly();
  void Stop();
  int port() const { return port_; }
  int tls_port() const { return tls_port_; }
  // Also answers the same over TLS, with a self-signed certificate made up
  // on the spot for the hosts of kTlsHosts (so only clients told to trust it
  // get through). Call after Start, before ConnectTo.
  bool StartTls();
  // That certificate as PEM text (empty before StartTls), for the clients'
  // QIRVO_CA_FILE.
  const std::string& CertificatePem() const { return certificate_pem_; }

  // A web proxy in front of both listeners (every host is answered here),
  // named in ConnectTo from now on. Call after Start (and StartTls).
  bool StartWebProxy();
  ProxyFrontDoor* web_proxy() { return web_proxy_.get(); }

  // The QIRVO_CONNECT_TO value that sends every service host here.
  std::string ConnectTo() const;
  // The same for a single host:port.
  std::string ConnectToFor(const std::string& host, int host_port) const;

  // The body of "services/get.do" (a UTF-8 JSON text).
  void SetServiceList(const std::string& json);
  void AddSong(const Song& song);
  std::vector<Song> Songs();
  // The row of song |music_id| on the library's pages (its place among
  // Songs()); -1 when there is no such song.
  int SongRow(int64_t music_id);
  // |song| as the library's pages hand it to the program: a JSON object
  // with its music id, names and URL lists.
  static std::string PageSongJson(const Song& song);
  // Serves |bytes| at |path| (e.g. "/files/a.mp3").
  void AddFile(const std::string& path, const std::string& bytes);
  // Reads "catalogue.json" of |folder| (songs and the service list) and
  // serves every file of |folder|/files. False when it can't be read.
  bool LoadCatalogue(const std::string& folder);
  // The next request to |path| misbehaves as |fault| says (faults of one
  // path are used in the order added).
  void AddFault(const std::string& path, const Fault& fault);
  // Drops the faults of |path| that no request has taken (a request ended
  // before it was sent leaves its fault to the next).
  void ClearFaults(const std::string& path);
  // |handler| answers |path| from now on (it runs on connection threads).
  void AddPathHandler(const std::string& path, PathHandler handler);
  // The same for every path that starts with |prefix| (paths that carry
  // values, such as tokens); exact paths win.
  void AddPathPrefixHandler(const std::string& prefix, PathHandler handler);

  // Lets the longest held request of those made kHold answer (or the next
  // to arrive, when none waits yet).
  void ReleaseHeld();

  std::vector<RecordedRequest> requests();
  size_t RequestCount(const std::string& path);
  // Waits until at least |count| requests of |path| have arrived (whether
  // answered or not); false after |timeout_ms|.
  bool WaitForRequests(const std::string& path,
                       size_t count,
                       int timeout_ms = test_support::kNoHangMs);

  // Files (paths under "/files/") are sent at most |bytes_per_second|, in
  // blocks of 4 KiB; 0 sends them at once.
  void SetFilePacing(int bytes_per_second);
  // Paced files send no byte at or beyond file offset |offset| until the
  // gate is moved (std::string::npos: no gate), so a test decides how far
  // a song has arrived.
  void SetFileGate(size_t offset);

  // The URL the song answers give for a file.
  static std::string FileUrl(const std::string& file);

 private:
  void Handle(const httplib::Request& request, httplib::Response* response);
  void Answer(const httplib::Request& request,
              RecordedRequest* record,
              int* status,
              std::string* body,
              std::string* content_type);
  std::string AnswerCommonSongUrl(const RecordedRequest& record);
  std::string AnswerRadioSongUrl(const RecordedRequest& record);
  bool TakeFault(const std::string& path, Fault* fault);
  // Waits |ms| or until the stand-in stops; false when it stopped.
  bool WaitOrStop(int ms);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::unique_ptr<httplib::Server> tls_server_;
  std::thread tls_thread_;
  int tls_port_ = 0;
  std::string certificate_pem_;
  std::string key_pem_;
  std::unique_ptr<ProxyFrontDoor> web_proxy_;

  std::mutex lock_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::string service_list_;
  std::vector<Song> songs_;
  std::map<std::string, std::string> files_;
  std::map<std::string, std::deque<Fault>> faults_;
  std::map<std::string, PathHandler> handlers_;
  std::map<std::string, PathHandler> prefix_handlers_;
  std::vector<RecordedRequest> requests_;
  int pacing_ = 0;
  size_t gate_ = std::string::npos;
  // Held requests in order of arrival, and how many of them may answer.
  size_t held_ = 0;
  size_t released_ = 0;
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_SERVICE_STANDIN_H_
