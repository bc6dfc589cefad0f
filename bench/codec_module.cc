// Decode throughput of the codec module: FLAC and AAC (in M4A) through the
// core's source filter, the module's splitter and decoder (loaded from
// decoder.so by file name, as the core loads them) and a renderer that only
// counts, in a graph without a clock, against ffmpeg decoding the same file
// to nothing ("-f null"). CPU time (every thread) of each, median of
// interleaved runs. Build without sanitizers for meaningful figures.
//
//   codec_module [--runs N] [--minutes M]
//   (input: M minutes, default 10, made with sox, flac and ffmpeg)

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graph_decode.h"
#include "kestrel/codec_module.h"
#include "platform/dshow/dshow.h"
#include "platform/modules.h"

namespace {

LPFNGETCLASSOBJECT g_get_class_object = nullptr;

IUnknown* Create(REFCLSID clsid) {
  IClassFactory* factory = nullptr;
  IUnknown* object = nullptr;
  if (SUCCEEDED(g_get_class_object(clsid, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)))) {
    factory->CreateInstance(nullptr, IID_IUnknown,
                            reinterpret_cast<void**>(&object));
    factory->Release();
  }
  return object;
}

double ChildrenCpuSeconds() {
  rusage usage = {};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
         usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// CPU seconds of ffmpeg decoding |path| to nothing.
double DecodeWithFfmpeg(const std::string& path) {
  const double before = ChildrenCpuSeconds();
  const std::string command =
      "ffmpeg -v error -nostdin -i '" + path + "' -f null - >/dev/null 2>&1";
  if (system(command.c_str()) != 0)
    return 0;
  return ChildrenCpuSeconds() - before;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Format {
  const char* name;
  const char* extension;
  GUID splitter;
  GUID decoder;
};

// Runs |runs| interleaved rounds on one file; false when the graph made a
// different amount of PCM than the file holds.
bool Measure(const Format& format,
             const std::string& path,
             int runs,
             double audio_seconds) {
  std::vector<double> graph, alone, ratios;
  long long bytes = 0;
  DecodeWithFfmpeg(path);  // Warms the caches.
  for (int i = 0; i < runs; ++i) {
    alone.push_back(DecodeWithFfmpeg(path));
    graph.push_back(bench::DecodeThroughGraph(path, Create(format.splitter),
                                              Create(format.decoder),
                                              L"Decoder", &bytes));
    ratios.push_back(graph.back() / alone.back());
  }
  const double g = Median(graph);
  const double a = Median(alone);
  printf("%s\n", format.name);
  printf("  ffmpeg -f null  %8.3f s  %8.1f x real time\n", a,
         audio_seconds / a);
  printf("  core's graph    %8.3f s  %8.1f x real time  %lld bytes\n", g,
         audio_seconds / g, bytes);
  printf("  graph / ffmpeg  %8.2f (median of the per-run CPU ratios)\n",
         Median(ratios));
  // The AAC encoder's padding may add a frame or two.
  const long long expected = static_cast<long long>(audio_seconds * 44100) * 4;
  return llabs(bytes - expected) <= 44100 * 4 / 10;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int minutes = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, atoi(argv[++i]));
    else if (arg == "--minutes" && i + 1 < argc)
      minutes = std::max(1, atoi(argv[++i]));
  }
  HMODULE module = LoadLibraryW(L"decoder.dll");
  if (module) {
    g_get_class_object = reinterpret_cast<LPFNGETCLASSOBJECT>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  }
  if (!g_get_class_object) {
    fprintf(stderr, "decoder.so is not beside this program\n");
    return 1;
  }
  const std::string made =
      "/tmp/codec_module_bench_" + std::to_string(getpid());
  const std::string seconds = std::to_string(minutes * 60);
  const std::string command =
      "sox -n -r 44100 -c 2 -b 16 " + made + ".wav synth " + seconds +
      " sine 440 sine 660-1320 vol 0.5 && flac --silent -f -o " + made +
      ".flac " + made + ".wav && ffmpeg -v error -y -i " + made +
      ".wav -c:a aac -b:a 192k " + made + ".m4a";
  if (system(command.c_str()) != 0) {
    fprintf(stderr, "sox, flac and ffmpeg are needed to make the input\n");
    return 1;
  }
  const Format formats[] = {
      {"FLAC", ".flac", CLSID_DecoderSplitter2, CLSID_DecoderAudio2},
      {"AAC in M4A", ".m4a", CLSID_DecoderSplitter3, CLSID_DecoderAudio3},
  };
  printf("median of %d interleaved runs over %d minutes of audio, CPU time\n",
         runs, minutes);
  bool ok = true;
  for (const Format& format : formats)
    ok = Measure(format, made + format.extension, runs, minutes * 60.0) && ok;
  for (const char* suffix : {".wav", ".flac", ".m4a"})
    unlink((made + suffix).c_str());
  return ok ? 0 : 2;
}
