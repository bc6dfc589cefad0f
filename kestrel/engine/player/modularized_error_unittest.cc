/*
 * Checks the code arithmetic by itself, then the path from a raised error to its listeners. The
 * fixture connects recording handlers to the process-wide event source; the tests report errors
 * and compare the recorded calls. Module ids follow the order in which modules first raise an
 * error, so the expected codes depend on each test's own sequence of errors.
 */
#include "kestrel/engine/player/modularized_error.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/engine/player/error_modules.h"

namespace modularized_error {
namespace {

// One handler call; |listener| tells which of the connected handlers took it.
struct Signalled {
  int listener;
  int cookie;
  unsigned kind;
  unsigned hresult;
  int extra;
};

class ErrorRegistryTest : public testing::Test {
 protected:
  void Listen(int listener) {
    connections_.push_back(ErrorEventSource::GetInstance()->ConnectErrorHandler(
        [this, listener](int cookie, unsigned kind, unsigned hr, int extra) {
          signalled_.push_back({listener, cookie, kind, hr, extra});
        }));
  }

  // Gives an empty string for an unregistered module, since GetModuleName then leaves |name|
  // untouched.
  std::string ModuleNameOf(int code) {
    std::string name;
    ErrorModuleRegistry::GetInstance()->GetModuleName(ModuleIdFromCode(code),
                                                      &name);
    return name;
  }

  // Declared ahead of connections_, so the handlers, which capture |this|, are disconnected before
  // it is destroyed.
  ScopedLibraryActivation library_;
  std::vector<boost::signals2::scoped_connection> connections_;
  std::vector<Signalled> signalled_;
};

TEST(ErrorCodeTest, MakeAndRead) {
  EXPECT_EQ(0x00100000, MakeErrorCode(1, 0));
  EXPECT_EQ(0x00200001, MakeErrorCode(2, 1));
  // The largest id and index together fill all 30 bits.
  EXPECT_EQ(0x3FFFFFFF, MakeErrorCode(1023, 0xFFFFF));
  EXPECT_EQ(1023, ModuleIdFromCode(0x3FFFFFFF));
  EXPECT_EQ(0xFFFFF, IndexFromCode(0x3FFFFFFF));
  EXPECT_EQ(2, ModuleIdFromCode(0x00200001));
  EXPECT_EQ(1, IndexFromCode(0x00200001));
}

TEST_F(ErrorRegistryTest, ModulesGetIdsInOrderOfFirstErrorAndReachTheSignal) {
  Listen(1);
  Listen(2);

  // No cookie is passed here; the signal is expected to carry -1 in its place.
  auto device = std::make_shared<graph_builder_error::MyError>(
      graph_builder_error::kNoAudioDevice, static_cast<int>(E_FAIL), 0);
  // First module to raise an error, index 0: 1 << 20 is 0x00100000.
  EXPECT_EQ(0x00100000, device->code());
  EXPECT_EQ("Graph Builder", ModuleNameOf(device->code()));
  ErrorEventSource::GetInstance()->Report(device);

  auto media = std::make_shared<async_playback_control_error::MyError>(
      7, async_playback_control_error::kUnrecognizedMedia,
      static_cast<int>(0x80040240), 3);
  // Second module, index 1: (2 << 20) | 1.
  EXPECT_EQ(0x00200001, media->code());
  EXPECT_EQ("Async Playback Control", ModuleNameOf(media->code()));
  ErrorEventSource::GetInstance()->Report(media);

  auto general = std::make_shared<async_playback_control_error::MyError>(
      8, async_playback_control_error::kGeneralError, 5, 1);
  ErrorEventSource::GetInstance()->Report(general);

  // Three reports reach two listeners each. Slots run in the order they were connected, so the
  // rows alternate between 1 and 2; E_FAIL shows up as 0x80004005 once cast to unsigned.
  ASSERT_EQ(6u, signalled_.size());
  const Signalled expected[] = {
      {1, -1, kDeviceError, 0x80004005u, 0},
      {2, -1, kDeviceError, 0x80004005u, 0},
      {1, 7, kUnrecognizedMedia, 0x80040240u, 3},
      {2, 7, kUnrecognizedMedia, 0x80040240u, 3},
      {1, 8, kGeneralError, 5u, 1},
      {2, 8, kGeneralError, 5u, 1},
  };
  for (size_t i = 0; i < signalled_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].listener, signalled_[i].listener);
    EXPECT_EQ(expected[i].cookie, signalled_[i].cookie);
    EXPECT_EQ(expected[i].kind, signalled_[i].kind);
    EXPECT_EQ(expected[i].hresult, signalled_[i].hresult);
    EXPECT_EQ(expected[i].extra, signalled_[i].extra);
  }
}

TEST_F(ErrorRegistryTest, UnknownCodesAndCodesWithoutKindAreSwallowed) {
  Listen(1);
  // The registry is fresh: the first raising module gets id 1 again.
  auto video = std::make_shared<graph_builder_error::MyError>(
      graph_builder_error::kVideoDeviceError, 0, 0);
  EXPECT_EQ(0x00100001, video->code());
  ErrorEventSource::GetInstance()->Report(video);
  // No module has id 9, so the lookup ends at the module search.
  ErrorEventSource::GetInstance()->Report(
      std::make_shared<detail::ErrorBase>(1, MakeErrorCode(9, 0), 0, 0));
  // Module 1 was registered by the video error above, so this lookup gets as far as the index and
  // fails there.
  ErrorEventSource::GetInstance()->Report(
      std::make_shared<detail::ErrorBase>(1, MakeErrorCode(1, 77), 0, 0));
  EXPECT_TRUE(signalled_.empty());
}

TEST_F(ErrorRegistryTest, ListenerMayRaiseAnError) {
  int calls = 0;
  connections_.push_back(ErrorEventSource::GetInstance()->ConnectErrorHandler(
      [&calls](int cookie, unsigned, unsigned, int) {
        // Only the first call raises another error, or the handler would recurse without end. The
        // nested Report needs the registry's lock again, so it would hang if that lock were held
        // while the signal fires.
        if (++calls == 1) {
          ErrorEventSource::GetInstance()->Report(
              std::make_shared<async_playback_control_error::MyError>(
                  cookie + 1, async_playback_control_error::kGeneralError, 0,
                  0));
        }
      }));
  ErrorEventSource::GetInstance()->Report(
      std::make_shared<async_playback_control_error::MyError>(
          1, async_playback_control_error::kGeneralError, 0, 0));
  // One call for the outer error and one for the nested error.
  EXPECT_EQ(2, calls);
}

}  // namespace
}  // namespace modularized_error
