// The copying transform and the in-place transform.

#include <string.h>

#include <algorithm>
#include <chrono>

#include "dshow_filters/test_filters.h"

namespace dshow_test {

// ---------------------------------------------------------------------------
// CopyTransform

CopyTransform::CopyTransform(LPUNKNOWN outer)
    : CTransformFilter(L"copy transform", outer, GUID_NULL) {}

// The base class starts the count at zero, so this gives the caller the one reference it owns. It
// is taken on the filter itself, not on the outer object.
CopyTransform* CopyTransform::Create(LPUNKNOWN outer) {
  auto* filter = new CopyTransform(outer);
  filter->NonDelegatingAddRef();
  return filter;
}

HRESULT CopyTransform::CheckInputType(const CMediaType* mtIn) {
  return IsMonoPcm16(mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CopyTransform::CheckTransform(const CMediaType* mtIn,
                                      const CMediaType* mtOut) {
  // Transform copies bytes without converting them, so both sides must have the same type.
  return *mtIn == *mtOut ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Starts from what the downstream pin asks and raises it to the upstream allocator's size, so a
// full input sample fits an output one. A request of 1 buffer of 0 bytes with 4 of 8192 upstream
// becomes 4 of 8192; with no input allocator it becomes 2 of 2 bytes.
HRESULT CopyTransform::DecideBufferSize(IMemAllocator* pAllocator,
                                        ALLOCATOR_PROPERTIES* pprop) {
  ALLOCATOR_PROPERTIES request = *pprop, upstream = {}, actual = {};
  IMemAllocator* input = InputPin()->PeekAllocator();
  if (input && SUCCEEDED(input->GetProperties(&upstream))) {
    request.cBuffers = std::max(request.cBuffers, upstream.cBuffers);
    request.cbBuffer = std::max(request.cbBuffer, upstream.cbBuffer);
  }
  request.cBuffers = std::max<LONG>(request.cBuffers, 2);
  request.cbBuffer = std::max<LONG>(request.cbBuffer, 2);
  request.cbAlign = std::max<LONG>(request.cbAlign, 1);
  HRESULT hr = pAllocator->SetProperties(&request, &actual);
  if (FAILED(hr))
    return hr;
  // SetProperties can succeed and still grant less than was asked, so the granted size is checked.
  return actual.cbBuffer >= request.cbBuffer ? S_OK : E_FAIL;
}

// Offers a single output type, the one the input is connected with, which is what CheckTransform
// accepts.
HRESULT CopyTransform::GetMediaType(int iPosition, CMediaType* pMediaType) {
  if (iPosition < 0)
    return E_INVALIDARG;
  if (iPosition > 0)
    return VFW_S_NO_MORE_ITEMS;
  *pMediaType = InputPin()->CurrentMediaType();
  return S_OK;
}

HRESULT CopyTransform::Transform(IMediaSample* pIn, IMediaSample* pOut) {
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  pIn->GetPointer(&from);
  pOut->GetPointer(&to);
  // The bytes in use count here, not the buffer's capacity. A sample too long for the output fails
  // before anything is copied.
  LONG length = pIn->GetActualDataLength();
  if (length > pOut->GetSize())
    return E_FAIL;
  memcpy(to, from, static_cast<size_t>(length));
  return pOut->SetActualDataLength(length);
}

// The base class calls this when the filter leaves the stopped state, and StopStreaming when it
// returns there, so the two counters show whole streaming runs.
HRESULT CopyTransform::StartStreaming() {
  ++starts;
  return S_OK;
}

HRESULT CopyTransform::StopStreaming() {
  ++stops;
  return S_OK;
}

// ---------------------------------------------------------------------------
// OffsetTransform

OffsetTransform::OffsetTransform(LPUNKNOWN outer)
    : CTransInPlaceFilter(L"offset transform", outer, GUID_NULL, nullptr) {}

OffsetTransform* OffsetTransform::Create(LPUNKNOWN outer) {
  auto* filter = new OffsetTransform(outer);
  filter->NonDelegatingAddRef();
  return filter;
}

HRESULT OffsetTransform::CheckInputType(const CMediaType* mtIn) {
  return IsMonoPcm16(mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Held samples never reach the base class, so they are neither changed nor delivered. With
// samples_to_hold at 3, three calls return S_FALSE, a success code, and the fourth goes through.
HRESULT OffsetTransform::Receive(IMediaSample* pSample) {
  if (samples_to_hold > 0) {
    --samples_to_hold;
    return S_FALSE;
  }
  return CTransInPlaceFilter::Receive(pSample);
}

HRESULT OffsetTransform::Transform(IMediaSample* pSample) {
  BYTE* data = nullptr;
  pSample->GetPointer(&data);
  // Two bytes make a sample; an odd last byte stays as it is, so 7 bytes give 3 samples.
  LONG count = pSample->GetActualDataLength() / 2;
  for (LONG i = 0; i < count; ++i) {
    int16_t value;
    memcpy(&value, data + 2 * i, sizeof(value));
    // The sum is narrowed back to 16 bits, so it wraps instead of clamping: 32768 becomes -32768.
    value = static_cast<int16_t>(value + kOffset);
    memcpy(data + 2 * i, &value, sizeof(value));
  }
  return S_OK;
}

}  // namespace dshow_test
