#include "kestrel/engine/graph/filter_candidates.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_manager.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/foundation/audio_device_list.h"
#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/lock_holder.h"
#include "tests/modules/test_decoder_module.h"

namespace {

AudioDeviceList CandidateDevices(const std::vector<std::wstring>& names) {
  std::vector<AudioDeviceList::Device> devices;
  for (const std::wstring& name : names)
    devices.push_back({name, nullptr});
  return AudioDeviceList(std::move(devices));
}

TEST(AudioRendererCandidatesTest, SelectedDeviceFirstThenListOrder) {
  struct Case {
    int selected;
    int count;
    std::vector<int> order;
  } cases[] = {
      {2, 4, {2, 0, 1, 3}},
      {0, 4, {0, 1, 2, 3}},
      {3, 4, {3, 0, 1, 2}},
      {0, 0, {0}},
      // A stale selection still leaves every device in the search.
      {7, 4, {0, 1, 2, 3}},
      {-1, 2, {0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<int> order;
    for (int cursor = 0; cursor < std::max(c.count, 1); ++cursor) {
      order.push_back(AudioRendererCandidates::DeviceIndexForCursor(
          cursor, c.selected, c.count));
    }
    EXPECT_EQ(c.order, order) << c.selected << " of " << c.count;
  }
}

TEST(AudioRendererCandidatesTest, OneRowPerDeviceThenExhausted) {
  AudioDeviceList list = CandidateDevices({L"a", L"b"});
  AudioRendererCandidates candidates(&list, 1);
  IBaseFilter* renderer = nullptr;
  EXPECT_EQ(S_FALSE, candidates.Next(nullptr));
  EXPECT_EQ(E_FAIL, candidates.Next(&renderer));  // no moniker behind "b"
  EXPECT_EQ(E_FAIL, candidates.Next(&renderer));
  EXPECT_EQ(S_FALSE, candidates.Next(&renderer));
  EXPECT_EQ(S_FALSE, candidates.Next(&renderer));
  EXPECT_EQ(nullptr, renderer);
  candidates.Reset();
  EXPECT_EQ(0, candidates.cursor());
  EXPECT_EQ(E_FAIL, candidates.Next(&renderer));
}

// A filter without pins, enough to be a created row.
class EmptyFilter : public LockHolder, public base_classes_port::BaseFilter {
 public:
  EmptyFilter() : BaseFilter(L"EmptyFilter", nullptr, filter_lock()) {}
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }
};

IUnknown* MakeEmptyFilter(IUnknown*, HRESULT* hr) {
  *hr = S_OK;
  return (new EmptyFilter)->GetNonDelegatingUnknown();
}

// Makes the same filter, yet is another row's factory.
IUnknown* MakeEmptyFilterTwin(IUnknown* outer, HRESULT* hr) {
  return MakeEmptyFilter(outer, hr);
}

// Reports a failure yet hands out an object, which must not leak.
IUnknown* MakeFailingFilter(IUnknown*, HRESULT* hr) {
  *hr = E_OUTOFMEMORY;
  return (new EmptyFilter)->GetNonDelegatingUnknown();
}

std::wstring TestModulePath() {
  const std::string path =
      std::string(QIRVO_BINARY_DIR) + "/bin/test_modules/decoder.dll";
  return std::wstring(path.begin(), path.end());
}

TEST(TableFilterCandidatesTest, RowsInOrderFailedRowsSkipped) {
  ScopedLibraryActivation library;
  // An absolute module name is not found beside the core library, only by
  // its bare name: the second attempt creates it.
  const std::wstring module = TestModulePath();
  const FilterCandidateRow rows[] = {
      {&MakeFailingFilter, nullptr, nullptr},
      {nullptr, &CLSID_TestModuleFilter, L"no_such_module.dll"},
      {&MakeEmptyFilter, nullptr, nullptr},
      {nullptr, &CLSID_TestModuleFilter, module.c_str()},
  };
  const HRESULT expected[] = {E_OUTOFMEMORY, E_FAIL,  S_OK,
                              S_OK,          S_FALSE, S_FALSE};
  TableFilterCandidates candidates(rows, std::size(rows));
  for (HRESULT want : expected) {
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(want, candidates.Next(&filter)) << candidates.cursor();
    EXPECT_EQ(want == S_OK, filter != nullptr);
    if (filter)
      filter->Release();
  }
  EXPECT_EQ(4, candidates.cursor());
  candidates.Reset();
  IBaseFilter* filter = nullptr;
  EXPECT_EQ(E_OUTOFMEMORY, candidates.Next(&filter));
}

// Module rows ahead of a known row are passed over while asked, in every
// round after a reset, and come back once the request is withdrawn; rows
// built in, and module rows after the known row, stay.
TEST(TableFilterCandidatesTest, ModuleRowsAheadOfAKnownRowArePassedOver) {
  ScopedLibraryActivation library;
  const std::wstring module = TestModulePath();
  const FilterCandidateRow rows[] = {
      {&MakeFailingFilter, nullptr, nullptr},
      {nullptr, &CLSID_TestModuleFilter, L"no_such_module.dll"},
      {nullptr, &CLSID_TestModuleFilter, module.c_str()},
      {&MakeEmptyFilter, nullptr, nullptr},
      {nullptr, &CLSID_TestModuleFilter, module.c_str()},
  };
  const struct {
    const char* name;
    FilterFactory known;
    std::vector<HRESULT> expected;
  } kCases[] = {
      {"passed over", &MakeEmptyFilter, {E_OUTOFMEMORY, S_OK, S_OK, S_FALSE}},
      {"withdrawn",
       nullptr,
       {E_OUTOFMEMORY, E_FAIL, S_OK, S_OK, S_OK, S_FALSE}},
      {"no such row",
       &MakeEmptyFilterTwin,
       {E_OUTOFMEMORY, E_FAIL, S_OK, S_OK, S_OK, S_FALSE}},
  };
  TableFilterCandidates candidates(rows, std::size(rows));
  for (const auto& test : kCases) {
    candidates.PassOverModuleRowsAheadOf(test.known);
    for (int round = 0; round < 2; ++round) {
      candidates.Reset();
      for (HRESULT want : test.expected) {
        IBaseFilter* filter = nullptr;
        EXPECT_EQ(want, candidates.Next(&filter))
            << test.name << ", row " << candidates.cursor();
        if (filter)
          filter->Release();
      }
    }
  }
}

TEST(ASPFilterCandidatesTest, OneFilterOverTheManager) {
  ScopedLibraryActivation library;
  ComPtr<ASPManager> manager(new ASPManager);
  FilterCandidatesPtr candidates;
  ASSERT_EQ(S_OK, CreateASPFilterCandidates(manager.get(), &candidates));
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(S_OK, candidates->Next(&filter));
  ASSERT_NE(nullptr, filter);
  filter->Release();
  EXPECT_EQ(S_FALSE, candidates->Next(&filter));

  // Without a manager the row fails and the list still ends.
  ASSERT_EQ(S_OK, CreateASPFilterCandidates(nullptr, &candidates));
  filter = nullptr;
  EXPECT_EQ(E_POINTER, candidates->Next(&filter));
  EXPECT_EQ(nullptr, filter);
  EXPECT_EQ(S_FALSE, candidates->Next(&filter));
}

}  // namespace
