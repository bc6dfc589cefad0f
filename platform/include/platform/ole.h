// OLE data transfer and drag and drop: data objects, format enumerators,
// drop sources and targets, DoDragDrop's loop and the storage medium
// helpers. Declarations are ours, from the public documentation.
//
// DoDragDrop runs its loop on the calling thread over the process's own
// windows, on every backend. On a display, files another program drags
// over a registered window (XDND, text/uri-list) reach its drop target on
// the window's thread as a data object offering CF_HDROP.

#ifndef PLATFORM_OLE_H_
#define PLATFORM_OLE_H_

#include "platform/clipboard.h"
#include "platform/com.h"

typedef WORD CLIPFORMAT;
typedef HANDLE HMETAFILEPICT;
typedef HANDLE HENHMETAFILE;

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL;

// Only pointed to: the layer answers no target device.
typedef struct tagDVTARGETDEVICE {
  DWORD tdSize;
  WORD tdDriverNameOffset;
  WORD tdDeviceNameOffset;
  WORD tdPortNameOffset;
  WORD tdExtDevmodeOffset;
  BYTE tdData[1];
} DVTARGETDEVICE;

typedef enum tagTYMED {
  TYMED_NULL = 0,
  TYMED_HGLOBAL = 1,
  TYMED_FILE = 2,
  TYMED_ISTREAM = 4,
  TYMED_ISTORAGE = 8,
  TYMED_GDI = 16,
  TYMED_MFPICT = 32,
  TYMED_ENHMF = 64
} TYMED;

typedef enum tagDVASPECT {
  DVASPECT_CONTENT = 1,
  DVASPECT_THUMBNAIL = 2,
  DVASPECT_ICON = 4,
  DVASPECT_DOCPRINT = 8
} DVASPECT;

typedef enum tagDATADIR { DATADIR_GET = 1, DATADIR_SET = 2 } DATADIR;

typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
} FORMATETC, *LPFORMATETC;

struct IStream;
struct IStorage;
struct IAdviseSink;
struct IEnumSTATDATA;

typedef struct tagSTGMEDIUM {
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    HMETAFILEPICT hMetaFilePict;
    HENHMETAFILE hEnhMetaFile;
    HGLOBAL hGlobal;
    LPOLESTR lpszFileName;
    IStream* pstm;
    IStorage* pstg;
  };
  // Released instead of the medium when set.
  IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

// Effects of a drag.
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000u

// The Alt key in a drag's key state (beside the MK_ flags of input.h).
#define MK_ALT 0x0020

#define DRAGDROP_S_DROP ((HRESULT)0x00040100L)
#define DRAGDROP_S_CANCEL ((HRESULT)0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT)0x00040102L)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102L)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_TYMED ((HRESULT)0x80040069L)
#define DATA_S_SAMEFORMATETC ((HRESULT)0x00040130L)
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003L)

// clang-format off
DEFINE_GUID(IID_IDataObject, 0x0000010E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IEnumFORMATETC, 0x00000103, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IDropSource, 0x00000121, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IDropTarget, 0x00000122, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// clang-format on

struct IEnumFORMATETC : public IUnknown {
  STDMETHOD(Next)(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumFORMATETC** ppenum) PURE;
};
typedef IEnumFORMATETC* LPENUMFORMATETC;

struct IDataObject : public IUnknown {
  STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) PURE;
  STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) PURE;
  STDMETHOD(QueryGetData)(FORMATETC* pformatetc) PURE;
  STDMETHOD(GetCanonicalFormatEtc)
  (FORMATETC* pformatectIn, FORMATETC* pformatetcOut) PURE;
  STDMETHOD(SetData)
  (FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) PURE;
  STDMETHOD(EnumFormatEtc)
  (DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) PURE;
  STDMETHOD(DAdvise)
  (FORMATETC* pformatetc,
   DWORD advf,
   IAdviseSink* pAdvSink,
   DWORD* pdwConnection) PURE;
  STDMETHOD(DUnadvise)(DWORD dwConnection) PURE;
  STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) PURE;
};
typedef IDataObject* LPDATAOBJECT;

struct IDropSource : public IUnknown {
  STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) PURE;
  STDMETHOD(GiveFeedback)(DWORD dwEffect) PURE;
};
typedef IDropSource* LPDROPSOURCE;

struct IDropTarget : public IUnknown {
  STDMETHOD(DragEnter)
  (IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
  STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
  STDMETHOD(DragLeave)() PURE;
  STDMETHOD(Drop)
  (IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
};
typedef IDropTarget* LPDROPTARGET;

extern "C" {

// The window's thread must have called OleInitialize (E_OUTOFMEMORY
// otherwise, as documented). The target gets a reference until revoked or
// the window is destroyed.
PLATFORM_EXPORT HRESULT WINAPI RegisterDragDrop(HWND hwnd,
                                                LPDROPTARGET pDropTarget);
PLATFORM_EXPORT HRESULT WINAPI RevokeDragDrop(HWND hwnd);

// Runs the drag until the source answers DRAGDROP_S_DROP or
// DRAGDROP_S_CANCEL from QueryContinueDrag, asked on every change of the
// mouse or keys. The registered target under the pointer (the window or
// its nearest ancestor with one) gets DragEnter, DragOver, DragLeave and
// Drop; the source gets GiveFeedback with the target's effect after each.
// *pdwEffect is set only for a drop: the effect the target answered, or
// DROPEFFECT_NONE when nothing took it.
PLATFORM_EXPORT HRESULT WINAPI DoDragDrop(LPDATAOBJECT pDataObj,
                                          LPDROPSOURCE pDropSource,
                                          DWORD dwOKEffects,
                                          LPDWORD pdwEffect);

// A copy of a medium's handle: global blocks (uiFlags as for GlobalAlloc;
// 0 is GMEM_MOVEABLE | GMEM_DDESHARE) whatever the format. Formats whose
// handles are not global blocks here (bitmaps, metafiles) answer NULL.
PLATFORM_EXPORT HANDLE WINAPI OleDuplicateData(HANDLE hSrc,
                                               CLIPFORMAT cfFormat,
                                               UINT uiFlags);

// Frees what the medium holds (or releases pUnkForRelease instead) and
// leaves it TYMED_NULL.
PLATFORM_EXPORT void WINAPI ReleaseStgMedium(LPSTGMEDIUM pmedium);

}  // extern "C"

#endif  // PLATFORM_OLE_H_
