#include "support/standin_trust.h"

#include "HttpClient/CURLWraper/trusted_ca.h"
#include "gtest/gtest.h"
#include "service_standin/service_standin.h"
#include "support/file_bytes.h"

namespace test_support {

namespace {

// Written before the variable names it.
std::string WriteCertificate(const service_standin::ServiceStandin& standin,
                             const std::string& path) {
  EXPECT_FALSE(standin.CertificatePem().empty()) << "StartTls has not run";
  EXPECT_TRUE(WriteFileBytes(path, standin.CertificatePem())) << path;
  return path;
}

}  // namespace

// The initializers run in the order of the members' declaration: path_ comes first, so the file is
// written before ca_file_ names it.
ScopedStandinTrust::ScopedStandinTrust(
    const service_standin::ServiceStandin& standin,
    const std::string& folder)
    : path_(WriteCertificate(standin, folder + "/standin-ca.pem")),
      ca_file_(Qirvo_Net::kCaFileVariable, path_),
      ca_only_(Qirvo_Net::kCaOnlyVariable, "1") {}

}  // namespace test_support
