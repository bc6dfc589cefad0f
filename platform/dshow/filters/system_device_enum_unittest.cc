// The system device enumerator: the audio renderer category lists the two
// default outputs first, under the same names every time; each moniker
// gives its name through a property bag and binds to its renderer.

#include "platform/dshow/filters/system_device_enum.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/graph/com_ref.h"

namespace platform {
namespace dshow {
namespace {

// Gives each test an initialised COM and a new enumerator. The object comes from CoCreateInstance
// rather than SystemDeviceEnum::Create, so activation by class id is exercised too.
class SystemDeviceEnumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_SystemDeviceEnum, nullptr,
                               CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(devices_.Receive())));
  }
  void TearDown() override {
    // The reference has to go before CoUninitialize; left to the member's destructor, it would be
    // released after COM had been shut down.
    devices_.Reset();
    CoUninitialize();
  }

  // Asks for a new enumerator on each call and returns its monikers in order. If that fails, the
  // failure is recorded and the null check in the loop yields an empty list.
  std::vector<ComRef<IMoniker>> AudioRenderers() {
    std::vector<ComRef<IMoniker>> monikers;
    ComRef<IEnumMoniker> enumerator;
    EXPECT_EQ(S_OK, devices_->CreateClassEnumerator(CLSID_AudioRendererCategory,
                                                    enumerator.Receive(), 0));
    IMoniker* moniker = nullptr;
    // Next hands over a reference, so Adopt takes it as it is; the ComRef constructor would add
    // another and leak one. The fetched count may be null because one item is requested at a time.
    while (enumerator && enumerator->Next(1, &moniker, nullptr) == S_OK)
      monikers.push_back(ComRef<IMoniker>::Adopt(moniker));
    return monikers;
  }

  // Failures come back as marker strings, so a comparison in the test shows which step went wrong.
  static std::wstring FriendlyName(IMoniker* moniker) {
    ComRef<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                      reinterpret_cast<void**>(bag.Receive()))))
      return L"<no bag>";
    VARIANT name;
    // The variant's type is an input to Read as well: VT_EMPTY leaves the choice of type to the
    // bag.
    VariantInit(&name);
    if (FAILED(bag->Read(L"FriendlyName", &name, nullptr)) ||
        name.vt != VT_BSTR)
      return L"<no name>";
    // The text is copied out before VariantClear frees the string.
    std::wstring text = name.bstrVal;
    VariantClear(&name);
    return text;
  }

  ComRef<ICreateDevEnum> devices_;
};

TEST_F(SystemDeviceEnumTest, DefaultOutputsComeFirstWithStableNames) {
  std::vector<std::wstring> first;
  for (const ComRef<IMoniker>& moniker : AudioRenderers())
    first.push_back(FriendlyName(moniker.get()));
  // An assertion, not an expectation, because the indexing below needs two entries.
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(L"Default DirectSound Device", first[0]);
  EXPECT_EQ(L"Default WaveOut Device", first[1]);
  std::vector<std::wstring> again;
  for (const ComRef<IMoniker>& moniker : AudioRenderers())
    again.push_back(FriendlyName(moniker.get()));
  // Compares the whole lists, so the order and names of further devices have to hold as well, not
  // just the two defaults.
  EXPECT_EQ(first, again);
}

TEST_F(SystemDeviceEnumTest, MonikersBindToTheirRenderers) {
  std::vector<ComRef<IMoniker>> monikers = AudioRenderers();
  ASSERT_GE(monikers.size(), 2u);
  // Same order as the list: index 0 is the DirectSound output, index 1 the waveOut one.
  const CLSID expected[2] = {CLSID_DSoundRender, CLSID_AudioRender};
  for (int i = 0; i < 2; ++i) {
    ComRef<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, monikers[i]->BindToObject(
                        nullptr, nullptr, IID_IBaseFilter,
                        reinterpret_cast<void**>(renderer.Receive())));
    CLSID clsid;
    ASSERT_EQ(S_OK, renderer->GetClassID(&clsid));
    EXPECT_TRUE(clsid == expected[i]) << i;
  }
  // The bag has no other names and gives strings only.
  ComRef<IPropertyBag> bag;
  ASSERT_EQ(S_OK, monikers[0]->BindToStorage(
                      nullptr, nullptr, IID_IPropertyBag,
                      reinterpret_cast<void**>(bag.Receive())));
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(E_INVALIDARG, bag->Read(L"NoSuchName", &value, nullptr));
  // The name is valid this time and only the requested type is wrong, which separates E_FAIL from
  // the unknown-name error above.
  value.vt = VT_I4;
  EXPECT_EQ(E_FAIL, bag->Read(L"FriendlyName", &value, nullptr));
  EXPECT_EQ(S_OK, monikers[0]->IsEqual(monikers[0].get()));
  EXPECT_EQ(S_FALSE, monikers[0]->IsEqual(monikers[1].get()));
}

TEST_F(SystemDeviceEnumTest, OtherCategoriesAreEmpty) {
  ComRef<IEnumMoniker> enumerator;
  // A renderer's class id is not a device category, so it stands in for any category without
  // devices.
  EXPECT_EQ(S_FALSE, devices_->CreateClassEnumerator(CLSID_DSoundRender,
                                                     enumerator.Receive(), 0));
  EXPECT_FALSE(enumerator);
}

}  // namespace
}  // namespace dshow
}  // namespace platform
