// The classes the module serves, as the core asks for them, and when it may
// be unloaded.

#include "modules/decoder/class_table.h"

#include <vector>

#include "gtest/gtest.h"
#include "kestrel/encoder_interfaces.h"
#include "modules/decoder/format_rows.h"
#include "modules/decoder/module_lifetime.h"
#include "platform/dshow/dshow.h"

namespace codec_module {
namespace {

// The caller owns the returned reference. A failed request is only recorded here, so callers
// assert on the pointer before they use it.
IClassFactory* Factory(REFCLSID clsid) {
  IClassFactory* factory = nullptr;
  EXPECT_EQ(S_OK, GetClassObject(clsid, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory)));
  return factory;
}

// An outer object that only counts: what the core's loader aggregates the
// module's filters with.
class CountingOuter : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }
  // Starts at 1 for the test's own reference. The object lives on the stack, so no count ever
  // deletes it.
  ULONG references = 1;
};

TEST(ClassTableTest, EveryRowIsAFilterAndEachEngineAnEngine) {
  std::vector<GUID> filters;
  size_t count = 0;
  const SplitterRow* splitters = SplitterRows(&count);
  for (size_t i = 0; i < count; ++i)
    filters.push_back(splitters[i].clsid);
  // Decoder rows are looked up by codec. These six and the splitter rows must add up to the 16
  // checked below, which leaves ten splitter rows; a new splitter row changes that number.
  for (AVCodecID codec :
       {AV_CODEC_ID_VORBIS, AV_CODEC_ID_FLAC, AV_CODEC_ID_AAC,
        AV_CODEC_ID_WMAV2, AV_CODEC_ID_AC3, AV_CODEC_ID_PCM_S16BE}) {
    filters.push_back(DecoderRowForCodec(codec)->clsid);
  }
  EXPECT_EQ(16u, filters.size());
  for (const GUID& clsid : filters) {
    IClassFactory* factory = Factory(clsid);
    ASSERT_TRUE(factory);
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter,
                                            reinterpret_cast<void**>(&filter)));
    ASSERT_TRUE(filter);
    CLSID own = GUID_NULL;
    filter->GetClassID(&own);
    // Many classes share a creation function, so the filter's own CLSID shows that the right row
    // reached it.
    EXPECT_EQ(clsid, own);
    filter->Release();
    factory->Release();
  }
  const struct {
    GUID clsid;
    GUID settings;
  } engines[] = {{CLSID_MP3EncoderEngine, IID_IMP3EncoderSettings},
                 {CLSID_M4AEncoderEngine, IID_IM4AEncoderSettings}};
  for (const auto& engine : engines) {
    IClassFactory* factory = Factory(engine.clsid);
    ASSERT_TRUE(factory);
    IAudioEncoderEngine* made = nullptr;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IAudioEncoderEngine,
                                            reinterpret_cast<void**>(&made)));
    ASSERT_TRUE(made);
    // Both engines answer IID_IAudioEncoderEngine; the settings interface tells which one was
    // made.
    IUnknown* settings = nullptr;
    EXPECT_EQ(S_OK, made->QueryInterface(engine.settings,
                                         reinterpret_cast<void**>(&settings)));
    settings->Release();
    made->Release();
    factory->Release();
  }
  // All filters, engines and factories above are released by now, so nothing may hold the module.
  EXPECT_EQ(S_OK, CanUnloadModule());
}

TEST(ClassTableTest, AggregationAndUnknownClasses) {
  // Not null at first, so that the check below proves the failed call cleared it.
  void* out = reinterpret_cast<void*>(1);
  const GUID unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            GetClassObject(unknown, IID_IClassFactory, &out));
  EXPECT_EQ(nullptr, out);

  size_t count = 0;
  IClassFactory* factory = Factory(SplitterRows(&count)[0].clsid);
  ASSERT_TRUE(factory);
  CountingOuter outer;
  IUnknown* inner = nullptr;
  // The factory refuses this before it calls the creation function: with an outer object, only
  // IUnknown may be asked for.
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            factory->CreateInstance(&outer, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&inner)));
  ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_IUnknown,
                                          reinterpret_cast<void**>(&inner)));
  // The filter's faces count on the outer object.
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(S_OK, inner->QueryInterface(IID_IBaseFilter,
                                        reinterpret_cast<void**>(&filter)));
  // One reference is the test's own, the other came with |filter|. The inner unknown keeps a count
  // apart from the outer object's.
  EXPECT_EQ(2u, outer.references);
  filter->Release();
  EXPECT_EQ(1u, outer.references);

  // While anything of the module lives, it stays loaded.
  EXPECT_EQ(S_FALSE, CanUnloadModule());
  // This was the last reference to the filter, so from here only the factory holds the module.
  inner->Release();
  EXPECT_EQ(S_FALSE, CanUnloadModule());  // The class object.
  factory->LockServer(TRUE);
  factory->Release();
  EXPECT_EQ(S_FALSE, CanUnloadModule());  // Its lock.
  // The lock belongs to the module, so it can be undone without the factory that took it.
  LockModule(false);
  EXPECT_EQ(S_OK, CanUnloadModule());
}

}  // namespace
}  // namespace codec_module
