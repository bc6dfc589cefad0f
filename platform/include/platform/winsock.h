// Windows Sockets over the system's BSD sockets. The BSD calls (socket,
// connect, send, recv, select, getaddrinfo, getsockname, bind, listen,
// accept) are the system's own under their usual names; the layer adds the
// Windows-only calls and their error numbers.
//
// Notes on this platform:
// - SOCKET is the file descriptor; INVALID_SOCKET and SOCKET_ERROR are -1.
// - WSAGetLastError reports the calling thread's last socket error with the
//   Windows numbering: a non-blocking connect under way is WSAEWOULDBLOCK,
//   as it is there (the system says EINPROGRESS).
// - WSAStartup and WSACleanup do nothing beyond answering success.

#ifndef PLATFORM_WINSOCK_H_
#define PLATFORM_WINSOCK_H_

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>

#include "platform/types.h"

typedef int SOCKET;
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)

#ifndef FIONBIO
#define FIONBIO 0x5421
#endif

#define WSABASEERR 10000
#define WSAEINTR 10004L
#define WSAEBADF 10009L
#define WSAEACCES 10013L
#define WSAEFAULT 10014L
#define WSAEINVAL 10022L
#define WSAEMFILE 10024L
#define WSAEWOULDBLOCK 10035L
#define WSAEINPROGRESS 10036L
#define WSAEALREADY 10037L
#define WSAENOTSOCK 10038L
#define WSAEMSGSIZE 10040L
#define WSAEAFNOSUPPORT 10047L
#define WSAEADDRINUSE 10048L
#define WSAEADDRNOTAVAIL 10049L
#define WSAENETDOWN 10050L
#define WSAENETUNREACH 10051L
#define WSAECONNABORTED 10053L
#define WSAECONNRESET 10054L
#define WSAENOBUFS 10055L
#define WSAEISCONN 10056L
#define WSAENOTCONN 10057L
#define WSAESHUTDOWN 10058L
#define WSAETIMEDOUT 10060L
#define WSAECONNREFUSED 10061L
#define WSAEHOSTUNREACH 10065L

typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
} WSADATA, *LPWSADATA;

#ifdef __cplusplus
extern "C" {
#endif

PLATFORM_EXPORT int WINAPI WSAStartup(WORD wVersionRequested,
                                      LPWSADATA lpWSAData);
PLATFORM_EXPORT int WINAPI WSACleanup(void);
PLATFORM_EXPORT int WINAPI closesocket(SOCKET s);
// FIONBIO with a nonzero value makes the socket non-blocking, 0 blocking;
// other commands fail with WSAEINVAL.
PLATFORM_EXPORT int WINAPI ioctlsocket(SOCKET s, long cmd, ULONG* argp);
PLATFORM_EXPORT int WINAPI WSAGetLastError(void);
PLATFORM_EXPORT void WINAPI WSASetLastError(int iError);
// The Windows number of a system error number (0 stays 0).
PLATFORM_EXPORT int WINAPI PlatformErrnoToWsaError(int error);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_WINSOCK_H_
