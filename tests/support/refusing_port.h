// A loopback TCP port that refuses connections for as long as the object
// lives. A port merely found free can be taken by another test's server
// before a connection is tried, which then answers it; this one is bound
// and never listened on, so nobody else can bind it meanwhile.

#ifndef TESTS_SUPPORT_REFUSING_PORT_H_
#define TESTS_SUPPORT_REFUSING_PORT_H_

namespace test_support {

class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  // 0 when no port could be bound.
  int port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_REFUSING_PORT_H_
