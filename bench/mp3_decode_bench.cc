// MP3 decode throughput through the core's own chain (source filter, MPEG
// audio splitter, MP3 decoder, a renderer that only counts) in a filter
// graph without a clock, so it runs as fast as it can, against libmpg123
// alone in feed mode on the same file. CPU time of the process, median of
// interleaved runs. Build without sanitizers for meaningful figures.
//
//   mp3_decode_bench [--runs N] [--only graph|alone] [file.mp3]
//   (default input: 10 minutes made with sox + lame)

#include <mpg123.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graph_decode.h"
#include "kestrel/media/mp3_decoder_filter.h"
#include "kestrel/media/mpeg123_splitter.h"

namespace {

using bench::CpuSeconds;

// CPU seconds (every thread of the process) to play |path| through the
// chain; |*bytes| gets the PCM size.
double DecodeThroughGraph(const std::string& path, long long* bytes) {
  HRESULT hr = S_OK;
  return bench::DecodeThroughGraph(path, CreateMPEG123Splitter(nullptr, &hr),
                                   CreateMP3DecoderFilter(nullptr, &hr),
                                   L"MP3Decoder", bytes);
}

// libmpg123 at its fastest: feed mode over the file in memory, frames
// decoded in place (mpg123_decode_frame hands out its own buffer).
double DecodeAlone(const std::vector<unsigned char>& file, long long* bytes) {
  const double start = CpuSeconds();
  mpg123_init();
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_open_feed(handle);
  *bytes = 0;
  constexpr size_t kFeed = 16384;
  size_t fed = 0;
  for (;;) {
    off_t frame = 0;
    unsigned char* audio = nullptr;
    size_t done = 0;
    int result = mpg123_decode_frame(handle, &frame, &audio, &done);
    *bytes += done;
    if (result == MPG123_NEED_MORE) {
      if (fed == file.size())
        break;
      const size_t n = std::min(kFeed, file.size() - fed);
      mpg123_feed(handle, file.data() + fed, n);
      fed += n;
    } else if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
      break;
    }
  }
  mpg123_close(handle);
  mpg123_delete(handle);
  return CpuSeconds() - start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::string made;
  int runs = 5;
  // "graph" or "alone" runs only that side once (for callgrind).
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, atoi(argv[++i]));
    else if (arg == "--only" && i + 1 < argc)
      only = argv[++i];
    else
      path = arg;
  }
  if (path.empty()) {
    made = "/tmp/mp3_decode_bench_" + std::to_string(getpid());
    const std::string cmd = "sox -n -r 44100 -c 2 " + made +
                            ".wav synth 600 sine 440 sine 660-1320 && lame "
                            "--quiet -V 2 " +
                            made + ".wav " + made + ".mp3 >/dev/null 2>&1";
    if (system(cmd.c_str()) != 0) {
      fprintf(stderr, "sox and lame are needed to make the input\n");
      return 1;
    }
    path = made + ".mp3";
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  long long alone_bytes = 0;
  long long graph_bytes = 0;
  int result = 0;
  if (only == "alone") {
    printf("libmpg123 alone   %8.3f s CPU\n", DecodeAlone(file, &alone_bytes));
  } else if (only == "graph") {
    printf("core's graph      %8.3f s CPU\n",
           DecodeThroughGraph(path, &graph_bytes));
  } else {
    DecodeAlone(file, &alone_bytes);  // Warms the caches.
    std::vector<double> alone;
    std::vector<double> graph;
    std::vector<double> ratios;
    // Interleaved, so a load that comes and goes touches both sides alike.
    for (int i = 0; i < runs; ++i) {
      alone.push_back(DecodeAlone(file, &alone_bytes));
      graph.push_back(DecodeThroughGraph(path, &graph_bytes));
      ratios.push_back(graph.back() / alone.back());
    }
    const double audio_seconds = alone_bytes / (44100.0 * 4);
    const double a = Median(alone);
    const double g = Median(graph);
    printf("median of %d interleaved runs, CPU time of the process\n", runs);
    printf("libmpg123 feed    %8.3f s  %10.1f x real time  %lld bytes\n", a,
           audio_seconds / a, alone_bytes);
    printf("core's graph      %8.3f s  %10.1f x real time  %lld bytes\n", g,
           audio_seconds / g, graph_bytes);
    printf("graph / feed      %8.2f (median of the per-run CPU ratios)\n",
           Median(ratios));
    result = graph_bytes == alone_bytes ? 0 : 2;
  }
  if (!made.empty()) {
    unlink((made + ".wav").c_str());
    unlink((made + ".mp3").c_str());
  }
  return result;
}
