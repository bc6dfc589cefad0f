/*
 * Keeps one process-wide function that supplies the client record; a lock guards its replacement
 * and copying, but not the call itself.
 */
#include "network/request_client_info.h"

#include <utility>

#include "base/synchronization/lock.h"

namespace {

// Never deleted, so it stays usable while the process shuts down.
base::Lock& SourceLock() {
  static base::Lock* const lock = new base::Lock;
  return *lock;
}

RequestClientInfoSource& Source() {
  static RequestClientInfoSource* const source = new RequestClientInfoSource;
  return *source;
}

}  // namespace

void SetRequestClientInfoSource(RequestClientInfoSource source) {
  base::AutoLock hold(SourceLock());
  Source() = std::move(source);
}

RequestClientInfo GetRequestClientInfo() {
  RequestClientInfoSource source;
  {
    // The copy is called after the lock is released, so a source may itself install another one
    // without a deadlock.
    base::AutoLock hold(SourceLock());
    source = Source();
  }
  return source ? source() : RequestClientInfo();
}
