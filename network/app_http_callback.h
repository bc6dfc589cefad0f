// The one receiver of the HTTP client's events in the process: hands each
// to the network client, on the worker thread of the transfer.

#ifndef NETWORK_APP_HTTP_CALLBACK_H_
#define NETWORK_APP_HTTP_CALLBACK_H_

#include "HttpClient/CURLWraper/http_request.h"

class NetworkClient;

class AppHttpCallback final : public Qirvo_Net::HttpCallback {
 public:
  explicit AppHttpCallback(NetworkClient* client) : client_(client) {}
  ~AppHttpCallback() {}
  AppHttpCallback(const AppHttpCallback&) = delete;
  AppHttpCallback& operator=(const AppHttpCallback&) = delete;

  int OnHeader(int64_t id,
               const char* data,
               int size,
               intptr_t userData) override;
  int OnData(int64_t id,
             const char* data,
             int size,
             intptr_t userData) override;
  int OnReadData(int64_t id,
                 char* buffer,
                 int size,
                 intptr_t userData) override;
  void OnComplete(int64_t id,
                  std::shared_ptr<Qirvo_Net::HttpResponse> response) override;

 private:
  NetworkClient* client_;
};

#endif  // NETWORK_APP_HTTP_CALLBACK_H_
