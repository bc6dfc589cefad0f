// The media-time IMediaSeeking answers (CMediaTimeSeeking) and IMediaPosition
// over IMediaSeeking (CMediaPositionOverSeeking), shared by the graph
// manager, the position pass-through and the layer's seeking filters.

#include <math.h>

#include "gtest/gtest.h"
#include "platform/dshow/baseclasses.h"

namespace {

// Answers positions from fields the test sets; records SetPositions.
class SeekingStandIn final : public CMediaTimeSeeking,
                             public CMediaPositionOverSeeking {
 public:
  HRESULT capabilities_result = S_OK;
  DWORD capabilities = 0;
  HRESULT positions_result = S_OK;
  LONGLONG duration = 0;
  LONGLONG set_current = -1;
  LONGLONG set_stop = -1;

  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override {
    *pCapabilities = capabilities;
    return capabilities_result;
  }
  STDMETHODIMP GetDuration(LONGLONG* pDuration) override {
    *pDuration = duration;
    return positions_result;
  }
  STDMETHODIMP GetStopPosition(LONGLONG* pStop) override {
    *pStop = duration;
    return positions_result;
  }
  STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override {
    *pCurrent = duration / 2;
    return positions_result;
  }
  STDMETHODIMP SetPositions(LONGLONG* pCurrent,
                            DWORD dwCurrentFlags,
                            LONGLONG* pStop,
                            DWORD dwStopFlags) override {
    if (dwCurrentFlags & AM_SEEKING_PositioningBitsMask)
      set_current = *pCurrent;
    if (dwStopFlags & AM_SEEKING_PositioningBitsMask)
      set_stop = *pStop;
    return S_OK;
  }
  STDMETHODIMP GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP SetRate(double) override { return E_NOTIMPL; }
  STDMETHODIMP GetRate(double* pdRate) override {
    *pdRate = 1.0;
    return S_OK;
  }
  STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override {
    *pllPreroll = 0;
    return positions_result;
  }

 protected:
  IMediaSeeking* PositionSeeking() override { return this; }
};

TEST(MediaTimeSeekingTest, FormatsAndCapabilities) {
  SeekingStandIn seeking;
  const GUID media = TIME_FORMAT_MEDIA_TIME;
  const GUID frames = TIME_FORMAT_FRAME;
  EXPECT_EQ(S_OK, seeking.IsFormatSupported(&media));
  EXPECT_EQ(S_FALSE, seeking.IsFormatSupported(&frames));
  EXPECT_EQ(E_POINTER, seeking.IsFormatSupported(nullptr));
  EXPECT_EQ(S_OK, seeking.IsUsingTimeFormat(&media));
  EXPECT_EQ(S_FALSE, seeking.IsUsingTimeFormat(&frames));
  GUID format = GUID_NULL;
  EXPECT_EQ(S_OK, seeking.GetTimeFormat(&format));
  EXPECT_TRUE(format == TIME_FORMAT_MEDIA_TIME);
  format = GUID_NULL;
  EXPECT_EQ(S_OK, seeking.QueryPreferredFormat(&format));
  EXPECT_TRUE(format == TIME_FORMAT_MEDIA_TIME);
  EXPECT_EQ(S_OK, seeking.SetTimeFormat(&media));
  EXPECT_EQ(E_INVALIDARG, seeking.SetTimeFormat(&frames));
  EXPECT_EQ(E_POINTER, seeking.SetTimeFormat(nullptr));

  LONGLONG target = 0;
  EXPECT_EQ(S_OK, seeking.ConvertTimeFormat(&target, nullptr, 42, &media));
  EXPECT_EQ(42, target);
  EXPECT_EQ(E_INVALIDARG,
            seeking.ConvertTimeFormat(&target, &frames, 42, nullptr));
  EXPECT_EQ(E_POINTER,
            seeking.ConvertTimeFormat(nullptr, nullptr, 42, nullptr));

  struct Case {
    HRESULT capabilities_result;
    DWORD asked;
    HRESULT expected;
    DWORD kept;
  } cases[] = {
      {S_OK, AM_SEEKING_CanSeekAbsolute, S_OK, AM_SEEKING_CanSeekAbsolute},
      {S_OK, AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration, S_FALSE,
       AM_SEEKING_CanSeekAbsolute},
      {S_OK, AM_SEEKING_CanGetDuration, E_FAIL, 0},
      {E_NOTIMPL, AM_SEEKING_CanSeekAbsolute, E_NOTIMPL,
       AM_SEEKING_CanSeekAbsolute},
  };
  for (const Case& c : cases) {
    seeking.capabilities =
        AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards;
    seeking.capabilities_result = c.capabilities_result;
    DWORD asked = c.asked;
    EXPECT_EQ(c.expected, seeking.CheckCapabilities(&asked)) << c.asked;
    EXPECT_EQ(c.kept, asked) << c.asked;
  }
  EXPECT_EQ(E_POINTER, seeking.CheckCapabilities(nullptr));
}

TEST(MediaPositionOverSeekingTest, SecondsAndAutomationBooleans) {
  SeekingStandIn seeking;
  IMediaPosition* position = &seeking;
  seeking.duration = 25 * UNITS / 10;  // 2.5 s.
  REFTIME seconds = -1;
  EXPECT_EQ(S_OK, position->get_Duration(&seconds));
  EXPECT_DOUBLE_EQ(2.5, seconds);
  EXPECT_EQ(S_OK, position->get_CurrentPosition(&seconds));
  EXPECT_DOUBLE_EQ(1.25, seconds);
  EXPECT_EQ(S_OK, position->get_StopTime(&seconds));
  EXPECT_DOUBLE_EQ(2.5, seconds);
  EXPECT_EQ(E_POINTER, position->get_Duration(nullptr));

  // Seconds become media time rounded to the nearest unit.
  EXPECT_EQ(S_OK, position->put_CurrentPosition(1.23456789));
  EXPECT_EQ(12345679, seeking.set_current);
  EXPECT_EQ(-1, seeking.set_stop);
  EXPECT_EQ(S_OK, position->put_StopTime(2.0));
  EXPECT_EQ(2 * UNITS, seeking.set_stop);
  EXPECT_EQ(E_NOTIMPL, position->put_PrerollTime(1.0));

  // A failure comes back as it is, with 0 stored.
  seeking.positions_result = VFW_E_NOT_CONNECTED;
  seconds = -1;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, position->get_Duration(&seconds));
  EXPECT_EQ(0.0, seconds);
  seconds = -1;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, position->get_PrerollTime(&seconds));
  EXPECT_EQ(0.0, seconds);

  struct Case {
    HRESULT capabilities_result;
    DWORD capabilities;
    HRESULT expected;
    LONG forward;
    LONG backward;
  } cases[] = {
      {S_OK, AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards, S_OK,
       OATRUE, OATRUE},
      {S_OK, AM_SEEKING_CanSeekForwards, S_OK, OATRUE, OAFALSE},
      {S_OK, 0, S_OK, OAFALSE, OAFALSE},
      // Nothing seeks: the failure, and OAFALSE whatever the bits say.
      {E_NOTIMPL, AM_SEEKING_CanSeekForwards, E_NOTIMPL, OAFALSE, OAFALSE},
  };
  for (const Case& c : cases) {
    seeking.capabilities_result = c.capabilities_result;
    seeking.capabilities = c.capabilities;
    LONG forward = 7, backward = 7;
    EXPECT_EQ(c.expected, position->CanSeekForward(&forward));
    EXPECT_EQ(c.expected, position->CanSeekBackward(&backward));
    EXPECT_EQ(c.forward, forward) << c.capabilities;
    EXPECT_EQ(c.backward, backward) << c.capabilities;
  }
  EXPECT_EQ(E_POINTER, position->CanSeekForward(nullptr));

  UINT count = 9;
  EXPECT_EQ(S_OK, position->GetTypeInfoCount(&count));
  EXPECT_EQ(0u, count);
  EXPECT_EQ(E_NOTIMPL, position->Invoke(0, IID_NULL, 0, 0, nullptr, nullptr,
                                        nullptr, nullptr));
}

}  // namespace
