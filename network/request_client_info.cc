#include "network/request_client_info.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& SourceLock() {
  static std::mutex* const lock = new std::mutex;
  return *lock;
}

RequestClientInfoSource& Source() {
  static RequestClientInfoSource* const source = new RequestClientInfoSource;
  return *source;
}

}  // namespace

void SetRequestClientInfoSource(RequestClientInfoSource source) {
  std::lock_guard<std::mutex> hold(SourceLock());
  Source() = std::move(source);
}

RequestClientInfo GetRequestClientInfo() {
  RequestClientInfoSource source;
  {
    std::lock_guard<std::mutex> hold(SourceLock());
    source = Source();
  }
  return source ? source() : RequestClientInfo();
}
