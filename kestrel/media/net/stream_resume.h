// Resuming a packetised stream (MMS over HTTP, RTSP) into a partial local
// file: the last time the file holds decides whether the server is asked
// for the rest or for everything again.

#ifndef KESTREL_MEDIA_NET_STREAM_RESUME_H_
#define KESTREL_MEDIA_NET_STREAM_RESUME_H_

#include <stdint.h>

struct net_stream;

// With more than 9 whole seconds in the file (|last_time_ms|), the stream's
// resume record takes |offset| and its resumed flag, and true is returned;
// otherwise the record is cleared and the file is fetched again from its
// start.
bool take_packet_resume(net_stream* stream,
                        uint32_t last_time_ms,
                        int64_t offset);

// The same for an RTSP session, whose PLAY then asks for whole seconds from
// 3 s before the last time kept: the options' time range becomes "S.000-".
// |message| (the time twice, as %d and %x, then the offset twice, as
// PRId64 and PRIx64) is logged on a resume. False only when out of memory.
bool resume_rtsp_play(net_stream* stream,
                      uint32_t last_time_ms,
                      int64_t offset,
                      const char* message);

#endif  // KESTREL_MEDIA_NET_STREAM_RESUME_H_
