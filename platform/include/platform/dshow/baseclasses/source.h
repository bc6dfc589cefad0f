// CSource and CSourceStream: a push source. Each output pin (CSourceStream)
// has a worker thread that, while the filter is active, takes buffers from
// the allocator, fills them (FillBuffer) and delivers them. FillBuffer
// returning S_FALSE ends the stream (end of stream goes downstream); a
// refused delivery stops the loop until the next command.

#ifndef PLATFORM_DSHOW_BASECLASSES_SOURCE_H_
#define PLATFORM_DSHOW_BASECLASSES_SOURCE_H_

#include <vector>

#include "platform/dshow/baseclasses/output_pin.h"
#include "platform/dshow/baseclasses/thread.h"

class CSourceStream;

class PLATFORM_EXPORT CSource : public CBaseFilter {
 public:
  CSource(LPCWSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr);
  CSource(LPCWSTR pName, LPUNKNOWN lpunk, CLSID clsid);
  // Deletes the pins still attached.
  ~CSource() override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;

  CCritSec* pStateLock() { return &m_cStateLock; }
  // Pins add themselves when made and remove themselves when deleted.
  HRESULT AddPin(CSourceStream* pStream);
  HRESULT RemovePin(CSourceStream* pStream);

 protected:
  std::vector<CSourceStream*> m_paStreams;  // Owned.
  CCritSec m_cStateLock;
};

class PLATFORM_EXPORT CSourceStream : public CAMThread, public CBaseOutputPin {
 public:
  CSourceStream(LPCWSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName);
  ~CSourceStream() override;

  // Fills a buffer with data and times: S_OK delivers it, S_FALSE ends the
  // stream, a failure ends it with EC_ERRORABORT.
  virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;
  // Worker hooks: thread start and end, and each start of delivery.
  virtual HRESULT OnThreadCreate() { return NOERROR; }
  virtual HRESULT OnThreadDestroy() { return NOERROR; }
  virtual HRESULT OnThreadStartPlay() { return NOERROR; }

  // Active starts the worker (after committing the allocator), Inactive
  // decommits and ends it.
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Accepts the types GetMediaType offers.
  HRESULT CheckMediaType(const CMediaType* pMediaType) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  // The single type of a stream that has one.
  virtual HRESULT GetMediaType(CMediaType* pMediaType);

  STDMETHODIMP QueryId(LPWSTR* Id) override;

  enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };
  HRESULT Init() { return static_cast<HRESULT>(CallWorker(CMD_INIT)); }
  HRESULT Exit() { return static_cast<HRESULT>(CallWorker(CMD_EXIT)); }
  HRESULT Run() { return static_cast<HRESULT>(CallWorker(CMD_RUN)); }
  // The pin's own Run(tStart) from the filter's Run, beside the worker's.
  using CBaseOutputPin::Run;
  HRESULT Pause() { return static_cast<HRESULT>(CallWorker(CMD_PAUSE)); }
  HRESULT Stop() { return static_cast<HRESULT>(CallWorker(CMD_STOP)); }

 protected:
  Command GetRequest() { return static_cast<Command>(CAMThread::GetRequest()); }
  BOOL CheckRequest(Command* pCom);
  DWORD ThreadProc() override;
  virtual HRESULT DoBufferProcessingLoop();

  CSource* m_pSourceFilter;
};

#endif  // PLATFORM_DSHOW_BASECLASSES_SOURCE_H_
