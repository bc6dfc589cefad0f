// Decoding through the core's own chain for the decode benchmarks: source
// filter, a splitter, a decoder and a renderer that only counts, in a filter
// graph without a clock, so it runs as fast as it can.

#ifndef BENCH_SUPPORT_GRAPH_DECODE_H_
#define BENCH_SUPPORT_GRAPH_DECODE_H_

#include <string>

#include "platform/com.h"

namespace bench {

// The process's CPU time: the machine is shared, so wall time says little.
double CpuSeconds();

// CPU seconds (every thread of the process) to play |path| through the
// source, |splitter| and |decoder| (created by the caller, released here);
// |*bytes| gets the PCM size.
double DecodeThroughGraph(const std::string& path,
                          IUnknown* splitter,
                          IUnknown* decoder,
                          const wchar_t* decoder_name,
                          long long* bytes);

}  // namespace bench

#endif  // BENCH_SUPPORT_GRAPH_DECODE_H_
