// DirectShow interfaces in the platform's slot order.

#ifndef PLATFORM_DSHOW_INTERFACES_H_
#define PLATFORM_DSHOW_INTERFACES_H_

#include "platform/com.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/media_types.h"
#include "platform/moniker.h"
#include "platform/oleauto.h"

// Fixes the binary contract through which a filter graph, its filters and their pins talk, as pure
// virtual COM interfaces plus the structures and flags they pass. The graph holds filters, a
// filter exposes pins, and an output pin connected to an input pin agrees a media type, then an
// allocator. Buffers from that allocator travel through IMemInputPin::Receive, while end of
// stream, flushes and segments travel through IPin. Callers reach methods by vtable slot, so
// inserting or swapping declarations makes existing binaries call the wrong method. The forward
// declarations let the interfaces name one another in any order.
struct IBaseFilter;
struct IEnumFilters;
struct IEnumMediaTypes;
struct IEnumPins;
struct IFilterGraph;
struct IMediaSample;
struct IMemAllocator;
struct IPin;
struct IReferenceClock;

#define MAX_PIN_NAME 128
// Counts the terminator, so a name has at most 127 characters. pGraph follows the array in
// FILTER_INFO, so another length would move that field.
#define MAX_FILTER_NAME 128

typedef enum _PinDirection {
  PINDIR_INPUT = 0,
  PINDIR_OUTPUT = 1
} PIN_DIRECTION;

// Paused lies between the other two: data already flows in it, which is why CTransformFilter
// starts streaming in Pause and not in Run.
typedef enum _FilterState {
  State_Stopped = 0,
  State_Paused = 1,
  State_Running = 2
} FILTER_STATE;

// Whoever receives a filled structure must Release pFilter, or the filter stays alive.
typedef struct _PinInfo {
  IBaseFilter* pFilter;  // AddRef'd
  PIN_DIRECTION dir;
  WCHAR achName[MAX_PIN_NAME];
} PIN_INFO;

typedef struct _FilterInfo {
  WCHAR achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;  // AddRef'd, may be NULL
} FILTER_INFO;

// cbBuffer leaves out the prefix: 4 buffers of 1000 bytes with a 16-byte prefix need at least 4 *
// 1016 = 4064 bytes before alignment padding. A cbAlign of 1 asks for no alignment.
typedef struct _AllocatorProperties {
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
} ALLOCATOR_PROPERTIES;

typedef DWORD_PTR HSEMAPHORE;
typedef DWORD_PTR HEVENT;
// Handles cross the Automation interfaces as integers of pointer width; a plain LONG would cut
// them on 64-bit builds.
typedef LONG_PTR OAEVENT;
typedef LONG_PTR OAHWND;
// Automation booleans (IMediaPosition::CanSeekForward, ...).
#define OATRUE (-1)
// Test results against this value, not against TRUE: OATRUE is -1, so a comparison with 1 fails
// for a true answer.
#define OAFALSE (0)
typedef LONG OAFilterState;

typedef enum { Famine = 0, Flood = 1 } QualityMessageType;
// A Proportion of 800 asks for 800 / 1000 = 80% of the present rate. Late is in 100-nanosecond
// units, so 400000 means 40 ms late; a negative value means early.
typedef struct {
  QualityMessageType Type;
  LONG Proportion;  // 1000 = normal
  REFERENCE_TIME Late;
  REFERENCE_TIME TimeStamp;
} Quality;

// IMemAllocator::GetBuffer flags.
#define AM_GBF_PREVFRAMESKIPPED 1
#define AM_GBF_NOTASYNCPOINT 2
// Without this flag GetBuffer blocks until a buffer comes back or the allocator is decommitted;
// with it, the call fails at once when no buffer is free.
#define AM_GBF_NOWAIT 4
#define AM_GBF_NODDSURFACELOCK 8

// IMediaSample2 properties.
enum tagAM_SAMPLE_PROPERTY_FLAGS {
  // The AM_SAMPLE_ values are bits of dwSampleFlags. The two time bits are separate because a
  // sample may have a start but no stop: 0x10 validates tStart alone, 0x110 both tStart and tStop.
  AM_SAMPLE_SPLICEPOINT = 0x1,
  AM_SAMPLE_PREROLL = 0x2,
  AM_SAMPLE_DATADISCONTINUITY = 0x4,
  AM_SAMPLE_TYPECHANGED = 0x8,
  AM_SAMPLE_TIMEVALID = 0x10,
  AM_SAMPLE_TIMEDISCONTINUITY = 0x40,
  AM_SAMPLE_FLUSH_ON_PAUSE = 0x80,
  AM_SAMPLE_STOPVALID = 0x100,
  AM_SAMPLE_ENDOFSTREAM = 0x200,
  // The two AM_STREAM_ values are dwStreamId numbers, not flags. AM_STREAM_CONTROL equals
  // AM_SAMPLE_SPLICEPOINT numerically, so mixing the two fields compiles but misreads the sample.
  AM_STREAM_MEDIA = 0,
  AM_STREAM_CONTROL = 1
};

// Get and set calls pass a byte count and may cover just the leading fields, so the field order
// matters. pMediaType obtained this way still belongs to the sample and must not be freed, unlike
// the copy from IMediaSample::GetMediaType.
typedef struct tagAM_SAMPLE2_PROPERTIES {
  DWORD cbData;
  DWORD dwTypeSpecificFlags;
  DWORD dwSampleFlags;
  LONG lActual;
  REFERENCE_TIME tStart;
  REFERENCE_TIME tStop;
  DWORD dwStreamId;
  AM_MEDIA_TYPE* pMediaType;
  BYTE* pbBuffer;
  LONG cbBuffer;
} AM_SAMPLE2_PROPERTIES;

// IMediaSeeking.
enum AM_SEEKING_SEEKING_CAPABILITIES {
  AM_SEEKING_CanSeekAbsolute = 0x1,
  AM_SEEKING_CanSeekForwards = 0x2,
  AM_SEEKING_CanSeekBackwards = 0x4,
  AM_SEEKING_CanGetCurrentPos = 0x8,
  AM_SEEKING_CanGetStopPos = 0x10,
  AM_SEEKING_CanGetDuration = 0x20,
  AM_SEEKING_CanPlayBackwards = 0x40,
  AM_SEEKING_CanDoSegments = 0x80,
  AM_SEEKING_Source = 0x100
};
enum AM_SEEKING_SEEKING_FLAGS {
  AM_SEEKING_NoPositioning = 0,
  AM_SEEKING_AbsolutePositioning = 0x1,
  AM_SEEKING_RelativePositioning = 0x2,
  // Shares both bits with absolute (1) and relative (2), so mask with
  // AM_SEEKING_PositioningBitsMask and compare; testing bit 0x1 alone would take 3 for absolute.
  // As a stop flag it counts from the new current position: current 50000000 and stop 20000000 end
  // at 70000000.
  AM_SEEKING_IncrementalPositioning = 0x3,
  AM_SEEKING_PositioningBitsMask = 0x3,
  AM_SEEKING_SeekToKeyFrame = 0x4,
  AM_SEEKING_ReturnTime = 0x8,
  AM_SEEKING_Segment = 0x10,
  AM_SEEKING_NoFlush = 0x20
};

// IAMFilterMiscFlags.
enum _AM_FILTER_MISC_FLAGS {
  AM_FILTER_MISC_FLAGS_IS_RENDERER = 0x1,
  AM_FILTER_MISC_FLAGS_IS_SOURCE = 0x2
};

// IAMStreamSelect.
#define AMSTREAMSELECTINFO_ENABLED 0x1
#define AMSTREAMSELECTINFO_EXCLUSIVE 0x2
#define AMSTREAMSELECTENABLE_ENABLE 0x1
#define AMSTREAMSELECTENABLE_ENABLEALL 0x2

// IAMAudioRendererStats parameters.
enum _AM_AUDIO_RENDERER_STAT_PARAM {
  AM_AUDREND_STAT_PARAM_BREAK_COUNT = 1,
  AM_AUDREND_STAT_PARAM_SLAVE_MODE = 2,
  AM_AUDREND_STAT_PARAM_SILENCE_DUR = 3,
  AM_AUDREND_STAT_PARAM_LAST_BUFFER_DUR = 4,
  AM_AUDREND_STAT_PARAM_DISCONTINUITIES = 5,
  AM_AUDREND_STAT_PARAM_SLAVE_RATE = 6,
  AM_AUDREND_STAT_PARAM_SLAVE_DROPWRITE_DUR = 7,
  AM_AUDREND_STAT_PARAM_SLAVE_HIGHLOWERROR = 8,
  AM_AUDREND_STAT_PARAM_SLAVE_LASTHIGHLOWERROR = 9,
  AM_AUDREND_STAT_PARAM_SLAVE_ACCUMERROR = 10,
  AM_AUDREND_STAT_PARAM_BUFFERFULLNESS = 11,
  AM_AUDREND_STAT_PARAM_JITTER = 12
};

// IMediaEventEx::SetNotifyFlags.
#define AM_MEDIAEVENT_NONOTIFY 0x01

struct IReferenceClock : public IUnknown {
  // Must not run backwards. S_FALSE means the time is unchanged since the last call and is still a
  // success.
  STDMETHOD(GetTime)(REFERENCE_TIME* pTime) PURE;
  // Signals the event |hEvent| (a kernel event HANDLE) once at
  // baseTime + streamTime.
  STDMETHOD(AdviseTime)
  (REFERENCE_TIME baseTime,
   REFERENCE_TIME streamTime,
   HEVENT hEvent,
   DWORD_PTR* pdwAdviseCookie) PURE;
  // Releases the semaphore |hSemaphore| every periodTime from startTime.
  STDMETHOD(AdvisePeriodic)
  (REFERENCE_TIME startTime,
   REFERENCE_TIME periodTime,
   HSEMAPHORE hSemaphore,
   DWORD_PTR* pdwAdviseCookie) PURE;
  // A periodic request runs until cancelled here, while a one-shot request ends once signalled.
  // Cancel before closing the handle that the clock would signal.
  STDMETHOD(Unadvise)(DWORD_PTR dwAdviseCookie) PURE;
};

// IPersist adds GetClassID before these methods, so counting from 0 Stop is slot 4 and
// IBaseFilter::EnumPins slot 10.
struct IMediaFilter : public IPersist {
  STDMETHOD(Stop)() PURE;
  STDMETHOD(Pause)() PURE;
  // tStart is the clock time at which stream time is zero: a sample stamped 5000000 is due when
  // the clock reads tStart + 5000000.
  STDMETHOD(Run)(REFERENCE_TIME tStart) PURE;
  // An unfinished transition is reported by a success code, VFW_S_STATE_INTERMEDIATE, so SUCCEEDED
  // alone does not prove that the state was reached.
  STDMETHOD(GetState)(DWORD dwMilliSecsTimeout, FILTER_STATE* State) PURE;
  STDMETHOD(SetSyncSource)(IReferenceClock* pClock) PURE;
  STDMETHOD(GetSyncSource)(IReferenceClock** pClock) PURE;
};

struct IBaseFilter : public IMediaFilter {
  STDMETHOD(EnumPins)(IEnumPins** ppEnum) PURE;
  STDMETHOD(FindPin)(LPCWSTR Id, IPin** ppPin) PURE;
  STDMETHOD(QueryFilterInfo)(FILTER_INFO* pInfo) PURE;
  // The filter keeps pGraph without a reference, since the graph already holds the filter and a
  // cycle would keep both alive. NULL means that the filter is leaving.
  STDMETHOD(JoinFilterGraph)(IFilterGraph* pGraph, LPCWSTR pName) PURE;
  STDMETHOD(QueryVendorInfo)(LPWSTR* pVendorInfo) PURE;
};

struct IPin : public IUnknown {
  // Called on the output pin, which settles on a type and then calls ReceiveConnection on the
  // input pin. pmt may be NULL or partial, leaving the choice to the pins.
  STDMETHOD(Connect)(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) PURE;
  STDMETHOD(ReceiveConnection)(IPin* pConnector, const AM_MEDIA_TYPE* pmt) PURE;
  // Breaks this side only; the peer needs its own call, or it still believes it is connected.
  STDMETHOD(Disconnect)() PURE;
  STDMETHOD(ConnectedTo)(IPin** pPin) PURE;
  // Fills the caller's structure with a copy whose format block the caller releases with
  // FreeMediaType.
  STDMETHOD(ConnectionMediaType)(AM_MEDIA_TYPE* pmt) PURE;
  STDMETHOD(QueryPinInfo)(PIN_INFO* pInfo) PURE;
  STDMETHOD(QueryDirection)(PIN_DIRECTION* pPinDir) PURE;
  STDMETHOD(QueryId)(LPWSTR* Id) PURE;
  // Refusal is S_FALSE, which passes SUCCEEDED; compare with S_OK.
  STDMETHOD(QueryAccept)(const AM_MEDIA_TYPE* pmt) PURE;
  STDMETHOD(EnumMediaTypes)(IEnumMediaTypes** ppEnum) PURE;
  STDMETHOD(QueryInternalConnections)(IPin** apPin, ULONG* nPin) PURE;
  STDMETHOD(EndOfStream)() PURE;
  // Arrives outside the streaming thread and must release a Receive blocked downstream, so waiting
  // here for the streaming lock would deadlock. Samples are refused until EndFlush.
  STDMETHOD(BeginFlush)() PURE;
  STDMETHOD(EndFlush)() PURE;
  STDMETHOD(NewSegment)
  (REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) PURE;
};

struct IEnumPins : public IUnknown {
  STDMETHOD(Next)(ULONG cPins, IPin** ppPins, ULONG* pcFetched) PURE;
  STDMETHOD(Skip)(ULONG cPins) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumPins** ppEnum) PURE;
};

struct IEnumMediaTypes : public IUnknown {
  // Returned types are allocated for the caller, who frees them with DeleteMediaType. Fewer than
  // cMediaTypes gives S_FALSE.
  STDMETHOD(Next)
  (ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) PURE;
  STDMETHOD(Skip)(ULONG cMediaTypes) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumMediaTypes** ppEnum) PURE;
};

struct IEnumFilters : public IUnknown {
  STDMETHOD(Next)
  (ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) PURE;
  STDMETHOD(Skip)(ULONG cFilters) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumFilters** ppEnum) PURE;
};

struct IFilterGraph : public IUnknown {
  STDMETHOD(AddFilter)(IBaseFilter* pFilter, LPCWSTR pName) PURE;
  STDMETHOD(RemoveFilter)(IBaseFilter* pFilter) PURE;
  STDMETHOD(EnumFilters)(IEnumFilters** ppEnum) PURE;
  STDMETHOD(FindFilterByName)(LPCWSTR pName, IBaseFilter** ppFilter) PURE;
  STDMETHOD(ConnectDirect)
  (IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) PURE;
  // Breaks and remakes the connection later, on another thread, so a pin may ask for it while it
  // is still completing a connection.
  STDMETHOD(Reconnect)(IPin* ppin) PURE;
  STDMETHOD(Disconnect)(IPin* ppin) PURE;
  STDMETHOD(SetDefaultSyncSource)() PURE;
};

struct IGraphBuilder : public IFilterGraph {
  STDMETHOD(Connect)(IPin* ppinOut, IPin* ppinIn) PURE;
  STDMETHOD(Render)(IPin* ppinOut) PURE;
  STDMETHOD(RenderFile)(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) PURE;
  STDMETHOD(AddSourceFilter)
  (LPCWSTR lpcwstrFileName,
   LPCWSTR lpcwstrFilterName,
   IBaseFilter** ppFilter) PURE;
  STDMETHOD(SetLogFile)(DWORD_PTR hFile) PURE;
  STDMETHOD(Abort)() PURE;
  // Polled during long graph building; S_FALSE after Abort tells the caller to give up.
  STDMETHOD(ShouldOperationContinue)() PURE;
};

struct IFilterGraph2 : public IGraphBuilder {
  STDMETHOD(AddSourceFilterForMoniker)
  (IMoniker* pMoniker,
   IBindCtx* pCtx,
   LPCWSTR lpcwstrFilterName,
   IBaseFilter** ppFilter) PURE;
  STDMETHOD(ReconnectEx)(IPin* ppin, const AM_MEDIA_TYPE* pmt) PURE;
  STDMETHOD(RenderEx)
  (IPin* pPinOut, DWORD dwFlags, DWORD* pvContext) PURE;
};

struct IMediaSample : public IUnknown {
  STDMETHOD(GetPointer)(BYTE** ppBuffer) PURE;
  // The capacity of the buffer; GetActualDataLength gives the valid bytes within it.
  STDMETHOD_(LONG, GetSize)() PURE;
  STDMETHOD(GetTime)(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) PURE;
  STDMETHOD(SetTime)(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) PURE;
  STDMETHOD(IsSyncPoint)() PURE;
  STDMETHOD(SetSyncPoint)(BOOL bIsSyncPoint) PURE;
  STDMETHOD(IsPreroll)() PURE;
  STDMETHOD(SetPreroll)(BOOL bIsPreroll) PURE;
  STDMETHOD_(LONG, GetActualDataLength)() PURE;
  STDMETHOD(SetActualDataLength)(LONG lLen) PURE;
  // S_FALSE with a NULL type means that the format has not changed. Otherwise the caller frees the
  // copy with DeleteMediaType.
  STDMETHOD(GetMediaType)(AM_MEDIA_TYPE** ppMediaType) PURE;
  STDMETHOD(SetMediaType)(AM_MEDIA_TYPE* pMediaType) PURE;
  STDMETHOD(IsDiscontinuity)() PURE;
  STDMETHOD(SetDiscontinuity)(BOOL bDiscontinuity) PURE;
  STDMETHOD(GetMediaTime)(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) PURE;
  STDMETHOD(SetMediaTime)(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) PURE;
};

struct IMediaSample2 : public IMediaSample {
  STDMETHOD(GetProperties)(DWORD cbProperties, BYTE* pbProperties) PURE;
  STDMETHOD(SetProperties)(DWORD cbProperties, const BYTE* pbProperties) PURE;
};

struct IMemAllocator : public IUnknown {
  // Fails while the allocator is committed. The allocator may grant other values than requested,
  // so check pActual before relying on a size.
  STDMETHOD(SetProperties)
  (ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) PURE;
  STDMETHOD(GetProperties)(ALLOCATOR_PROPERTIES* pProps) PURE;
  STDMETHOD(Commit)() PURE;
  // Wakes threads waiting in GetBuffer and makes later requests fail. Samples still held elsewhere
  // stay valid until released.
  STDMETHOD(Decommit)() PURE;
  STDMETHOD(GetBuffer)
  (IMediaSample** ppBuffer,
   REFERENCE_TIME* pStartTime,
   REFERENCE_TIME* pEndTime,
   DWORD dwFlags) PURE;
  STDMETHOD(ReleaseBuffer)(IMediaSample* pBuffer) PURE;
};

struct IMemInputPin : public IUnknown {
  STDMETHOD(GetAllocator)(IMemAllocator** ppAllocator) PURE;
  STDMETHOD(NotifyAllocator)(IMemAllocator* pAllocator, BOOL bReadOnly) PURE;
  STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES* pProps) PURE;
  // S_FALSE tells the sender to stop sending, although it passes SUCCEEDED. A receiver that keeps
  // the sample after returning must AddRef it.
  STDMETHOD(Receive)(IMediaSample* pSample) PURE;
  STDMETHOD(ReceiveMultiple)
  (IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed) PURE;
  STDMETHOD(ReceiveCanBlock)() PURE;
};

struct IAsyncReader : public IUnknown {
  STDMETHOD(RequestAllocator)
  (IMemAllocator* pPreferred,
   ALLOCATOR_PROPERTIES* pProps,
   IMemAllocator** ppActual) PURE;
  // The sample's times carry the byte range, multiplied by UNITS: offset 4096 is written as
  // 40960000000. dwUser comes back from WaitForNext to identify the request.
  STDMETHOD(Request)(IMediaSample* pSample, DWORD_PTR dwUser) PURE;
  STDMETHOD(WaitForNext)
  (DWORD dwTimeout, IMediaSample** ppSample, DWORD_PTR* pdwUser) PURE;
  STDMETHOD(SyncReadAligned)(IMediaSample* pSample) PURE;
  STDMETHOD(SyncRead)(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) PURE;
  STDMETHOD(Length)(LONGLONG* pTotal, LONGLONG* pAvailable) PURE;
  STDMETHOD(BeginFlush)() PURE;
  STDMETHOD(EndFlush)() PURE;
};

struct IQualityControl : public IUnknown {
  STDMETHOD(Notify)(IBaseFilter* pSelf, Quality q) PURE;
  STDMETHOD(SetSink)(IQualityControl* piqc) PURE;
};

struct IMediaSeeking : public IUnknown {
  STDMETHOD(GetCapabilities)(DWORD* pCapabilities) PURE;
  STDMETHOD(CheckCapabilities)(DWORD* pCapabilities) PURE;
  STDMETHOD(IsFormatSupported)(const GUID* pFormat) PURE;
  STDMETHOD(QueryPreferredFormat)(GUID* pFormat) PURE;
  STDMETHOD(GetTimeFormat)(GUID* pFormat) PURE;
  STDMETHOD(IsUsingTimeFormat)(const GUID* pFormat) PURE;
  STDMETHOD(SetTimeFormat)(const GUID* pFormat) PURE;
  STDMETHOD(GetDuration)(LONGLONG* pDuration) PURE;
  STDMETHOD(GetStopPosition)(LONGLONG* pStop) PURE;
  STDMETHOD(GetCurrentPosition)(LONGLONG* pCurrent) PURE;
  STDMETHOD(ConvertTimeFormat)
  (LONGLONG* pTarget,
   const GUID* pTargetFormat,
   LONGLONG Source,
   const GUID* pSourceFormat) PURE;
  // Both pointers can be written as well as read: with AM_SEEKING_ReturnTime the position comes
  // back as a reference time.
  STDMETHOD(SetPositions)
  (LONGLONG* pCurrent,
   DWORD dwCurrentFlags,
   LONGLONG* pStop,
   DWORD dwStopFlags) PURE;
  STDMETHOD(GetPositions)(LONGLONG* pCurrent, LONGLONG* pStop) PURE;
  STDMETHOD(GetAvailable)(LONGLONG* pEarliest, LONGLONG* pLatest) PURE;
  STDMETHOD(SetRate)(double dRate) PURE;
  STDMETHOD(GetRate)(double* pdRate) PURE;
  STDMETHOD(GetPreroll)(LONGLONG* pllPreroll) PURE;
};

// Times here are seconds in a double, whereas IMediaSeeking's default format counts 100-nanosecond
// units: 1.5 here is 15000000 there.
struct IMediaPosition : public IDispatch {
  STDMETHOD(get_Duration)(REFTIME* plength) PURE;
  STDMETHOD(put_CurrentPosition)(REFTIME llTime) PURE;
  STDMETHOD(get_CurrentPosition)(REFTIME* pllTime) PURE;
  STDMETHOD(get_StopTime)(REFTIME* pllTime) PURE;
  STDMETHOD(put_StopTime)(REFTIME llTime) PURE;
  STDMETHOD(get_PrerollTime)(REFTIME* pllTime) PURE;
  STDMETHOD(put_PrerollTime)(REFTIME llTime) PURE;
  STDMETHOD(put_Rate)(double dRate) PURE;
  STDMETHOD(get_Rate)(double* pdRate) PURE;
  STDMETHOD(CanSeekForward)(LONG* pCanSeekForward) PURE;
  STDMETHOD(CanSeekBackward)(LONG* pCanSeekBackward) PURE;
};

struct IMediaControl : public IDispatch {
  STDMETHOD(Run)() PURE;
  STDMETHOD(Pause)() PURE;
  STDMETHOD(Stop)() PURE;
  STDMETHOD(GetState)(LONG msTimeout, OAFilterState* pfs) PURE;
  STDMETHOD(RenderFile)(BSTR strFilename) PURE;
  STDMETHOD(AddSourceFilter)(BSTR strFilename, IDispatch** ppUnk) PURE;
  STDMETHOD(get_FilterCollection)(IDispatch** ppUnk) PURE;
  STDMETHOD(get_RegFilterCollection)(IDispatch** ppUnk) PURE;
  STDMETHOD(StopWhenReady)() PURE;
};

struct IMediaEvent : public IDispatch {
  STDMETHOD(GetEventHandle)(OAEVENT* hEvent) PURE;
  // Parameters may hold strings or references, so pass each retrieved event to FreeEventParams,
  // with the same code and values.
  STDMETHOD(GetEvent)
  (LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) PURE;
  STDMETHOD(WaitForCompletion)(LONG msTimeout, LONG* pEvCode) PURE;
  STDMETHOD(CancelDefaultHandling)(LONG lEvCode) PURE;
  STDMETHOD(RestoreDefaultHandling)(LONG lEvCode) PURE;
  STDMETHOD(FreeEventParams)
  (LONG lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) PURE;
};

struct IMediaEventEx : public IMediaEvent {
  STDMETHOD(SetNotifyWindow)
  (OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) PURE;
  STDMETHOD(SetNotifyFlags)(LONG lNoNotifyFlags) PURE;
  STDMETHOD(GetNotifyFlags)(LONG* lplNoNotifyFlags) PURE;
};

struct IMediaEventSink : public IUnknown {
  STDMETHOD(Notify)
  (LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) PURE;
};

struct IBasicAudio : public IDispatch {
  // Hundredths of a decibel: -10000 (silence) .. 0.
  STDMETHOD(put_Volume)(LONG lVolume) PURE;
  STDMETHOD(get_Volume)(LONG* plVolume) PURE;
  // -10000 (left only) .. 10000 (right only).
  STDMETHOD(put_Balance)(LONG lBalance) PURE;
  STDMETHOD(get_Balance)(LONG* plBalance) PURE;
};

struct IAMAudioRendererStats : public IUnknown {
  STDMETHOD(GetStatParam)
  (DWORD dwParam, DWORD* pdwParam1, DWORD* pdwParam2) PURE;
};

struct IAMFilterMiscFlags : public IUnknown {
  STDMETHOD_(ULONG, GetMiscFlags)() PURE;
};

struct IAMovieSetup : public IUnknown {
  STDMETHOD(Register)() PURE;
  STDMETHOD(Unregister)() PURE;
};

// Sound-device objects are not provided: their pointers stay opaque.
typedef struct IDirectSound* LPDIRECTSOUND;
typedef struct IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

struct IAMDirectSound : public IUnknown {
  STDMETHOD(GetDirectSoundInterface)(LPDIRECTSOUND* lplpds) PURE;
  STDMETHOD(GetPrimaryBufferInterface)(LPDIRECTSOUNDBUFFER* lplpdsb) PURE;
  STDMETHOD(GetSecondaryBufferInterface)(LPDIRECTSOUNDBUFFER* lplpdsb) PURE;
  STDMETHOD(ReleaseDirectSoundInterface)(LPDIRECTSOUND lpds) PURE;
  STDMETHOD(ReleasePrimaryBufferInterface)(LPDIRECTSOUNDBUFFER lpdsb) PURE;
  STDMETHOD(ReleaseSecondaryBufferInterface)(LPDIRECTSOUNDBUFFER lpdsb) PURE;
  STDMETHOD(SetFocusWindow)(HWND hwnd, BOOL bMixingOnOrOff) PURE;
  STDMETHOD(GetFocusWindow)(HWND* phwnd, BOOL* pbMixingOnOrOff) PURE;
};

struct IAMStreamSelect : public IUnknown {
  STDMETHOD(Count)(DWORD* pcStreams) PURE;
  STDMETHOD(Info)
  (LONG lIndex,
   AM_MEDIA_TYPE** ppmt,
   DWORD* pdwFlags,
   LCID* plcid,
   DWORD* pdwGroup,
   LPWSTR* ppszName,
   IUnknown** ppObject,
   IUnknown** ppUnk) PURE;
  // Zero in dwFlags turns off the whole group of the stream, ENABLE leaves just this stream of the
  // group on, and ENABLEALL turns the whole group on.
  STDMETHOD(Enable)(LONG lIndex, DWORD dwFlags) PURE;
};

// An empty category passes SUCCEEDED, so compare with S_OK before using the enumerator.
struct ICreateDevEnum : public IUnknown {
  // S_FALSE and a NULL enumerator when the category is empty.
  STDMETHOD(CreateClassEnumerator)
  (REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker, DWORD dwFlags) PURE;
};

#endif  // PLATFORM_DSHOW_INTERFACES_H_
