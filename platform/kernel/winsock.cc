/*
 * Maps a small set of Winsock calls onto POSIX descriptors, with errno as the only error store.
 * Failing calls leave their system number there, WSAGetLastError translates it through the table
 * when asked, and WSASetLastError translates back, so any call that changes errno in between also
 * changes the reported error.
 */
#include "platform/winsock.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace {

struct ErrorPair {
  int system;
  int wsa;
};

// The system numbers the socket calls set, with their Windows numbers.
constexpr ErrorPair kErrors[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    // A non-blocking connect under way reads as WSAEWOULDBLOCK there.
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EMSGSIZE, WSAEMSGSIZE},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

}  // namespace

extern "C" {

int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  if (lpWSAData) {
    memset(lpWSAData, 0, sizeof(*lpWSAData));
    lpWSAData->wVersion = wVersionRequested;
    lpWSAData->wHighVersion = 0x0202;
  }
  return 0;
}

int WINAPI WSACleanup(void) {
  return 0;
}

int WINAPI closesocket(SOCKET s) {
  return close(s) == 0 ? 0 : SOCKET_ERROR;
}

int WINAPI ioctlsocket(SOCKET s, long cmd, ULONG* argp) {
  if (cmd != static_cast<long>(FIONBIO) || !argp) {
    errno = EINVAL;
    return SOCKET_ERROR;
  }
  // Reads the flags first so that only O_NONBLOCK changes and the other status flags survive.
  const int flags = fcntl(s, F_GETFL);
  if (flags < 0)
    return SOCKET_ERROR;
  const int wanted = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(s, F_SETFL, wanted) == 0 ? 0 : SOCKET_ERROR;
}

int WINAPI PlatformErrnoToWsaError(int error) {
  if (error == 0)
    return 0;
  for (const ErrorPair& pair : kErrors) {
    if (pair.system == error)
      return pair.wsa;
  }
  // Numbers outside the table are offset by WSABASEERR (10000): 2 becomes 10002, and
  // WSASetLastError turns 10002 back into 2.
  return WSABASEERR + error;
}

int WINAPI WSAGetLastError(void) {
  return PlatformErrnoToWsaError(errno);
}

void WINAPI WSASetLastError(int iError) {
  // The first match wins where two system numbers share a Windows one, so WSAEWOULDBLOCK stores
  // EWOULDBLOCK, not EINPROGRESS, and WSAECONNRESET stores ECONNRESET, not EPIPE.
  for (const ErrorPair& pair : kErrors) {
    if (pair.wsa == iError) {
      errno = pair.system;
      return;
    }
  }
  errno = iError > WSABASEERR ? iError - WSABASEERR : iError;
}

}  // extern "C"
