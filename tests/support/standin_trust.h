// Makes the network client trust the services' stand-in for a scope: its
// certificate is written to a file in a folder of the test's, named in
// QIRVO_CA_FILE, and QIRVO_CA_ONLY is set. The system's authorities are not
// read: reading them for every connection made the handshake outlast the
// client's connect limit on a loaded machine.

#ifndef TESTS_SUPPORT_STANDIN_TRUST_H_
#define TESTS_SUPPORT_STANDIN_TRUST_H_

#include <string>

#include "support/scoped_environment.h"

namespace service_standin {
class ServiceStandin;
}  // namespace service_standin

namespace test_support {

class ScopedStandinTrust {
 public:
  // |standin| has run StartTls; the file goes in |folder|.
  ScopedStandinTrust(const service_standin::ServiceStandin& standin,
                     const std::string& folder);
  ScopedStandinTrust(const ScopedStandinTrust&) = delete;
  ScopedStandinTrust& operator=(const ScopedStandinTrust&) = delete;

 private:
  const std::string path_;
  ScopedEnvironment ca_file_;
  ScopedEnvironment ca_only_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_STANDIN_TRUST_H_
