/*
 * Runs one loopback connection through the Winsock layer, checking that FIONBIO sets and clears
 * O_NONBLOCK and that failures read back as Windows error numbers. Each error check must directly
 * follow the failing call, because the number lives in errno.
 */
#include "platform/winsock.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "gtest/gtest.h"

namespace {

TEST(WinsockTest, NonBlockingConnectReportsWouldBlockAndSwitchesBack) {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(INVALID_SOCKET, listener);
  sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address),
                    sizeof(address)));
  ASSERT_EQ(0, listen(listener, 1));
  // The zeroed address asked for port 0, so the system chose one; it is read back here for
  // connect.
  socklen_t length = sizeof(address);
  ASSERT_EQ(
      0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));

  SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
  ULONG on = 1;
  ASSERT_EQ(0, ioctlsocket(client, FIONBIO, &on));
  EXPECT_TRUE(fcntl(client, F_GETFL) & O_NONBLOCK);
  // A loopback connect may succeed at once even when non-blocking, so the error is checked only on
  // failure.
  if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) !=
      0) {
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
  }
  ULONG off = 0;
  ASSERT_EQ(0, ioctlsocket(client, FIONBIO, &off));
  EXPECT_FALSE(fcntl(client, F_GETFL) & O_NONBLOCK);
  EXPECT_EQ(SOCKET_ERROR, ioctlsocket(client, 12345, &off));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());

  EXPECT_EQ(0, closesocket(client));
  EXPECT_EQ(0, closesocket(listener));
  EXPECT_EQ(SOCKET_ERROR, closesocket(client));
  EXPECT_EQ(WSAEBADF, WSAGetLastError());
  WSASetLastError(WSAECONNREFUSED);
  EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());
}

}  // namespace
