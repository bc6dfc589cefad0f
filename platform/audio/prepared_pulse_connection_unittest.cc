// A connection made ahead to a sound server of the test's own: the first
// output for that server plays on it, an output for another server leaves
// it, and one made before the server was there, or to a server that went
// since, is made again by the open or fails it at once.

#include "platform/audio/prepared_pulse_connection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/pulse_output.h"
#include "support/sound_server.h"
#include "support/temp_folder.h"

namespace platform {
namespace audio {
namespace {

constexpr PcmFormat kPreparedStereo16{SampleType::kSigned16, 2, 44100, 0};

class PreparedServerConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PreparedPulseConnection::DropForTesting();
    server_ = StartServer("first");
    if (!server_)
      GTEST_SKIP() << why_;
  }
  void TearDown() override { PreparedPulseConnection::DropForTesting(); }

  std::unique_ptr<test_support::SoundServer> StartServer(const char* name) {
    const std::string path = folder_.Path(name);
    mkdir(path.c_str(), 0700);
    return test_support::SoundServer::Start(path, &why_);
  }

  // A fifth of a second of sound reaches |server| through |output|.
  static void ExpectPlays(AudioOutput* output,
                          test_support::SoundServer* server) {
    std::string why;
    ASSERT_TRUE(server->StartRecording(&why)) << why;
    const std::vector<int16_t> sound(8820 * 2, 3000);
    EXPECT_EQ(8820u, output->Write(sound.data(), 8820));
    EXPECT_TRUE(server->AwaitRecorded(4410));
  }

  test_support::TempFolder folder_;
  std::string why_;
  std::unique_ptr<test_support::SoundServer> server_;
};

TEST_F(PreparedServerConnectionTest, TheFirstOutputForTheServerPlaysOnIt) {
  const std::string address = server_->address();
  PreparedPulseConnection::Prepare(address);
  ASSERT_TRUE(PreparedPulseConnection::IsHeldForTesting(address));

  PulseOutput first(address);
  ASSERT_TRUE(first.Open(kPreparedStereo16, nullptr)) << first.open_error();
  EXPECT_FALSE(PreparedPulseConnection::IsHeldForTesting(address));
  ExpectPlays(&first, server_.get());
  first.Close();

  // Later outputs connect on their own.
  PulseOutput second(address);
  EXPECT_TRUE(second.Open(kPreparedStereo16, nullptr)) << second.open_error();
}

TEST_F(PreparedServerConnectionTest, AnOutputForAnotherServerLeavesIt) {
  std::unique_ptr<test_support::SoundServer> other = StartServer("other");
  ASSERT_TRUE(other) << why_;
  const std::string elsewhere = other->address();
  PreparedPulseConnection::Prepare(elsewhere);
  PulseOutput output(server_->address());
  ASSERT_TRUE(output.Open(kPreparedStereo16, nullptr)) << output.open_error();
  EXPECT_TRUE(PreparedPulseConnection::IsHeldForTesting(elsewhere));
  ExpectPlays(&output, server_.get());
}

TEST_F(PreparedServerConnectionTest, NoneIsHeldForAServerNotThereYet) {
  const std::string address = "unix:" + folder_.Path("later/native");
  PreparedPulseConnection::Prepare(address);
  EXPECT_FALSE(PreparedPulseConnection::IsHeldForTesting(address));
  std::unique_ptr<test_support::SoundServer> later = StartServer("later");
  ASSERT_TRUE(later) << why_;
  ASSERT_EQ(address, later->address());

  PulseOutput output(address);
  ASSERT_TRUE(output.Open(kPreparedStereo16, nullptr)) << output.open_error();
  ExpectPlays(&output, later.get());
}

TEST_F(PreparedServerConnectionTest, OneWhoseServerWentIsMadeAgainByTheOpen) {
  const std::string address = server_->address();
  PreparedPulseConnection::Prepare(address);
  server_->Kill();
  {
    // With no server the open fails at once, and the dead connection is
    // not left for the next.
    PulseOutput output(address);
    EXPECT_FALSE(output.Open(kPreparedStereo16, nullptr));
    EXPECT_FALSE(output.open_error().empty());
    EXPECT_FALSE(PreparedPulseConnection::IsHeldForTesting(address));
  }

  // Made again while a server runs, which then goes: a new server takes
  // its socket (the killed one left its file behind).
  const auto restart = [this] {
    unlink(folder_.Path("first/native").c_str());
    server_ = StartServer("first");
    return server_ != nullptr;
  };
  ASSERT_TRUE(restart()) << why_;
  PreparedPulseConnection::Prepare(address);
  ASSERT_TRUE(PreparedPulseConnection::IsHeldForTesting(address));
  server_->Kill();
  ASSERT_TRUE(restart()) << why_;
  PulseOutput output(address);
  ASSERT_TRUE(output.Open(kPreparedStereo16, nullptr)) << output.open_error();
  ExpectPlays(&output, server_.get());
}

}  // namespace
}  // namespace audio
}  // namespace platform
