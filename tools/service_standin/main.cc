// Serves a catalogue folder as the web services, so the program can run
// against it:
//
//   service_standin FOLDER [--address 127.0.0.1] [--port 8080]
//
// FOLDER holds catalogue.json (the service list and the songs) and files/
// (the songs' bytes). It prints the QIRVO_CONNECT_TO value that points the
// program's hosts here and serves until interrupted. The next request of a
// path can be made to misbehave with
//   POST /__standin/fault?path=/common/getMusic&kind=cut&cut_at=10
// (kinds: delay, 500, garbage, cut, close, longer, chunked, never).

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "service_standin/service_standin.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
  g_stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  std::string address = "127.0.0.1";
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--address") && i + 1 < argc) {
      address = argv[++i];
    } else if (!strcmp(argv[i], "--port") && i + 1 < argc) {
      port = atoi(argv[++i]);
    } else if (argv[i][0] != '-' && folder.empty()) {
      folder = argv[i];
    } else {
      fprintf(stderr, "usage: %s FOLDER [--address A] [--port N]\n", argv[0]);
      return 2;
    }
  }
  if (folder.empty()) {
    fprintf(stderr, "usage: %s FOLDER [--address A] [--port N]\n", argv[0]);
    return 2;
  }
  service_standin::ServiceStandin standin;
  if (!standin.LoadCatalogue(folder)) {
    fprintf(stderr, "service_standin: cannot read %s/catalogue.json\n",
            folder.c_str());
    return 1;
  }
  if (!standin.Start(address, port)) {
    fprintf(stderr, "service_standin: cannot listen on %s:%d\n",
            address.c_str(), port);
    return 1;
  }
  printf("listening on %s:%d\n", address.c_str(), standin.port());
  printf("QIRVO_CONNECT_TO=%s\n", standin.ConnectTo().c_str());
  fflush(stdout);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  while (!g_stop)
    pause();
  standin.Stop();
  return 0;
}
