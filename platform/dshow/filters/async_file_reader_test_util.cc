/*
 * Serves a file's bytes to a downstream filter that pulls them. The filter owns the descriptor and
 * its one pin; the pin borrows the descriptor and does the reading. Request fills the sample
 * before it returns and queues it in done_, and WaitForNext hands samples back in queue order, so
 * callers see the asynchronous protocol though no worker thread exists. The pin's mutex_ guards
 * done_ and flushing_, while the filter's lock_ is just passed to the base classes.
 */
#include "platform/dshow/filters/async_file_reader_test_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace platform {
namespace dshow {
namespace test {

// References taken on a pin count for its filter, as CBasePin arranges, so the filter's unique_ptr
// is the sole owner of this object.
class AsyncFileReader::Pin final : public CBasePin, public IAsyncReader {
 public:
  Pin(AsyncFileReader* filter, int fd, HRESULT* phr)
      : CBasePin(L"file reader output",
                 filter,
                 &filter->lock_,
                 phr,
                 L"Out",
                 PINDIR_OUTPUT),
        fd_(fd) {}

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IAsyncReader)
      return GetInterface(static_cast<IAsyncReader*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
  }

  HRESULT CheckMediaType(const CMediaType* pmt) override {
    // Only the major type is compared, so a peer may propose a specific stream subtype although
    // GetMediaType offers GUID_NULL.
    return *pmt->Type() == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override {
    if (iPosition < 0)
      return E_INVALIDARG;
    if (iPosition > 0)
      return VFW_S_NO_MORE_ITEMS;
    pMediaType->InitMediaType();
    pMediaType->SetType(&MEDIATYPE_Stream);
    pMediaType->SetSubtype(&GUID_NULL);
    return S_OK;
  }
  // IPin and IAsyncReader share these two; an output pin gets no flush
  // from upstream, so they are the reader's.
  STDMETHODIMP BeginFlush() override {
    std::lock_guard<std::mutex> lock(mutex_);
    flushing_ = true;
    // Wakes waiters in WaitForNext, whose condition also tests flushing_; without this they would
    // sleep until their timeout.
    ready_.notify_all();
    return S_OK;
  }
  STDMETHODIMP EndFlush() override {
    std::lock_guard<std::mutex> lock(mutex_);
    flushing_ = false;
    return S_OK;
  }

  // IAsyncReader.
  STDMETHODIMP RequestAllocator(IMemAllocator* pPreferred,
                                ALLOCATOR_PROPERTIES* pProps,
                                IMemAllocator** ppActual) override {
    if (!pProps || !ppActual)
      return E_POINTER;
    *ppActual = nullptr;
    IMemAllocator* allocator = pPreferred;
    if (allocator) {
      // The caller receives a reference of its own through ppActual, so a preferred allocator
      // needs one more.
      allocator->AddRef();
    } else {
      HRESULT hr = S_OK;
      auto* made = new CMemAllocator(L"file reader allocator", nullptr, &hr);
      // A new base class object starts with a count of zero; this first reference is the one
      // handed to the caller.
      made->NonDelegatingAddRef();
      allocator = made;
    }
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = allocator->SetProperties(pProps, &actual);
    if (FAILED(hr)) {
      // Undoes the reference from either branch: it destroys an allocator made here and leaves the
      // caller's own as it was.
      allocator->Release();
      return hr;
    }
    *ppActual = allocator;
    return S_OK;
  }
  STDMETHODIMP Request(IMediaSample* pSample, DWORD_PTR dwUser) override {
    // Done before the lock is taken, so a slow read holds up neither a flush nor a waiter.
    HRESULT hr = SyncReadAligned(pSample);
    std::lock_guard<std::mutex> lock(mutex_);
    if (flushing_)
      return VFW_E_WRONG_STATE;
    done_.push_back({pSample, dwUser});
    ready_.notify_all();
    // A short read (S_FALSE) becomes S_OK here; the sample's actual data length tells how much
    // arrived.
    return FAILED(hr) ? hr : S_OK;
  }
  STDMETHODIMP WaitForNext(DWORD dwTimeout,
                           IMediaSample** ppSample,
                           DWORD_PTR* pdwUser) override {
    if (!ppSample || !pdwUser)
      return E_POINTER;
    *ppSample = nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    const bool got =
        ready_.wait_for(lock, std::chrono::milliseconds(dwTimeout),
                        [this] { return !done_.empty() || flushing_; });
    // Queued samples come out even during a flush, with VFW_E_WRONG_STATE, so the caller gets its
    // pointers back. With an empty queue, a true |got| can only mean a flush.
    if (!done_.empty()) {
      *ppSample = done_.front().first;
      *pdwUser = done_.front().second;
      done_.pop_front();
      return flushing_ ? VFW_E_WRONG_STATE : S_OK;
    }
    return got ? VFW_E_WRONG_STATE : VFW_E_TIMEOUT;
  }
  STDMETHODIMP SyncReadAligned(IMediaSample* pSample) override {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    if (FAILED(pSample->GetTime(&start, &stop)))
      return E_INVALIDARG;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    // Sample times carry byte positions multiplied by UNITS (10,000,000). A start of
    // 40,960,000,000 and a stop of 81,920,000,000 mean 4096 bytes at offset 4096.
    const LONGLONG position = start / UNITS;
    const LONG length = static_cast<LONG>((stop - start) / UNITS);
    const ssize_t n = pread(fd_, data, length, position);
    if (n < 0)
      return E_FAIL;
    pSample->SetActualDataLength(static_cast<LONG>(n));
    return n == length ? S_OK : S_FALSE;
  }
  STDMETHODIMP SyncRead(LONGLONG llPosition,
                        LONG lLength,
                        BYTE* pBuffer) override {
    if (!pBuffer || lLength < 0 || llPosition < 0)
      return E_INVALIDARG;
    // pread leaves the descriptor's own offset alone, so calls from several threads do not disturb
    // each other. Asking for 100 bytes at offset 50 of a 120-byte file reads 70 and gives S_FALSE.
    const ssize_t n = pread(fd_, pBuffer, lLength, llPosition);
    if (n < 0)
      return E_FAIL;
    return n == lLength ? S_OK : S_FALSE;
  }
  STDMETHODIMP Length(LONGLONG* pTotal, LONGLONG* pAvailable) override {
    if (!pTotal || !pAvailable)
      return E_POINTER;
    struct stat st;
    if (fstat(fd_, &st) != 0)
      return E_FAIL;
    *pTotal = *pAvailable = st.st_size;
    return S_OK;
  }

 private:
  const int fd_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool flushing_ = false;
  std::deque<std::pair<IMediaSample*, DWORD_PTR>> done_;
};

AsyncFileReader* AsyncFileReader::Create(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  auto* reader = new AsyncFileReader(fd);
  reader->NonDelegatingAddRef();
  return reader;
}

AsyncFileReader::AsyncFileReader(int fd)
    : CBaseFilter(L"async file reader", nullptr, &lock_, GUID_NULL), fd_(fd) {
  HRESULT hr = S_OK;
  pin_ = std::make_unique<Pin>(this, fd_, &hr);
}

AsyncFileReader::~AsyncFileReader() {
  // The pin uses the descriptor without owning it, so it goes before the close.
  pin_.reset();
  close(fd_);
}

// Neither this nor OutputPin adds a reference: the pointer is borrowed and lasts as long as the
// filter.
CBasePin* AsyncFileReader::GetPin(int n) {
  return n == 0 ? pin_.get() : nullptr;
}

IPin* AsyncFileReader::OutputPin() {
  return pin_.get();
}

}  // namespace test
}  // namespace dshow
}  // namespace platform
