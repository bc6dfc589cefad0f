/*
 * Turns the last time held in a partial file into a decision to continue or start over, and for
 * RTSP into the time range the next PLAY carries.
 */
#include "kestrel/media/net/stream_resume.h"

#include <stdio.h>
#include <stdlib.h>

#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_stream.h"
#include "kestrel/media/net/net_text.h"

namespace {

// A file holding this little is fetched again whole.
constexpr uint32_t kMinResumeSeconds = 9;
// An RTSP server is asked for a little before the last packet kept.
constexpr uint32_t kBackOffMs = 3000;

}  // namespace

bool take_packet_resume(net_stream* stream,
                        uint32_t last_time_ms,
                        int64_t offset) {
  if (last_time_ms / 1000 <= kMinResumeSeconds) {
    print_message(MSGL_NORMAL,
                  "file \"%s\" has only %d sec, just start from beginning\n",
                  stream->local_file ? stream->local_file : "",
                  static_cast<int>(last_time_ms / 1000));
    *stream->resume = resume_info();
    return false;
  }
  stream->resume->resumed = 1;
  stream->resume->position = offset;
  return true;
}

bool resume_rtsp_play(net_stream* stream,
                      uint32_t last_time_ms,
                      int64_t offset,
                      const char* message) {
  // Starting over is no failure: the time range stays as it was and the caller goes on to PLAY.
  if (!take_packet_resume(stream, last_time_ms, offset))
    return true;
  char range[32];
  // Only times from 10000 ms get here, so the subtraction cannot wrap: 10000 gives "7.000-", 12500
  // gives "9.000-".
  snprintf(range, sizeof(range), "%d.000-",
           static_cast<int>((last_time_ms - kBackOffMs) / 1000));
  char* copy = net_strdup(range);
  if (!copy)
    return false;
  // Freed only once the copy exists, so running out of memory leaves the old range in place.
  free(stream->options->time_range);
  stream->options->time_range = copy;
  print_message(MSGL_NORMAL, message, static_cast<int>(last_time_ms),
                last_time_ms, offset, offset);
  return true;
}
