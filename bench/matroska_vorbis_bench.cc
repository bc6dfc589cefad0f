// Matroska/Vorbis decode throughput through the core's own chain (source
// filter, Matroska splitter, Vorbis decoder, a renderer that only counts) in
// a filter graph without a clock, so it runs as fast as it can, against
// libvorbisfile alone decoding the Ogg file the Matroska file was muxed from
// (the same Vorbis packets) to 16-bit PCM. CPU time of the process, median
// of interleaved runs. Build without sanitizers for meaningful figures.
//
//   matroska_vorbis_bench [--runs N]
//   (input: 10 minutes made with sox, oggenc and mkvmerge)

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graph_decode.h"
#include "kestrel/media/matroska_splitter.h"
#include "kestrel/media/vorbis_decode_filter.h"

namespace {

using bench::CpuSeconds;

// CPU seconds (every thread of the process) to play |path| through the
// chain; |*bytes| gets the PCM size.
double DecodeThroughGraph(const std::string& path, long long* bytes) {
  HRESULT hr = S_OK;
  return bench::DecodeThroughGraph(path, CreateMatroskaSplitter(nullptr, &hr),
                                   CreateVorbisDecodeFilter(nullptr, &hr),
                                   L"VorbisDecoder", bytes);
}

// libvorbisfile reading the Ogg file to interleaved 16-bit little-endian
// PCM, as the decoder filter hands it on.
double DecodeAlone(const std::string& ogg, long long* bytes) {
  const double start = CpuSeconds();
  OggVorbis_File file;
  *bytes = 0;
  if (ov_fopen(ogg.c_str(), &file) != 0)
    return 0;
  std::vector<char> buffer(65536);
  int section = 0;
  for (;;) {
    const long n = ov_read(&file, buffer.data(),
                           static_cast<int>(buffer.size()), 0, 2, 1, &section);
    if (n <= 0)
      break;
    *bytes += n;
  }
  ov_clear(&file);
  return CpuSeconds() - start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, atoi(argv[++i]));
  }
  const std::string made =
      "/tmp/matroska_vorbis_bench_" + std::to_string(getpid());
  const std::string cmd =
      "sox -n -r 44100 -c 2 -b 16 " + made +
      ".wav synth 600 sine 440 sine 660-1320 && oggenc -Q -q 4 -o " + made +
      ".ogg " + made + ".wav && mkvmerge -q -o " + made + ".mkv " + made +
      ".ogg >/dev/null 2>&1";
  if (system(cmd.c_str()) != 0) {
    fprintf(stderr, "sox, oggenc and mkvmerge are needed to make the input\n");
    return 1;
  }
  long long alone_bytes = 0;
  long long graph_bytes = 0;
  DecodeAlone(made + ".ogg", &alone_bytes);  // Warms the caches.
  std::vector<double> alone;
  std::vector<double> graph;
  std::vector<double> ratios;
  // Interleaved, so a load that comes and goes touches both sides alike.
  for (int i = 0; i < runs; ++i) {
    alone.push_back(DecodeAlone(made + ".ogg", &alone_bytes));
    graph.push_back(DecodeThroughGraph(made + ".mkv", &graph_bytes));
    ratios.push_back(graph.back() / alone.back());
  }
  const double audio_seconds = alone_bytes / (44100.0 * 4);
  const double a = Median(alone);
  const double g = Median(graph);
  printf("median of %d interleaved runs, CPU time of the process\n", runs);
  printf("libvorbisfile     %8.3f s  %10.1f x real time  %lld bytes\n", a,
         audio_seconds / a, alone_bytes);
  printf("core's graph      %8.3f s  %10.1f x real time  %lld bytes\n", g,
         audio_seconds / g, graph_bytes);
  printf("graph / alone     %8.2f (median of the per-run CPU ratios)\n",
         Median(ratios));
  for (const char* suffix : {".wav", ".ogg", ".mkv"})
    unlink((made + suffix).c_str());
  // The splitter may leave out a final partial block; a few ms at most.
  return std::llabs(graph_bytes - alone_bytes) <= 44100 * 4 / 10 ? 0 : 2;
}
