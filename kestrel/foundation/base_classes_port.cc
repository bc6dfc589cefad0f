/*
 * Forwards constructor arguments to the filter base classes and fills in two of them: GUID_NULL as
 * BaseFilter's class id and one empty name for the four pin classes. The transform filters still
 * take a class id from their caller. Nothing but constructors and destructors is defined here, so
 * no streaming behaviour changes.
 */
#include "kestrel/foundation/base_classes_port.h"

namespace base_classes_port {

namespace {
constexpr WCHAR kNoPinName[] = L"";
}  // namespace

// The base receives |lock| while the derived object is still being built, so the lock has to come
// from a base listed earlier, not from a member.
BaseFilter::BaseFilter(LPCWSTR filter_name, LPUNKNOWN owner, CCritSec* lock)
    : CBaseFilter(filter_name, owner, lock, GUID_NULL) {}

BaseFilter::~BaseFilter() = default;

// A constructor returns nothing, so the base reports failure through |result|. Set it to S_OK
// beforehand and test it once the pin is built.
BasePin::BasePin(LPCWSTR object_name,
                 CBaseFilter* filter,
                 CCritSec* lock,
                 HRESULT* result,
                 PIN_DIRECTION direction)
    : CBasePin(object_name, filter, lock, result, kNoPinName, direction) {}

BasePin::~BasePin() = default;

BaseInputPin::BaseInputPin(LPCWSTR object_name,
                           CBaseFilter* filter,
                           CCritSec* lock,
                           HRESULT* result)
    : CBaseInputPin(object_name, filter, lock, result, kNoPinName) {}

BaseInputPin::~BaseInputPin() = default;

BaseOutputPin::BaseOutputPin(LPCWSTR object_name,
                             CBaseFilter* filter,
                             CCritSec* lock,
                             HRESULT* result)
    : CBaseOutputPin(object_name, filter, lock, result, kNoPinName) {}

BaseOutputPin::~BaseOutputPin() = default;

RenderedInputPin::RenderedInputPin(LPCWSTR object_name,
                                   CBaseFilter* filter,
                                   CCritSec* lock,
                                   HRESULT* result)
    : CRenderedInputPin(object_name, filter, lock, result, kNoPinName) {}

RenderedInputPin::~RenderedInputPin() = default;

// No pin name is passed here, so the shared empty name does not apply to this class or to
// TransInPlaceFilter.
TransformFilter::TransformFilter(LPCWSTR filter_name,
                                 LPUNKNOWN owner,
                                 REFCLSID clsid)
    : CTransformFilter(filter_name, owner, clsid) {}

TransformFilter::~TransformFilter() = default;

// |modifies_data| tells the base whether the filter writes into the samples it is given, which
// matters when the upstream allocator is read-only.
TransInPlaceFilter::TransInPlaceFilter(LPCWSTR filter_name,
                                       LPUNKNOWN owner,
                                       REFCLSID clsid,
                                       HRESULT* result,
                                       bool modifies_data)
    : CTransInPlaceFilter(filter_name, owner, clsid, result, modifies_data) {}

TransInPlaceFilter::~TransInPlaceFilter() = default;

MemAllocator::MemAllocator(LPCWSTR name, LPUNKNOWN owner, HRESULT* result)
    : CMemAllocator(name, owner, result) {}

MemAllocator::~MemAllocator() = default;

}  // namespace base_classes_port
