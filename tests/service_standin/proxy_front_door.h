// A web proxy in front of the stand-in, for a client that cannot be told
// where each host lives (the web view) but can be given a proxy.
// "CONNECT host:port" opens a tunnel to the listener that serves that port
// (the TLS one for 443); a request in absolute form ("GET http://host/x")
// goes to the plain listener in origin form, one request per connection.
// Every host is the stand-in's: it stands for the whole outside.
//
// Told to, the door ends the TLS of port 443 itself and hands each request
// to the plain listener, its target made acceptable to the server library
// (a browser leaves a second "?" of a query as it is; the library refuses
// such a request line).
//
//   ProxyFrontDoor door([&](const std::string& host, int port) {
//     return port == 443 ? tls_port : plain_port;
//   });
//   door.Start();  // Then point the client at 127.0.0.1:door.port().

#ifndef SERVICE_STANDIN_PROXY_FRONT_DOOR_H_
#define SERVICE_STANDIN_PROXY_FRONT_DOOR_H_

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace service_standin {

class ProxyFrontDoor {
 public:
  // The loopback port serving |host|:|port|; 0 refuses it. Runs on
  // connection threads.
  typedef std::function<int(const std::string& host, int port)> Route;

  explicit ProxyFrontDoor(Route route);
  // Stops.
  ~ProxyFrontDoor();
  ProxyFrontDoor(const ProxyFrontDoor&) = delete;
  ProxyFrontDoor& operator=(const ProxyFrontDoor&) = delete;

  // Before Start: CONNECTs to port 443 are answered with |certificate_pem|
  // and |key_pem|, their requests passed to |plain_port|.
  bool TerminateTls(const std::string& certificate_pem,
                    const std::string& key_pem,
                    int plain_port);
  // Listens on a free loopback port; false when it can't.
  bool Start();
  // Ends every connection and joins its thread.
  void Stop();
  int port() const { return port_; }
  // "CONNECT host:port" or "GET http://host/x" of each request, in order.
  std::vector<std::string> Requests();

 private:
  void Accept();
  void Serve(int client);
  // One request over TLS on |client|, answered by the plain listener;
  // the upstream socket, -1 when none was opened.
  int ServeTls(int client);
  // Connects to |port| and keeps the socket for Stop; -1 on failure.
  int OpenUpstream(int port);

  const Route route_;
  ssl_ctx_st* tls_ = nullptr;  // SSL_CTX; owned.
  int tls_plain_port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // Written once by Stop.
  int port_ = 0;
  std::thread acceptor_;
  std::mutex lock_;
  // Guarded by |lock_|: the open sockets (both ends of each exchange), so
  // Stop can end them, and the connection threads.
  std::vector<int> sockets_;
  std::vector<std::thread> connections_;
  std::vector<std::string> requests_;
  bool stopping_ = false;
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_PROXY_FRONT_DOOR_H_
