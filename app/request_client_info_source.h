// Hands the web requests the application's client system record (device,
// system, screen). Installed once at start-up, before the first request.

#ifndef APP_REQUEST_CLIENT_INFO_SOURCE_H_
#define APP_REQUEST_CLIENT_INFO_SOURCE_H_

void InstallRequestClientInfoSource();

#endif  // APP_REQUEST_CLIENT_INFO_SOURCE_H_
