/*
 * Checks the base class layer with a two-pin filter that CountingOuter aggregates. The filter and
 * its owner live on the stack, so references are only counted and the count is what the tests
 * compare. The allocator test has no owner and relies on the allocator's own count to delete it.
 */
#include "kestrel/foundation/base_classes_port.h"

#include <atomic>

#include "gtest/gtest.h"
#include "kestrel/foundation/lock_holder.h"

namespace {

// An outer object that aggregates a filter and counts the references the
// filter's faces hand to it.
class CountingOuter : public IUnknown {
 public:
  // An aggregate has one identity, so IUnknown is answered here and the rest goes to the filter.
  // |inner_| has to be the non-delegating unknown: the delegating one would send the query back
  // here without end.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner_ ? inner_->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  // Reaching 0 deletes nothing, as the object belongs to the test's stack frame.
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }

  IUnknown* inner_ = nullptr;  // The filter's non-delegating unknown.
  // Starts at 1 for the test itself, so one reference taken through a face reads 2.
  std::atomic<ULONG> refs_{1};
};

// LockHolder is listed first so that the lock exists before BaseFilter's constructor receives it
// and is destroyed after BaseFilter.
class TwoPinFilter : public LockHolder, public base_classes_port::BaseFilter {
 public:
  class InPin : public base_classes_port::BaseInputPin {
   public:
    using BaseInputPin::BaseInputPin;
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  };
  class OutPin : public base_classes_port::BaseOutputPin {
   public:
    using BaseOutputPin::BaseOutputPin;
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    // Needed only to make the class concrete; no test connects the pins.
    HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override {
      return S_OK;
    }
  };

  explicit TwoPinFilter(IUnknown* owner)
      : BaseFilter(L"TwoPinFilter", owner, filter_lock()),
        in_(L"in", this, filter_lock(), &hr_),
        out_(L"out", this, filter_lock(), &hr_) {}

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override {
    return n == 0   ? static_cast<CBasePin*>(&in_)
           : n == 1 ? static_cast<CBasePin*>(&out_)
                    : nullptr;
  }

  // Declared ahead of the pins so that its S_OK is in place before their constructors get its
  // address; declared later, it would overwrite a failure they had stored.
  HRESULT hr_ = S_OK;
  InPin in_;
  OutPin out_;
};

TEST(BaseClassesPortTest, FixesClassIdAndPinNames) {
  CountingOuter outer;
  TwoPinFilter filter(&outer);
  ASSERT_EQ(S_OK, filter.hr_);

  // Starts from a different id, so the comparison shows that GetClassID really wrote GUID_NULL.
  CLSID clsid = CLSID_FilterGraph;
  ASSERT_EQ(S_OK, filter.GetClassID(&clsid));
  EXPECT_EQ(GUID_NULL, clsid);

  for (int i = 0; i < filter.GetPinCount(); ++i) {
    LPWSTR id = nullptr;
    ASSERT_EQ(S_OK, filter.GetPin(i)->QueryId(&id));
    EXPECT_STREQ(L"", id);
    // QueryId allocates the text with the COM task allocator and leaves it to the caller to free.
    CoTaskMemFree(id);
  }
  PIN_DIRECTION direction;
  filter.GetPin(1)->QueryDirection(&direction);
  EXPECT_EQ(PINDIR_OUTPUT, direction);
}

TEST(BaseClassesPortTest, FacesForwardReferencesToTheOwner) {
  CountingOuter outer;
  TwoPinFilter filter(&outer);
  outer.inner_ = filter.GetNonDelegatingUnknown();

  IBaseFilter* base_filter = nullptr;
  ASSERT_EQ(S_OK, outer.QueryInterface(IID_IBaseFilter,
                                       reinterpret_cast<void**>(&base_filter)));
  EXPECT_EQ(static_cast<IBaseFilter*>(&filter), base_filter);
  // The query went to the filter, yet the reference it took landed on the outer object: 1 became
  // 2.
  EXPECT_EQ(2u, outer.refs_.load());
  base_filter->Release();
  EXPECT_EQ(1u, outer.refs_.load());

  // Every face of the filter and of its pins counts on the outer object.
  IUnknown* faces[] = {
      static_cast<IBaseFilter*>(&filter),
      static_cast<IAMovieSetup*>(&filter),
      static_cast<IPin*>(&filter.in_),
      static_cast<IMemInputPin*>(&filter.in_),
      static_cast<IQualityControl*>(&filter.in_),
      static_cast<IPin*>(&filter.out_),
  };
  // A pin is a member of the filter, so holding a pin has to keep the whole aggregate alive; its
  // count therefore goes to the outer object as well.
  for (IUnknown* face : faces) {
    face->AddRef();
    EXPECT_EQ(2u, outer.refs_.load());
    face->Release();
    EXPECT_EQ(1u, outer.refs_.load());
  }
  outer.inner_ = nullptr;
}

TEST(BaseClassesPortTest, MemAllocatorServesBuffers) {
  HRESULT hr = S_OK;
  auto* allocator = new base_classes_port::MemAllocator(L"alloc", nullptr, &hr);
  ASSERT_EQ(S_OK, hr);
  // A new object's count is zero. This reference holds the allocator through the test, and the
  // matching release at the end deletes it.
  allocator->NonDelegatingAddRef();
  // Two buffers of 64 bytes, alignment 1, no prefix.
  ALLOCATOR_PROPERTIES request = {2, 64, 1, 0}, actual = {};
  ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
  // The order matters: properties are set before Commit, and GetBuffer fails on an allocator that
  // is not committed.
  ASSERT_EQ(S_OK, allocator->Commit());
  IMediaSample* sample = nullptr;
  ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
  EXPECT_EQ(64, sample->GetSize());
  // The sample goes back before Decommit; one still held would delay the freeing of the buffers.
  sample->Release();
  allocator->Decommit();
  allocator->NonDelegatingRelease();
}

}  // namespace
