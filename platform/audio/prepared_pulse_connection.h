// A connection to a sound server made before the first output that plays
// to it opens: the client library loaded, its thread running and a context
// connecting in the background. A start's first open then does not wait
// for the library to load and the server to answer. The process holds one
// such connection at a time; the next output opened for its server takes
// it.

#ifndef PLATFORM_AUDIO_PREPARED_PULSE_CONNECTION_H_
#define PLATFORM_AUDIO_PREPARED_PULSE_CONNECTION_H_

#include <string>

#include "platform/types.h"

typedef struct pa_threaded_mainloop pa_threaded_mainloop;
typedef struct pa_context pa_context;

namespace platform {
namespace audio {

class PLATFORM_EXPORT_FOR_TESTING PreparedPulseConnection {
 public:
  // Starts connecting to |server| ("" for the client library's default)
  // unless a connection is held already. The library is loaded on the
  // caller's thread; the connection goes on on the library's thread. Does
  // nothing when the library or its thread cannot start.
  static void Prepare(const std::string& server);

  // Hands over the held connection when it is for |server|: a running loop
  // and its context, connected or still connecting (or failed: the taker
  // looks at its state under the loop's lock). False when none is held for
  // |server|.
  static bool Take(const std::string& server,
                   pa_threaded_mainloop** loop,
                   pa_context** context);

  static bool IsHeldForTesting(const std::string& server);
  // Ends the held connection, if any.
  static void DropForTesting();
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_PREPARED_PULSE_CONNECTION_H_
