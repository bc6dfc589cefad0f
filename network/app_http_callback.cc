/*
 * Relays transfer events by id and returns the client's results to the HTTP library unchanged, so
 * the client decides whether a transfer goes on. Only OnReadData passes userData along. The client
 * is a raw pointer that must outlive the last event.
 */
#include "network/app_http_callback.h"

#include "network/network_client.h"

int AppHttpCallback::OnHeader(int64_t id,
                              const char* data,
                              int size,
                              intptr_t userData) {
  return client_->OnHttpHeader(id, data, size);
}

int AppHttpCallback::OnData(int64_t id,
                            const char* data,
                            int size,
                            intptr_t userData) {
  return client_->OnHttpData(id, data, size);
}

int AppHttpCallback::OnReadData(int64_t id,
                                char* buffer,
                                int size,
                                intptr_t userData) {
  return client_->OnHttpReadData(id, buffer, size, userData);
}

void AppHttpCallback::OnComplete(
    int64_t id,
    std::shared_ptr<Qirvo_Net::HttpResponse> response) {
  client_->OnHttpComplete(id, response);
}
