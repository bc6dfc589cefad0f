// One open, as the player object hands it to the asynchronous playback
// control: the source to read (a host stream, a byte stream, a path or a
// ready source filter), the track's start and end, and the host's cookie.

#ifndef KESTREL_ENGINE_PLAYER_OPEN_REQUEST_H_
#define KESTREL_ENGINE_PLAYER_OPEN_REQUEST_H_

#include <stdint.h>

#include <string>

#include "base/ref_counted.h"
#include "kestrel/core_player_interfaces.h"
#include "kestrel/foundation/com_ptr.h"
#include "kestrel/source_stream.h"

class OpenRequest : public base::RefCounted<OpenRequest> {
 public:
  OpenRequest() = default;

  std::wstring path;
  ComPtr<ILegacyP2PStream> host_stream;
  ComPtr<ISourceStream> byte_stream;
  ComPtr<IUnknown> ready_source;
  int64_t start_time = 0;  // 100-ns; 0 = from the beginning
  int64_t end_time = 0;    // 100-ns; 0 = to the end
  int cookie = 0;

 private:
  friend class base::RefCounted<OpenRequest>;
  ~OpenRequest() = default;
};

#endif  // KESTREL_ENGINE_PLAYER_OPEN_REQUEST_H_
