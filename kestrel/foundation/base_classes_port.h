// The library's own layer over the filter base classes: every filter, pin
// and allocator of the core derives from these rather than from the base
// classes directly, so that the constructor arguments the core never varies
// (the filter's class id, the pin names) are fixed in one place. Everything
// else is the base class's own.

#ifndef KESTREL_FOUNDATION_BASE_CLASSES_PORT_H_
#define KESTREL_FOUNDATION_BASE_CLASSES_PORT_H_

#include "platform/dshow/baseclasses.h"

namespace base_classes_port {

// The core's filters are never created by class id, so they all answer
// GUID_NULL to GetClassID.
class BaseFilter : public CBaseFilter {
 public:
  // |lock| belongs to the derived filter and must outlive this base (see
  // LockHolder).
  BaseFilter(LPCWSTR filter_name, LPUNKNOWN owner, CCritSec* lock);
  ~BaseFilter() override;
};

// The core's pins all carry an empty name.
class BasePin : public CBasePin {
 public:
  BasePin(LPCWSTR object_name,
          CBaseFilter* filter,
          CCritSec* lock,
          HRESULT* result,
          PIN_DIRECTION direction);
  ~BasePin() override;
};

class BaseInputPin : public CBaseInputPin {
 public:
  BaseInputPin(LPCWSTR object_name,
               CBaseFilter* filter,
               CCritSec* lock,
               HRESULT* result);
  ~BaseInputPin() override;
};

class BaseOutputPin : public CBaseOutputPin {
 public:
  BaseOutputPin(LPCWSTR object_name,
                CBaseFilter* filter,
                CCritSec* lock,
                HRESULT* result);
  ~BaseOutputPin() override;
};

class RenderedInputPin : public CRenderedInputPin {
 public:
  RenderedInputPin(LPCWSTR object_name,
                   CBaseFilter* filter,
                   CCritSec* lock,
                   HRESULT* result);
  ~RenderedInputPin() override;
};

class TransformFilter : public CTransformFilter {
 public:
  TransformFilter(LPCWSTR filter_name, LPUNKNOWN owner, REFCLSID clsid);
  ~TransformFilter() override;
};

class TransInPlaceFilter : public CTransInPlaceFilter {
 public:
  TransInPlaceFilter(LPCWSTR filter_name,
                     LPUNKNOWN owner,
                     REFCLSID clsid,
                     HRESULT* result,
                     bool modifies_data = true);
  ~TransInPlaceFilter() override;
};

class MemAllocator : public CMemAllocator {
 public:
  MemAllocator(LPCWSTR name, LPUNKNOWN owner, HRESULT* result);
  ~MemAllocator() override;
};

}  // namespace base_classes_port

#endif  // KESTREL_FOUNDATION_BASE_CLASSES_PORT_H_
