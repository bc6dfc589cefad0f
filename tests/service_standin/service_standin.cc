/*
 * Runs a plain HTTP server, and on demand a TLS one and a web proxy, that stand for a set of hosts
 * and record what they are asked. Handle takes a queued fault for the request's path, has Answer
 * compose the regular reply, records the request and then sends the reply as it is, late, paced or
 * spoiled. One mutex guards the data shared with the connection threads, and one condition
 * variable wakes both the tests waiting for requests and the requests being held. Start comes
 * first, then StartTls if wanted, then StartWebProxy, which uses the ports and the certificate of
 * the other two.
 */
#include "service_standin/service_standin.h"
#include "service_standin/standin_json.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <utility>

#include <httplib.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace service_standin {

namespace {

const char kServiceListPath[] = "/services/get.do";
const char kCommonSongUrlPath[] = "/common/getMusic";
const char kRadioSongUrlPath[] = "/v2/musics/get.json";
const char kEchoPath[] = "/echo";
const char kRedirectPath[] = "/redirect";
const char kFaultControlPath[] = "/__standin/fault";
const char kFeedbackPath[] = "/feedback/post";
const char kFilesHost[] = "media.qirvo.net";

// The service list, radio and feedback families sign with these keys.
const int kServiceListFamily = 4;
const int kRadioFamily = 2;
const int kFeedbackFamily = 5;
// How long the stand-in waits on a peer's next bytes, the TLS handshake
// included.
const int kPeerTimeoutSeconds = 60;

// With |as_text| the numbers are written as JSON strings, so 128 becomes "128". A type of -1 means
// none, and the member is left out.
Json::Value UrlItemJson(const SongUrl& url) {
  Json::Value item(Json::objectValue);
  if (url.as_text)
    item["bitrate"] = std::to_string(url.bitrate);
  else
    item["bitrate"] = url.bitrate;
  item["duration"] = url.duration;
  item["format"] = url.format;
  item["url"] = ServiceStandin::FileUrl(url.file);
  if (url.type != -1) {
    if (url.as_text)
      item["type"] = std::to_string(url.type);
    else
      item["type"] = url.type;
  }
  return item;
}

Json::Value UrlListJson(const std::vector<SongUrl>& urls) {
  Json::Value list(Json::arrayValue);
  for (const SongUrl& url : urls)
    list.append(UrlItemJson(url));
  return list;
}

// Anything but an array, a missing member included, gives no urls. Missing fields take the
// defaults below; the -1 for the type makes UrlItemJson leave it out again.
std::vector<SongUrl> UrlsFromJson(const Json::Value& list) {
  std::vector<SongUrl> urls;
  if (!list.isArray())
    return urls;
  for (const Json::Value& entry : list) {
    SongUrl url;
    url.file = entry.get("file", "").asString();
    url.bitrate = entry.get("bitrate", 128).asInt();
    url.type = entry.get("type", -1).asInt();
    url.as_text = entry.get("as_text", false).asBool();
    url.format = entry.get("format", "mp3").asString();
    url.duration = entry.get("duration", "03:45").asString();
    urls.push_back(url);
  }
  return urls;
}

bool FaultKindFromName(const std::string& name, FaultKind* kind) {
  // The names a fault request may use. Holding a request has no name here, so that kind can be
  // queued only through AddFault. An unknown name leaves |kind| untouched.
  static const std::pair<const char*, FaultKind> kNames[] = {
      {"delay", FaultKind::kDelay},      {"500", FaultKind::kStatus500},
      {"garbage", FaultKind::kGarbage},  {"cut", FaultKind::kCutBody},
      {"close", FaultKind::kCloseEarly}, {"longer", FaultKind::kLongerBody},
      {"chunked", FaultKind::kChunked},  {"never", FaultKind::kNeverAnswer},
  };
  for (const auto& entry : kNames) {
    if (name == entry.first) {
      *kind = entry.second;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* const kServiceHosts[] = {
    "services.qirvo.net", "search.qirvo.net",   "fm.qirvo.net",
    "fmcenter.qirvo.net", "fmpush.qirvo.net",   "weather.qirvo.net",
    "stations.qirvo.net", "user.qirvo.net",     "mini.qirvo.net",
    "stat.qirvo.net",     "playlist.qirvo.net", "favorite.qirvo.net",
    kFilesHost,
};
const size_t kServiceHostCount =
    sizeof(kServiceHosts) / sizeof(kServiceHosts[0]);
// These hosts are both the names in the certificate and the port 443 entries of ConnectTo, so a
// host added here gets both.
const char* const kTlsHosts[] = {
    "api.weibo.com",
    "upload.api.weibo.com",
    "graph.qq.com",
};
const size_t kTlsHostCount = sizeof(kTlsHosts) / sizeof(kTlsHosts[0]);
const char kWebProxyHost[] = "webproxy.qirvo.net";

ServiceStandin::ServiceStandin() : server_(new httplib::Server) {
  // A connection per thread, so held answers never starve the others.
  server_->new_task_queue = [] { return new httplib::ThreadPool(96); };
  // The library's idle limit also bounds the wait for a connection's first
  // request, so a short one closed the connection of a loaded client that
  // was slow to write its request. One request a connection leaves no
  // connection idle for Stop to wait on, so the wait can be long.
  server_->set_keep_alive_max_count(1);
  server_->set_keep_alive_timeout(kPeerTimeoutSeconds);
  // A sanitized client on a loaded machine may take seconds between its
  // bytes; the library's 5-second default ends such exchanges half-way.
  server_->set_read_timeout(kPeerTimeoutSeconds);
  server_->set_write_timeout(kPeerTimeoutSeconds);
  auto handler = [this](const httplib::Request& request,
                        httplib::Response& response) {
    Handle(request, &response);
  };
  // Both methods take every path to Handle; the paths are told apart in Answer, not by the
  // library.
  server_->Get(".*", handler);
  server_->Post(".*", handler);
}

// Replaces the constructor's limits on the plain server only; the TLS server keeps to one request
// a connection.
void ServiceStandin::ServeWebViewsDirectly() {
  // Stop waits out the idle limit of every open connection, and a web
  // view's kept and early ones may never carry a request.
  server_->set_keep_alive_max_count(CPPHTTPLIB_KEEPALIVE_MAX_COUNT);
  server_->set_keep_alive_timeout(1);
}

ServiceStandin::~ServiceStandin() {
  Stop();
}

// Port 0 picks a free port, which |port_| then holds. Binding happens on the caller's thread, so a
// port already taken is reported here by false and no thread is started.
bool ServiceStandin::Start(const std::string& address, int port) {
  if (port == 0)
    port_ = server_->bind_to_any_port(address);
  else
    port_ = server_->bind_to_port(address, port) ? port : -1;
  if (port_ <= 0)
    return false;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the loop runs would be lost (the server only stops a
  // running loop); the library offers no event for it, so poll.
  while (!server_->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

bool ServiceStandin::StartTls() {
  // A self-signed P-256 certificate for a day, valid for the outside hosts
  // so that a client trusting it checks names as it would out there.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  bool made = key && certificate;
  if (made) {
    // The field counts from zero, so 2 means version 3, the one that may carry extensions such as
    // the names below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago, so that a client whose clock is a little behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC,
        reinterpret_cast<const unsigned char*>("service stand-in"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(certificate, name);
    // Builds a list of the form "DNS:first,DNS:second", which the extension parser takes as one
    // text.
    std::string names;
    for (size_t i = 0; i < kTlsHostCount; ++i)
      names += std::string(names.empty() ? "" : ",") + "DNS:" + kTlsHosts[i];
    X509_EXTENSION* alt_names = X509V3_EXT_conf_nid(
        nullptr, nullptr, NID_subject_alt_name, names.c_str());
    // The signature covers the extension, so signing has to come last. The certificate gets its
    // own copy of the extension, so ours is freed whether or not it was added.
    made = alt_names && X509_add_ext(certificate, alt_names, -1) &&
           X509_sign(certificate, key, EVP_sha256()) > 0;
    X509_EXTENSION_free(alt_names);
  }
  if (made) {
    BIO* pem = BIO_new(BIO_s_mem());
    // The certificate is also kept as text, for clients that are to trust it and for the web
    // proxy.
    made = pem && PEM_write_bio_X509(pem, certificate);
    char* bytes = nullptr;
    const long size = made ? BIO_get_mem_data(pem, &bytes) : 0;
    // The bytes belong to the BIO, so they are copied before it is freed. After a failure the
    // pointer is null and the size 0, which leaves an empty text.
    certificate_pem_.assign(bytes ? bytes : "", static_cast<size_t>(size));
    BIO_free(pem);
  }
  if (made) {
    BIO* pem = BIO_new(BIO_s_mem());
    // Written without a cipher, so no password is needed to read the key back.
    made = pem && PEM_write_bio_PrivateKey(pem, key, nullptr, nullptr, 0,
                                           nullptr, nullptr);
    char* bytes = nullptr;
    const long size = made ? BIO_get_mem_data(pem, &bytes) : 0;
    key_pem_.assign(bytes ? bytes : "", static_cast<size_t>(size));
    BIO_free(pem);
  }
  if (made) {
    // The server keeps references of its own.
    tls_server_.reset(new httplib::SSLServer(certificate, key));
    made = tls_server_->is_valid();
  }
  // Freed on success and failure alike; both calls accept null, which covers a key or certificate
  // that could not be made.
  X509_free(certificate);
  EVP_PKEY_free(key);
  if (!made)
    return false;
  tls_server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  // The library's idle limit also bounds the wait for a connection's first
  // request, which starts only once the handshake is done on this side: a
  // loaded client that sent its request a second after its handshake found
  // the connection closed. One request a connection keeps Stop from waiting
  // on an idle one, so the wait can be as long as for any peer's bytes.
  tls_server_->set_keep_alive_max_count(1);
  tls_server_->set_keep_alive_timeout(kPeerTimeoutSeconds);
  // The handshake is bounded by the read time-out too.
  tls_server_->set_read_timeout(kPeerTimeoutSeconds);
  tls_server_->set_write_timeout(kPeerTimeoutSeconds);
  auto handler = [this](const httplib::Request& request,
                        httplib::Response& response) {
    Handle(request, &response);
  };
  tls_server_->Get(".*", handler);
  tls_server_->Post(".*", handler);
  // Bound to loopback, whatever address the plain server was given.
  tls_port_ = tls_server_->bind_to_any_port("127.0.0.1");
  if (tls_port_ <= 0)
    return false;
  tls_thread_ = std::thread([this] { tls_server_->listen_after_bind(); });
  // Waits for the loop for the same reason as in Start: a stop sent before it runs would be lost.
  while (!tls_server_->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

bool ServiceStandin::StartWebProxy() {
  // The host is ignored, since all of them are served here. The ports are read each time the route
  // is asked; a |tls_port_| of 0 makes the door refuse port 443.
  web_proxy_.reset(new ProxyFrontDoor([this](const std::string&, int port) {
    return port == 443 ? tls_port_ : port_;
  }));
  // The door speaks TLS itself, so that it can pass on the request lines
  // browsers send and the server library refuses.
  if (tls_port_ > 0 &&
      !web_proxy_->TerminateTls(certificate_pem_, key_pem_, port_)) {
    return false;
  }
  // TerminateTls has to come before this. It was given |port_| as a plain number, so the plain
  // server must already be started by then.
  return web_proxy_->Start();
}

void ServiceStandin::Stop() {
  // The proxy ends first, while the servers its connections lead to are still running.
  if (web_proxy_)
    web_proxy_->Stop();
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Held, delayed and paced requests wait on this flag. It must be set and announced before the
    // joins below, or a request that is never answered would keep its server from ending.
    stopping_ = true;
  }
  changed_.notify_all();
  // Skips a server that was never started or has already been joined, so the destructor can call
  // Stop again after a test did.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
  if (tls_thread_.joinable()) {
    tls_server_->stop();
    tls_thread_.join();
  }
}

std::string ServiceStandin::ConnectToFor(const std::string& host,
                                         int host_port) const {
  return host + ":" + std::to_string(host_port) +
         ":127.0.0.1:" + std::to_string(port_);
}

// The entries of the TLS server and the proxy appear only once those run, so ask for this after
// starting whatever the test needs.
std::string ServiceStandin::ConnectTo() const {
  std::string value;
  for (size_t i = 0; i < kServiceHostCount; ++i) {
    if (!value.empty())
      value += ",";
    value += ConnectToFor(kServiceHosts[i], 80);
  }
  // The statistics service listens on a port of its own.
  value += "," + ConnectToFor("stat.qirvo.net", 7000);
  if (tls_port_ > 0) {
    for (size_t i = 0; i < kTlsHostCount; ++i) {
      value += "," + std::string(kTlsHosts[i]) +
               ":443:127.0.0.1:" + std::to_string(tls_port_);
    }
  }
  if (web_proxy_ && web_proxy_->port() > 0) {
    value += "," + std::string(kWebProxyHost) + ":" +
             std::to_string(kWebProxyPort) +
             ":127.0.0.1:" + std::to_string(web_proxy_->port());
  }
  return value;
}

std::string RouteEveryHostTo(const std::string& connect_to, int port) {
  std::string routed;
  size_t start = 0;
  while (start < connect_to.size()) {
    size_t end = connect_to.find(',', start);
    if (end == std::string::npos)
      end = connect_to.size();
    const std::string entry = connect_to.substr(start, end - start);
    // Steps over the comma. After the last entry this lands beyond the end, which ends the loop.
    start = end + 1;
    if (!routed.empty())
      routed += ",";
    routed += entry.substr(0, entry.rfind(':') + 1) + std::to_string(port);
  }
  return routed;
}

std::vector<Song> ServiceStandin::Songs() {
  std::lock_guard<std::mutex> hold(lock_);
  return songs_;
}

// The row is the song's place in the order of the AddSong calls. When an id was added twice the
// first one counts; -1 when there is none.
int ServiceStandin::SongRow(int64_t music_id) {
  std::lock_guard<std::mutex> hold(lock_);
  for (size_t i = 0; i < songs_.size(); ++i) {
    if (songs_[i].music_id == music_id)
      return static_cast<int>(i);
  }
  return -1;
}

// static
std::string ServiceStandin::PageSongJson(const Song& song) {
  Json::Value entry(Json::objectValue);
  entry["musicId"] = static_cast<Json::Int64>(song.music_id);
  entry["musicName"] = song.name;
  entry["singerName"] = song.singer;
  entry["albumName"] = song.album;
  entry["url_list"] = UrlListJson(song.url_list);
  entry["audition_list"] = UrlListJson(song.audition_list);
  entry["ll_list"] = UrlListJson(song.ll_list);
  return WriteJson(entry);
}

// static
std::string ServiceStandin::FileUrl(const std::string& file) {
  // The path part matches the keys LoadCatalogue stores its files under, so a catalogue's "a.mp3"
  // is found at "/files/a.mp3".
  return std::string("http://") + kFilesHost + "/files/" + file;
}

void ServiceStandin::SetServiceList(const std::string& json) {
  std::lock_guard<std::mutex> hold(lock_);
  service_list_ = json;
}

void ServiceStandin::AddSong(const Song& song) {
  std::lock_guard<std::mutex> hold(lock_);
  // Songs with equal ids are all kept: AnswerCommonSongUrl answers with the first match,
  // AnswerRadioSongUrl with every match.
  songs_.push_back(song);
}

void ServiceStandin::AddFile(const std::string& path,
                             const std::string& bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  // The key is the whole request path, not just a file name. Adding the same path again replaces
  // the bytes.
  files_[path] = bytes;
}

// Takes no lock of its own, because SetServiceList, AddSong and AddFile each take it and the mutex
// can't be locked twice by one thread. A missing or malformed catalogue gives false before
// anything has been added.
bool ServiceStandin::LoadCatalogue(const std::string& folder) {
  std::string text;
  if (!ReadWholeFile(folder + "/catalogue.json", &text))
    return false;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) ||
      !root.isObject())
    return false;
  // Without this member the service list stays as it was.
  if (root.isMember("service_list"))
    SetServiceList(WriteJson(root["service_list"]));
  // A catalogue without songs is accepted; the loop then has nothing to visit.
  for (const Json::Value& entry : root["songs"]) {
    Song song;
    song.music_id = entry.get("music_id", 0).asInt64();
    song.music_id2 = entry.get("music_id2", 0).asInt64();
    song.name = entry.get("name", "").asString();
    song.singer = entry.get("singer", "").asString();
    song.album = entry.get("album", "").asString();
    song.url_list = UrlsFromJson(entry["url_list"]);
    song.audition_list = UrlsFromJson(entry["audition_list"]);
    song.ll_list = UrlsFromJson(entry["ll_list"]);
    AddSong(song);
  }
  const std::string files = folder + "/files";
  // The folder of files is optional: when it can't be opened, the catalogue still counts as
  // loaded.
  if (DIR* dir = opendir(files.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string path = files + "/" + entry->d_name;
      struct stat info;
      std::string bytes;
      // Only regular files are taken, which leaves out ".", ".." and subfolders. A file that can't
      // be read is passed over without failing the load.
      if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          ReadWholeFile(path, &bytes))
        AddFile(std::string("/files/") + entry->d_name, bytes);
    }
    closedir(dir);
  }
  return true;
}

void ServiceStandin::AddFault(const std::string& path, const Fault& fault) {
  std::lock_guard<std::mutex> hold(lock_);
  // Faults queue up per path and each request to the path uses up one, oldest first: two calls
  // affect the next two requests, and the third is answered as usual.
  faults_[path].push_back(fault);
}

void ServiceStandin::ClearFaults(const std::string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  // Drops only the faults still waiting; a request that has already taken one goes on with it.
  faults_.erase(path);
}

void ServiceStandin::AddPathHandler(const std::string& path,
                                    PathHandler handler) {
  std::lock_guard<std::mutex> hold(lock_);
  // A second handler for a path replaces the first. Answer tries its built-in paths before these,
  // so a handler set for one of those is not reached.
  handlers_[path] = std::move(handler);
}

void ServiceStandin::AddPathPrefixHandler(const std::string& prefix,
                                          PathHandler handler) {
  std::lock_guard<std::mutex> hold(lock_);
  // Asked only when no exact handler matches the path, and before the stored files.
  prefix_handlers_[prefix] = std::move(handler);
}

std::vector<RecordedRequest> ServiceStandin::requests() {
  std::lock_guard<std::mutex> hold(lock_);
  // A copy, so the caller can read it without the lock while more requests arrive.
  return requests_;
}

size_t ServiceStandin::RequestCount(const std::string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  size_t count = 0;
  for (const RecordedRequest& request : requests_)
    count += request.path == path;
  return count;
}

bool ServiceStandin::WaitForRequests(const std::string& path,
                                     size_t count,
                                     int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  // Counts every request recorded so far, those before this call included, so a test that wants
  // two more must ask for the old count plus two. Requests are recorded before they are answered,
  // so this may return while the client is still waiting. False means the time ran out.
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                           [this, &path, count] {
                             size_t seen = 0;
                             for (const RecordedRequest& request : requests_)
                               seen += request.path == path;
                             return seen >= count;
                           });
}

bool ServiceStandin::TakeFault(const std::string& path, Fault* fault) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = faults_.find(path);
  // A used-up queue stays in the map as an empty one, hence the second check. Without a fault
  // |fault| is left untouched.
  if (found == faults_.end() || found->second.empty())
    return false;
  *fault = found->second.front();
  found->second.pop_front();
  return true;
}

void ServiceStandin::ReleaseHeld() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A count, not a flag: held requests have turns from 0, and turn 0 goes on once the count is
    // 1. A release made before its request arrives is not lost; that request then passes without
    // waiting.
    ++released_;
  }
  // Everything waits on the one condition variable, so all must be woken; each waiter checks its
  // own condition and goes back to sleep if it isn't met.
  changed_.notify_all();
}

void ServiceStandin::SetFilePacing(int bytes_per_second) {
  std::lock_guard<std::mutex> hold(lock_);
  pacing_ = bytes_per_second;
}

void ServiceStandin::SetFileGate(size_t offset) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Bytes below this offset may go out, those from it on wait. It is looked at only for files
    // sent with pacing.
    gate_ = offset;
  }
  changed_.notify_all();
}

// True when the whole time has passed, false as soon as Stop is called. The condition keeps the
// other notices on the shared variable from ending the wait early.
bool ServiceStandin::WaitOrStop(int ms) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait_for(hold, std::chrono::milliseconds(ms),
                    [this] { return stopping_; });
  return !stopping_;
}

void ServiceStandin::Handle(const httplib::Request& request,
                            httplib::Response* response) {
  RecordedRequest record;
  record.method = request.method;
  record.host = request.get_header_value("Host");
  record.path = request.path;
  record.target = request.target;
  record.params = DecodeQuery(request.target);
  record.range = request.get_header_value("Range");
  record.content_type = request.get_header_value("Content-Type");
  record.body = request.body;
  for (const auto& part : request.files) {
    record.parts.push_back({part.first, part.second.filename,
                            part.second.content_type, part.second.content});
  }

  Fault fault;
  // Taken before the answer is made, so a fault that this request itself queues through the
  // control path can only strike a later one.
  bool faulty = TakeFault(record.path, &fault);
  record.faulted = faulty;
  int status = 200;
  std::string body;
  std::string content_type = "application/json; charset=utf-8";
  // Runs before the request is recorded because it fills in the record's signature result and, for
  // feedback, its parameters.
  Answer(request, &record, &status, &body, &content_type);

  size_t index;
  const bool held = faulty && fault.kind == FaultKind::kHold;
  size_t turn = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The status of the regular answer, not of the fault: a found file spoiled with a 500 is
    // recorded as 200 with |faulted| set.
    record.status = status;
    index = requests_.size();
    requests_.push_back(record);
    // Taken with the record, so that turns follow the order a test saw.
    if (held)
      turn = held_++;
  }
  changed_.notify_all();

  if (record.path == kRedirectPath) {
    // The redirect carries a body and a length of its own, which the final
    // answer's must replace.
    response->set_redirect(Param(record.params, "to").c_str(), 302);
    response->set_content(std::string(40, 'r'), "text/plain");
    return;
  }
  // The client gets nothing until Stop. The 503 then lets the connection's thread finish.
  if (faulty && fault.kind == FaultKind::kNeverAnswer) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return stopping_; });
    response->status = 503;
    return;
  }
  if (held) {
    std::unique_lock<std::mutex> hold(lock_);
    // Strictly greater, as turns start at 0: two releases let turns 0 and 1 go and keep turn 2. A
    // released request gets its regular answer further down.
    changed_.wait(hold, [this, turn] { return stopping_ || released_ > turn; });
    if (stopping_) {
      response->status = 503;
      return;
    }
  }
  if (faulty && fault.kind == FaultKind::kDelay &&
      !WaitOrStop(fault.delay_ms)) {
    response->status = 503;
    return;
  }
  int pacing;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Read once for the request, so a new pace applies to later requests and not to a transfer
    // under way.
    pacing = pacing_;
  }
  if (!faulty && pacing > 0 && status == 200 &&
      record.path.compare(0, 7, "/files/") == 0) {
    // The provider is offered the whole file and the library asks it for just the range, but the
    // status must be set here.
    response->status = request.ranges.empty() ? 200 : 206;
    // The library calls the provider after Handle has returned, so the body has to be owned by the
    // provider itself.
    auto paced = std::make_shared<std::string>(std::move(body));
    response->set_content_provider(
        paced->size(), content_type.c_str(),
        [this, paced, pacing](size_t offset, size_t length,
                              httplib::DataSink& sink) {
          const size_t kBlock = 4096;
          // At most one block is sent for each call; the library calls again with the offset moved
          // on until all is sent.
          size_t n = std::min(kBlock, length);
          {
            std::unique_lock<std::mutex> hold(lock_);
            // At the gate the transfer stands still with its connection open, until SetFileGate
            // raises the gate or Stop ends it.
            changed_.wait(hold, [&] { return stopping_ || offset < gate_; });
            if (stopping_)
              return false;
            // Stops exactly at the gate: with the gate at 5000 and an offset of 4096, only 904
            // bytes go out.
            n = std::min(n, gate_ - offset);
          }
          // The time is spent before the bytes are written, so a block arrives only once it is
          // due. At 8192 bytes a second, a full block waits 500 ms.
          if (!WaitOrStop(static_cast<int>(n * 1000 / pacing)))
            return false;
          sink.write(paced->data() + offset, n);
          return true;
        });
    return;
  }
  if (!faulty || fault.kind == FaultKind::kDelay || held) {
    // The library cuts a byte range out of the body; the status is ours.
    response->status = status == 200 && !request.ranges.empty() ? 206 : status;
    response->set_content(body, content_type.c_str());
    return;
  }

  // Shared for the same reason as in the paced case: the providers below run after this function
  // has returned.
  auto shared_body = std::make_shared<std::string>(std::move(body));
  switch (fault.kind) {
    case FaultKind::kStatus500:
      response->status = 500;
      response->set_content("Internal Server Error", "text/plain");
      break;
    case FaultKind::kGarbage:
      response->status = 200;
      // The length is given because the text has a zero byte inside, at which a plain C string
      // would end. Status and content type look like success, so the client finds out only when it
      // reads the body.
      response->set_content(std::string("\x89PNG\r\n\0{{\"code\":", 17) +
                                std::string(64, '\xfe') + "]]",
                            content_type.c_str());
      break;
    case FaultKind::kCutBody: {
      response->status = status;
      // A cut of 0 means half the body, so 100 bytes are cut at 50. A cut beyond the end is
      // brought back to the size, since the write would otherwise read past the body.
      size_t cut = fault.cut_at ? fault.cut_at : shared_body->size() / 2;
      if (cut > shared_body->size())
        cut = shared_body->size();
      response->set_content_provider(
          shared_body->size(), content_type.c_str(),
          [shared_body, cut](size_t offset, size_t length,
                             httplib::DataSink& sink) {
            // The headers promise the full size, but returning false ends the exchange after these
            // bytes, so the client sees the transfer break off.
            sink.write(shared_body->data(), cut);
            return false;
          });
      break;
    }
    case FaultKind::kCloseEarly:
      response->status = status;
      // One byte more than the body, so that even an empty body promises something. The provider
      // then fails before sending any of it: the client gets headers and no content.
      response->set_content_provider(
          shared_body->size() + 1, content_type.c_str(),
          [](size_t, size_t, httplib::DataSink&) { return false; });
      break;
    case FaultKind::kLongerBody: {
      response->status = status;
      size_t extra = fault.extra;
      // Promises the body's own size and then writes more. With a body of 100 bytes and 10 extra,
      // the length says 100 and 110 bytes are written.
      response->set_content_provider(
          shared_body->size(), content_type.c_str(),
          [shared_body, extra](size_t offset, size_t length,
                               httplib::DataSink& sink) {
            std::string longer = *shared_body + std::string(extra, 'X');
            sink.write(longer.data(), longer.size());
            return true;
          });
      break;
    }
    case FaultKind::kChunked:
      response->status = status;
      response->set_chunked_content_provider(
          content_type.c_str(),
          [shared_body](size_t offset, httplib::DataSink& sink) {
            // Small pieces make the client put the body together from many chunks: 20 bytes go out
            // as 7, 7 and 6. No length is announced; done() marks the end.
            const size_t kChunk = 7;
            if (offset >= shared_body->size()) {
              sink.done();
              return true;
            }
            size_t length = std::min(kChunk, shared_body->size() - offset);
            sink.write(shared_body->data() + offset, length);
            return true;
          });
      break;
    // The remaining kinds, delay, hold and never, were dealt with above and don't get here.
    default:
      break;
  }
  (void)index;
}

void ServiceStandin::Answer(const httplib::Request& request,
                            RecordedRequest* record,
                            int* status,
                            std::string* body,
                            std::string* content_type) {
  // The built-in paths come first, then exact handlers, prefix handlers and stored files, and last
  // a 404. Several branches lock for themselves, so this must be called without the lock.
  const std::string& path = record->path;
  if (path == kServiceListPath) {
    record->signing_family = kServiceListFamily;
    record->signature_ok = VerifySignature(record->params, kServiceListFamily);
    std::lock_guard<std::mutex> hold(lock_);
    // A wrong signature is reported by the code in the body; the HTTP status stays 200, as it does
    // for the song url and feedback paths below.
    if (!record->signature_ok)
      *body = "{\"code\":403,\"msg\":\"invalid sign\"}";
    else if (service_list_.empty())
      *body = "{\"code\":200,\"data\":{}}";
    else
      *body = service_list_;
    return;
  }
  if (path == kCommonSongUrlPath) {
    *body = AnswerCommonSongUrl(*record);
    return;
  }
  if (path == kRadioSongUrlPath) {
    record->signing_family = kRadioFamily;
    record->signature_ok = VerifySignature(record->params, kRadioFamily);
    *content_type = "application/json; charset=gbk";
    *body = record->signature_ok
                ? AnswerRadioSongUrl(*record)
                : std::string("{\"Code\":403,\"msg\":\"invalid sign\"}");
    return;
  }
  if (path == kFeedbackPath) {
    // A form whose fields are GBK texts; the signature is checked over
    // them as UTF-8, like query parameters.
    for (const auto& part : request.files) {
      // Added to the record's own parameters, so the signature check below covers them and a test
      // finds them in the recorded request.
      record->params.emplace_back(part.first,
                                  GbkToUtf8Standin(part.second.content));
    }
    record->signing_family = kFeedbackFamily;
    record->signature_ok = VerifySignature(record->params, kFeedbackFamily);
    *body = record->signature_ok ? "{\"code\":200}"
                                 : "{\"code\":403,\"msg\":\"invalid sign\"}";
    return;
  }
  if (path == kEchoPath) {
    Json::Value echo(Json::objectValue);
    echo["method"] = record->method;
    echo["host"] = record->host;
    echo["target"] = record->target;
    echo["content_type"] = record->content_type;
    echo["body"] = record->body;
    // A list of pairs and not an object, so that repeated names and their order survive.
    Json::Value params(Json::arrayValue);
    for (const auto& param : record->params) {
      Json::Value pair(Json::arrayValue);
      pair.append(param.first);
      pair.append(param.second);
      params.append(pair);
    }
    echo["params"] = params;
    Json::Value files(Json::objectValue);
    // Keyed by the part's name, each as "filename|type|content". When a name is repeated, the last
    // part is the one shown.
    for (const auto& file : request.files)
      files[file.first] = file.second.filename + "|" +
                          file.second.content_type + "|" + file.second.content;
    echo["parts"] = files;
    *body = WriteJson(echo);
    return;
  }
  if (path == kFaultControlPath) {
    Fault fault;
    FaultKind kind;
    // Lets a client queue a fault with a plain request, without access to this object. An unknown
    // kind is refused with 400 and nothing is queued.
    if (!FaultKindFromName(Param(record->params, "kind"), &kind)) {
      *status = 400;
      *body = "{\"error\":\"unknown kind\"}";
      return;
    }
    fault.kind = kind;
    // Text that isn't a number reads as 0 here and below; a |cut_at| of 0 cuts the body in half.
    fault.delay_ms = atoi(Param(record->params, "delay_ms").c_str());
    fault.cut_at =
        strtoul(Param(record->params, "cut_at").c_str(), nullptr, 10);
    AddFault(Param(record->params, "path"), fault);
    *body = "{\"ok\":true}";
    return;
  }
  // The handler is copied under the lock but called after it is released. It may then take its
  // time without blocking other requests, and may call methods of this object that lock; under the
  // lock those would hang.
  PathHandler handler;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = handlers_.find(path);
    if (found != handlers_.end())
      handler = found->second;
    for (const auto& entry : prefix_handlers_) {
      // Looked at only while no handler has been found, so an exact path beats a prefix, and of
      // several matching prefixes the first in the container's order wins.
      if (!handler && path.compare(0, entry.first.size(), entry.first) == 0)
        handler = entry.second;
    }
  }
  if (handler) {
    handler(record, status, body, content_type);
    return;
  }
  // Locked again for the files, since the lock above ended with its block.
  std::lock_guard<std::mutex> hold(lock_);
  auto file = files_.find(path);
  if (file != files_.end()) {
    *content_type = "application/octet-stream";
    *body = file->second;
    return;
  }
  *status = 404;
  *content_type = "text/plain";
  *body = "Not Found";
}

std::string ServiceStandin::AnswerCommonSongUrl(const RecordedRequest& record) {
  const std::string id_text = Param(record.params, "songId");
  int64_t id = atoll(id_text.c_str());
  std::lock_guard<std::mutex> hold(lock_);
  for (const Song& song : songs_) {
    // An id of 0 marks a song this service doesn't know. Skipping it also keeps a songId that
    // isn't a number, which reads as 0, from matching such a song.
    if (song.music_id == 0 || song.music_id != id)
      continue;
    Json::Value entry(Json::objectValue);
    entry["song_name"] = song.name;
    entry["singer_name"] = song.singer;
    entry["album_name"] = song.album;
    entry["url_list"] = UrlListJson(song.url_list);
    entry["audition_list"] = UrlListJson(song.audition_list);
    entry["ll_list"] = UrlListJson(song.ll_list);
    Json::Value root(Json::objectValue);
    root["code"] = "1";
    // Appending turns the new member into an array, so a match is a list of one. The codes here
    // are texts, "1" for found and "0" for not, unlike the radio answer's number.
    root["data"].append(entry);
    return WriteJson(root);
  }
  return "{\"code\":\"0\",\"data\":[]}";
}

std::string ServiceStandin::AnswerRadioSongUrl(const RecordedRequest& record) {
  int64_t id = atoll(Param(record.params, "MusicID").c_str());
  Json::Value root(Json::objectValue);
  root["Code"] = 200;
  // Set as an array up front, so an unknown id gives [] with "Code" 200 and not null.
  root["data"] = Json::Value(Json::arrayValue);
  std::lock_guard<std::mutex> hold(lock_);
  for (const Song& song : songs_) {
    // The radio service knows songs by their second id, so a song with only |music_id| set is not
    // found here.
    if (song.music_id2 == 0 || song.music_id2 != id)
      continue;
    Json::Value entry(Json::objectValue);
    entry["song_name"] = song.name;
    entry["audition_list"] = UrlListJson(song.audition_list);
    root["data"].append(entry);
  }
  // The radio services answer in GBK.
  return Utf8ToGbk(WriteJson(root));
}

}  // namespace service_standin
