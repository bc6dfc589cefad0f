// Pin connection: media type agreement, its refusals, disconnection, pin
// identity and enumeration, and aggregation of a filter.

#include <vector>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"

namespace dshow_test {
namespace {

TEST(ConnectionTest, AgreesATypeAndDisconnectsBothSides) {
  PcmSource* source = PcmSource::Create({});
  RecordingRenderer* renderer = RecordingRenderer::Create();
  IPin* out = source->OutputPin();
  IPin* in = renderer->GetPin(0);

  ASSERT_EQ(S_OK, out->Connect(in, nullptr));
  IPin* peer = nullptr;
  ASSERT_EQ(S_OK, in->ConnectedTo(&peer));
  EXPECT_EQ(out, peer);
  // ConnectedTo hands out a reference, so it is given back here; the pointer is compared before
  // that.
  peer->Release();
  CMediaType agreed;
  ASSERT_EQ(S_OK, in->ConnectionMediaType(&agreed));
  EXPECT_TRUE(agreed == PcmType(8000));
  // A second attempt is refused even with the same partner, and the existing connection stays in
  // place for the checks below.
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, out->Connect(in, nullptr));

  // The renderer's lone pin, by enumeration and by id.
  IEnumPins* pins = nullptr;
  ASSERT_EQ(S_OK, renderer->EnumPins(&pins));
  IPin* listed[2] = {};
  ULONG fetched = 0;
  // Two pins are requested and one exists, so the call answers S_FALSE with fetched at 1. That is
  // a partial result, not an error, and the pin returned still has to be released.
  EXPECT_EQ(S_FALSE, pins->Next(2, listed, &fetched));
  ASSERT_EQ(1u, fetched);
  EXPECT_EQ(in, listed[0]);
  listed[0]->Release();
  pins->Release();
  IPin* found = nullptr;
  ASSERT_EQ(S_OK, renderer->FindPin(L"In", &found));
  EXPECT_EQ(in, found);
  found->Release();
  EXPECT_EQ(VFW_E_NOT_FOUND, renderer->FindPin(L"Out", &found));
  PIN_INFO info;
  ASSERT_EQ(S_OK, in->QueryPinInfo(&info));
  EXPECT_EQ(PINDIR_INPUT, info.dir);
  EXPECT_EQ(static_cast<IBaseFilter*>(renderer), info.pFilter);
  // QueryPinInfo adds a reference to the filter it names, which the caller must release.
  info.pFilter->Release();

  // Each side is disconnected by its own call. The second call on the input finds nothing to undo
  // and answers S_FALSE, which is still a success code.
  EXPECT_EQ(S_OK, out->Disconnect());
  EXPECT_EQ(S_OK, in->Disconnect());
  EXPECT_EQ(S_FALSE, in->Disconnect());
  // A failed query must clear its output, so a caller that ignores the result does not release a
  // stale pin. The same goes for the format block pointer of the media type below.
  EXPECT_EQ(VFW_E_NOT_CONNECTED, in->ConnectedTo(&peer));
  EXPECT_EQ(nullptr, peer);
  AM_MEDIA_TYPE none;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, in->ConnectionMediaType(&none));
  EXPECT_EQ(nullptr, none.pbFormat);
  renderer->Release();
  source->Release();
}

TEST(ConnectionTest, RefusalsLeaveBothPinsUnconnected) {
  CMediaType audio_only(&MEDIATYPE_Audio);
  CMediaType video_only(&MEDIATYPE_Video);
  CMediaType wrong_rate = PcmType(22050);
  // Each case pairs a renderer rate with the type passed to Connect. The source offers 8000 Hz, so
  // a renderer set to 44100 shares no type with it. A complete type is tried as given and refused
  // with its own code, while a partial one only narrows the types tried: audio matches, video
  // leaves none.
  struct Case {
    const char* name;
    DWORD renderer_rate;
    const AM_MEDIA_TYPE* type;
    HRESULT expected;
  } cases[] = {
      {"no common type", 44100, nullptr, VFW_E_NO_ACCEPTABLE_TYPES},
      {"complete type refused", 0, &wrong_rate, VFW_E_TYPE_NOT_ACCEPTED},
      {"partial type matching nothing", 0, &video_only,
       VFW_E_NO_ACCEPTABLE_TYPES},
      {"partial type matching", 0, &audio_only, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcmSource* source = PcmSource::Create({});
    RecordingRenderer* renderer = RecordingRenderer::Create(c.renderer_rate);
    IPin* out = source->OutputPin();
    IPin* in = renderer->GetPin(0);
    EXPECT_EQ(c.expected, out->Connect(in, c.type));
    IPin* peer = nullptr;
    // Both pins are asked separately, because a refusal that left one side connected would go
    // unnoticed from the other.
    EXPECT_EQ(c.expected == S_OK, out->ConnectedTo(&peer) == S_OK);
    if (peer)
      peer->Release();
    // peer is overwritten by this call and is null if it fails, so the release below cannot repeat
    // the one above.
    EXPECT_EQ(c.expected == S_OK, in->ConnectedTo(&peer) == S_OK);
    if (peer)
      peer->Release();
    out->Disconnect();
    in->Disconnect();
    renderer->Release();
    source->Release();
  }
}

TEST(ConnectionTest, DirectionAndStateAreChecked) {
  PcmSource* source = PcmSource::Create({});
  PcmSource* other = PcmSource::Create({});
  RecordingRenderer* renderer = RecordingRenderer::Create();
  IPin* out = source->OutputPin();
  IPin* in = renderer->GetPin(0);
  // Two outputs cannot be joined, whatever types they share.
  EXPECT_EQ(VFW_E_INVALID_DIRECTION, out->Connect(other->OutputPin(), nullptr));

  ASSERT_EQ(S_OK, out->Connect(in, nullptr));
  // This time the refusal comes from the receiving pin: the calling output is still free.
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, other->OutputPin()->Connect(in, nullptr));
  renderer->Pause();
  // A connection can be undone only while the filter is stopped, hence the Stop before the
  // disconnects at the end.
  EXPECT_EQ(VFW_E_NOT_STOPPED, in->Disconnect());
  // An active filter takes no new connection either.
  RecordingRenderer* idle = RecordingRenderer::Create();
  // With no connection there is no sample to wait for, so this Pause completes at once with S_OK.
  // A connected renderer answers S_FALSE until its first sample arrives.
  ASSERT_EQ(S_OK, idle->Pause());
  EXPECT_EQ(VFW_E_NOT_STOPPED,
            other->OutputPin()->Connect(idle->GetPin(0), nullptr));
  idle->Stop();
  idle->Release();
  renderer->Stop();
  EXPECT_EQ(S_OK, in->Disconnect());
  EXPECT_EQ(S_OK, out->Disconnect());
  renderer->Release();
  other->Release();
  source->Release();
}

TEST(ConnectionTest, TransformOutputWaitsForItsInput) {
  PcmSource* source = PcmSource::Create({});
  CopyTransform* transform = CopyTransform::Create();
  RecordingRenderer* renderer = RecordingRenderer::Create();
  IPin* t_in = transform->GetPin(0);
  IPin* t_out = transform->GetPin(1);

  // Nothing to offer or accept downstream before the input has a type.
  IEnumMediaTypes* types = nullptr;
  ASSERT_EQ(S_OK, t_out->EnumMediaTypes(&types));
  AM_MEDIA_TYPE* type = nullptr;
  // The output pin reports no more items while its input is unconnected, so the enumerator works
  // but is empty.
  EXPECT_EQ(S_FALSE, types->Next(1, &type, nullptr));
  types->Release();
  EXPECT_NE(S_OK, t_out->Connect(renderer->GetPin(0), nullptr));

  // The order matters: the transform's output takes its types from the input, so the source side
  // is joined first.
  ASSERT_EQ(S_OK, source->OutputPin()->Connect(t_in, nullptr));
  ASSERT_EQ(S_OK, t_out->Connect(renderer->GetPin(0), nullptr));
  ASSERT_EQ(S_OK, t_out->EnumMediaTypes(&types));
  ASSERT_EQ(S_OK, types->Next(1, &type, nullptr));
  // The type is copied into a CMediaType for the comparison; the one from the enumerator still
  // belongs to the test and is freed next.
  EXPECT_TRUE(CMediaType(*type) == PcmType(8000));
  DeleteMediaType(type);
  types->Release();

  IPin* found = nullptr;
  ASSERT_EQ(S_OK, transform->FindPin(L"Out", &found));
  EXPECT_EQ(t_out, found);
  found->Release();

  source->OutputPin()->Disconnect();
  t_in->Disconnect();
  t_out->Disconnect();
  renderer->GetPin(0)->Disconnect();
  renderer->Release();
  transform->Release();
  source->Release();
}

// An object that aggregates a renderer and counts its own references.
class Outer : public IUnknown {
 public:
  Outer() { inner_ = RecordingRenderer::Create(0, this); }
  // Drops the reference held on the inner object itself. The ordinary Release would be counted on
  // this object instead and leave the renderer alive.
  ~Outer() { inner_->NonDelegatingRelease(); }

  // IUnknown has to be answered here, since it is the identity of the whole aggregate. Other
  // interfaces are asked of the inner object's non-delegating version; its ordinary QueryInterface
  // would lead straight back to this method.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner_->NonDelegatingQueryInterface(riid, ppv);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Reaching zero deletes nothing, because the test keeps this object on the stack. The initial
  // count of 1 stands for the test's own hold.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }

  ULONG refs = 1;
  RecordingRenderer* inner_;
};

TEST(AggregationTest, InterfacesOfTheInnerFilterAnswerForTheOuter) {
  Outer outer;
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(S_OK, outer.QueryInterface(IID_IBaseFilter,
                                       reinterpret_cast<void**>(&filter)));
  // The count goes from 1 to 2 on the outer object although the inner one supplied the interface.
  EXPECT_EQ(2u, outer.refs);

  IUnknown* identity = nullptr;
  ASSERT_EQ(S_OK, filter->QueryInterface(IID_IUnknown,
                                         reinterpret_cast<void**>(&identity)));
  EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
  identity->Release();

  IMediaSeeking* seeking = nullptr;
  ASSERT_EQ(S_OK, filter->QueryInterface(IID_IMediaSeeking,
                                         reinterpret_cast<void**>(&seeking)));
  // The test's hold, filter and seeking make three; identity was already released.
  EXPECT_EQ(3u, outer.refs);
  seeking->Release();

  // The pin is an object of its own whose references keep the filter.
  PIN_INFO info;
  ASSERT_EQ(S_OK, outer.inner_->GetPin(0)->QueryPinInfo(&info));
  EXPECT_EQ(filter, info.pFilter);
  EXPECT_EQ(3u, outer.refs);
  info.pFilter->Release();
  filter->Release();
  EXPECT_EQ(1u, outer.refs);

  // After all releases the count is back at 1, and an interface that neither object has is refused
  // rather than answered by the outer one.
  EXPECT_EQ(E_NOINTERFACE,
            outer.QueryInterface(IID_IMemAllocator,
                                 reinterpret_cast<void**>(&identity)));
}

}  // namespace
}  // namespace dshow_test
