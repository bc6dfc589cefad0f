// Serves a catalogue folder as every web service of the program, so the
// program can run against it:
//
//   service_standin FOLDER [--address 127.0.0.1] [--port 8080]
//
// FOLDER holds catalogue.json and files/ (service_standin/all_services.h
// says what they may hold: songs, accounts, outside logins, lyrics,
// pictures, radio channels, ...). The services of the outside logins and
// shares answer over TLS with a certificate made at start; the web pages
// reach every host through a proxy of its own. It prints the
// QIRVO_CONNECT_TO value that points the program's hosts here and the
// QIRVO_CA_FILE that makes it trust that certificate, and serves until
// interrupted. The next request of a path can be made to misbehave with
//   POST /__standin/fault?path=/common/getMusic&kind=cut&cut_at=10
// (kinds: delay, 500, garbage, cut, close, longer, chunked, never).

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "service_standin/all_services.h"
#include "service_standin/service_standin.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
  g_stop = 1;
}

int Usage(const char* program) {
  fprintf(stderr, "usage: %s FOLDER [--address A] [--port N]\n", program);
  return 2;
}

// The certificate, in a file of its own for the clients' QIRVO_CA_FILE;
// empty when it cannot be written.
std::string WriteCertificate(const std::string& pem) {
  const char* folder = getenv("TMPDIR");
  std::string path =
      std::string(folder && *folder ? folder : "/tmp") + "/standin-ca.XXXXXX";
  const int fd = mkstemp(&path[0]);
  if (fd < 0)
    return std::string();
  const bool written =
      write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
  close(fd);
  if (!written) {
    unlink(path.c_str());
    return std::string();
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  std::string address = "127.0.0.1";
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--address") && i + 1 < argc)
      address = argv[++i];
    else if (!strcmp(argv[i], "--port") && i + 1 < argc)
      port = atoi(argv[++i]);
    else if (argv[i][0] != '-' && folder.empty())
      folder = argv[i];
    else
      return Usage(argv[0]);
  }
  if (folder.empty())
    return Usage(argv[0]);
  service_standin::ServiceStandin standin;
  service_standin::AllServices services(&standin);
  if (!services.LoadCatalogue(folder)) {
    fprintf(stderr, "service_standin: cannot read %s/catalogue.json\n",
            folder.c_str());
    return 1;
  }
  if (!standin.Start(address, port)) {
    fprintf(stderr, "service_standin: cannot listen on %s:%d\n",
            address.c_str(), port);
    return 1;
  }
  std::string certificate;
  if (!standin.StartTls() ||
      (certificate = WriteCertificate(standin.CertificatePem())).empty()) {
    fprintf(stderr, "service_standin: cannot serve TLS\n");
    return 1;
  }
  // The program's web pages reach every host through it.
  if (!standin.StartWebProxy()) {
    fprintf(stderr, "service_standin: cannot serve the web proxy\n");
    return 1;
  }
  printf("listening on %s:%d (TLS %d)\n", address.c_str(), standin.port(),
         standin.tls_port());
  printf("QIRVO_CONNECT_TO=%s\n", standin.ConnectTo().c_str());
  printf("QIRVO_CA_FILE=%s\n", certificate.c_str());
  fflush(stdout);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  while (!g_stop)
    pause();
  standin.Stop();
  unlink(certificate.c_str());
  return 0;
}
