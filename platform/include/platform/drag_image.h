// The shell's drag-image object as a drop target sees it
// (IDropTargetHelper). Declarations are ours, from the public
// documentation.
//
// Notes on this platform: the layer shows no drag pictures.
// CLSID_DragDropHelper is registered and every call succeeds without drawing
// anything, so a drop target that tells the helper about a drag goes on as it
// would.

#ifndef PLATFORM_DRAG_IMAGE_H_
#define PLATFORM_DRAG_IMAGE_H_

#include "platform/com.h"
#include "platform/ole.h"
#include "platform/types.h"

// {4657278A-411B-11D2-839A-00C04FD918D0}
DEFINE_GUID(CLSID_DragDropHelper,
            0x4657278A,
            0x411B,
            0x11D2,
            0x83,
            0x9A,
            0x00,
            0xC0,
            0x4F,
            0xD9,
            0x18,
            0xD0);
// {4657278B-411B-11D2-839A-00C04FD918D0}
DEFINE_GUID(IID_IDropTargetHelper,
            0x4657278B,
            0x411B,
            0x11D2,
            0x83,
            0x9A,
            0x00,
            0xC0,
            0x4F,
            0xD9,
            0x18,
            0xD0);

struct IDropTargetHelper : public IUnknown {
  STDMETHOD(DragEnter)
  (HWND hwndTarget, IDataObject* pDataObject, POINT* ppt, DWORD dwEffect) PURE;
  STDMETHOD(DragLeave)() PURE;
  STDMETHOD(DragOver)(POINT* ppt, DWORD dwEffect) PURE;
  STDMETHOD(Drop)(IDataObject* pDataObject, POINT* ppt, DWORD dwEffect) PURE;
  STDMETHOD(Show)(BOOL fShow) PURE;
};

#endif  // PLATFORM_DRAG_IMAGE_H_
