// Fetching a file over HTTP from a local nginx three ways: the network
// stream engine's HTTP stream read in a loop, the player core's real-time
// stream cache read to the end as a splitter reads it, and curl(1) writing
// it to /dev/null. The cache moves at most 8 KiB per 20 ms pass by design,
// so its ratio shows that pacing; the engine's ratio shows the socket path.
//
//   net_stream_bench [megabytes]   (default 4)

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>

#include "base/at_exit.h"
#include "kestrel/media/net/http_stream.h"
#include "kestrel/media/net/net_peers_test_util.h"
#include "kestrel/media/real_time_stream_cache.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Returns the bytes received, 0 if the stream does not start. The loop ends on zero or a negative
// count alike, so an error shows only as a total below the expected size, which main() checks.
size_t EngineFetch(const std::string& address) {
  parsed_url* url = parse_url(address.c_str());
  stream_options* options = new_stream_options();
  options->protocol = PROTOCOL_HTTP;
  net_stream* stream = new_net_stream(url, options);
  size_t total = 0;
  if (stream->start(stream) > 0) {
    static char buffer[65536];
    int n = 0;
    while ((n = stream->read(stream, buffer, sizeof(buffer))) > 0)
      total += static_cast<size_t>(n);
  }
  // The stream was made from the options and the URL, so it is closed before either is freed.
  stream->close(stream);
  free_stream_options(options);
  free_url(url);
  return total;
}

// Stops by count, so the caller must pass the exact file size; a failed read ends it early with a
// smaller total.
size_t CacheFetch(const std::string& address, size_t size) {
  HRESULT hr = S_OK;
  // Widens byte by byte, which is right only for ASCII such as the loopback URL built in main().
  const std::wstring wide(address.begin(), address.end());
  RealTimeStreamCache* cache = new RealTimeStreamCache(wide, nullptr, &hr);
  cache->AddRef();
  size_t total = 0;
  char buffer[65536];
  while (total < size) {
    int32_t got = 0;
    // The last request shrinks to what is left, and the 64 KiB cap keeps the value well inside
    // int32_t.
    const int32_t want =
        static_cast<int32_t>(std::min(sizeof(buffer), size - total));
    if (FAILED(cache->Read(buffer, want, &got)))
      break;
    total += static_cast<size_t>(got);
  }
  cache->Release();
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  base::AtExitManager at_exit;
  const size_t megabytes = argc > 1 ? strtoul(argv[1], nullptr, 10) : 4;
  const size_t size = megabytes << 20;
  if (!net_test::HaveProgram("/usr/sbin/nginx") ||
      !net_test::HaveProgram("/usr/bin/curl")) {
    fprintf(stderr, "net_stream_bench: nginx and curl are needed\n");
    return 1;
  }
  // mkdtemp() overwrites the X's in place, so this must be a writable array.
  char folder_template[] = "/tmp/net_stream_bench_XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const std::string root = folder + "/www";
  mkdir(root.c_str(), 0755);
  std::string bytes(size, '\0');
  // The fixed seed gives the same file contents on every run.
  std::mt19937 random(5);
  for (char& c : bytes)
    c = static_cast<char>(random() & 0xFF);
  net_test::WriteFileBytes(root + "/file.bin", bytes);
  net_test::ChildServer server;
  if (!net_test::StartWebServer(&server, root, folder)) {
    fprintf(stderr, "net_stream_bench: nginx did not start\n");
    return 1;
  }
  const std::string url =
      "http://127.0.0.1:" + std::to_string(server.port()) + "/file.bin";
  // Quiet engine messages ("connected!") stay out of the figures' way.
  fflush(stderr);
  // Keeps the real stderr open so it can be put back after the fetches; curl inherits the silenced
  // one.
  const int saved = dup(2);
  freopen("/dev/null", "w", stderr);

  const int kRounds = 5;
  double engine = 0;
  double curl = 0;
  bool complete = true;
  for (int round = 0; round < kRounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    // &= does not short-circuit, so the fetch always runs, and one short result keeps the flag
    // false.
    complete &= EngineFetch(url) == size;
    engine += Seconds(start);
    start = std::chrono::steady_clock::now();
    // curl's time includes starting a shell and a process for each fetch.
    const std::string command = "curl -s -o /dev/null " + url;
    complete &= system(command.c_str()) == 0;
    curl += Seconds(start);
  }
  // Fetched once because of the pacing: 4 MiB in 8 KiB passes is 512 passes, about 10 s at 20 ms
  // each.
  auto start = std::chrono::steady_clock::now();
  complete &= CacheFetch(url, size) == size;
  const double cache = Seconds(start);

  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  server.Stop();
  const std::string remove = "rm -rf " + folder;
  system(remove.c_str());
  if (!complete) {
    fprintf(stderr, "net_stream_bench: a fetch came back short\n");
    return 1;
  }
  printf("file: %zu MiB over loopback HTTP (nginx)\n", megabytes);
  printf("engine http stream: %.1f ms per fetch, %.0f MB/s\n",
         engine * 1000 / kRounds, size * kRounds / engine / 1e6);
  printf("curl(1):            %.1f ms per fetch, %.0f MB/s\n",
         curl * 1000 / kRounds, size * kRounds / curl / 1e6);
  printf("stream cache:       %.1f ms for one fetch, %.2f MB/s\n", cache * 1000,
         size / cache / 1e6);
  printf("ratio engine/curl time: %.2f\n", engine / curl);
  // The cache time covers one fetch, so curl's total is first divided by the rounds; the engine
  // ratio above compares two totals over equal rounds.
  printf("ratio cache/curl time:  %.2f\n", cache / (curl / kRounds));
  return 0;
}
