// Peers for the network stream tests, all on loopback ports: real servers
// from the system's packages started as child processes (a web server, an
// FTP server, a SOCKS5 proxy, an HTTP proxy), and a scripted peer whose
// handler answers each connection as a test needs.

#ifndef KESTREL_MEDIA_NET_NET_PEERS_TEST_UTIL_H_
#define KESTREL_MEDIA_NET_NET_PEERS_TEST_UTIL_H_

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

// True when |path| exists and can be run.
bool HaveProgram(const std::string& path);
// The whole of |path|, or empty.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Runs |argv| (the program looked up in PATH) with its output discarded:
// true when it exits with 0.
bool RunQuiet(const std::vector<std::string>& argv);

// Shortens the engine's receive time-out while it lives.
class ScopedReceiveTimeout {
 public:
  explicit ScopedReceiveTimeout(int seconds);
  ~ScopedReceiveTimeout();
  ScopedReceiveTimeout(const ScopedReceiveTimeout&) = delete;
  ScopedReceiveTimeout& operator=(const ScopedReceiveTimeout&) = delete;
};

// A server process on a loopback port; stopped (and waited for) when the
// object goes.
class ChildServer {
 public:
  ChildServer() = default;
  ~ChildServer();
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;

  // Runs the server |argv_for_port| makes for a free port, and returns once
  // that server listens there (test_support::StartServerOnFreePort).
  bool Start(
      const std::function<std::vector<std::string>(int port)>& argv_for_port);
  // Runs |argv|, whose "{fd}" names the descriptor the server writes its
  // port to as a line (test_support::StartReportingServer).
  bool StartReporting(const std::vector<std::string>& argv);
  void Stop();
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// nginx serving |root| on a free port; "/private/" asks for Basic
// authorisation (user "listener", password "secret", realm "Qirvo").
bool StartWebServer(ChildServer* server,
                    const std::string& root,
                    const std::string& work_folder);
// vsftpd with anonymous downloads from |root| (which must not be writable
// by others) on a free port.
bool StartFtpServer(ChildServer* server,
                    const std::string& root,
                    const std::string& work_folder);
// microsocks; with a user, only that user and password get through.
bool StartSocksProxy(ChildServer* server,
                     const std::string& user,
                     const std::string& password);
// tinyproxy for plain proxying and CONNECT to any port.
bool StartHttpProxy(ChildServer* server, const std::string& work_folder);

// Answers connections on a free loopback port on its own thread: each
// accepted socket goes to the handler, then is closed. Stops accepting and
// joins when the object goes; the sockets still open are shut down first, so
// a handler waiting for a client that never speaks again returns (bytes the
// client sent before can still be read). With |concurrent|, each connection
// is handled on a thread of its own, for clients that hold several at once.
class ScriptedPeer {
 public:
  using Handler = std::function<void(int socket, int connection_index)>;
  explicit ScriptedPeer(Handler handler, bool concurrent = false);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void Run();
  // Runs the handler on |s|, which is open while it runs; false when the
  // peer stops (the socket is closed at once).
  bool Handle(int s, int index);

  Handler handler_;
  const bool concurrent_;
  int listener_ = -1;
  int port_ = 0;
  std::mutex lock_;
  std::set<int> open_;     // Guarded by |lock_|.
  bool stopping_ = false;  // Guarded by |lock_|.
  std::atomic<int> connections_{0};
  std::thread thread_;
  std::vector<std::thread> connection_threads_;  // Only |thread_| adds.
};

// Reads from |socket| until |terminator| has arrived (or the peer closes or
// test_support::kNoHangMs pass): everything read.
std::string ReceiveUntil(int socket, const std::string& terminator);
void SendText(int socket, const std::string& text);

}  // namespace net_test

#endif  // KESTREL_MEDIA_NET_NET_PEERS_TEST_UTIL_H_
