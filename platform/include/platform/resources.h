// Program resources: icons a module finds by resource id, and the window's
// icons. Declarations are ours, from the public documentation.
//
// Notes on this platform:
// - ELF files carry no resources: a program registers its icons at
//   start-up with PlatformRegisterIconResource, each as PNG pictures of
//   several sizes, under its module handle (GetModuleHandleW(NULL) for the
//   program). Only icons by integer id exist; names and the system's own
//   icons (hInstance NULL) fail with ERROR_RESOURCE_NAME_NOT_FOUND.
// - LoadIconW and LoadImageW with LR_SHARED give one shared icon per id and
//   size, valid as long as the process: DestroyIcon leaves it alone.
// - WM_SETICON's icons reach the desktop as the window's _NET_WM_ICON.

#ifndef PLATFORM_RESOURCES_H_
#define PLATFORM_RESOURCES_H_

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WM_GETICON 0x007F
#define WM_SETICON 0x0080

#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000

// Ours: one picture of an icon resource, a PNG file's bytes (kept, not
// copied: static data) of a |size| x |size| picture.
typedef struct {
  int size;
  const BYTE* png;
  DWORD length;
} PLATFORM_ICON_IMAGE;

// Ours: makes |count| pictures (several sizes of one drawing) the icon
// |id| of |module|, replacing what the id held. FALSE with
// ERROR_INVALID_PARAMETER for no pictures or one that is not a square PNG
// of its size.
PLATFORM_EXPORT BOOL WINAPI
PlatformRegisterIconResource(HMODULE module,
                             WORD id,
                             const PLATFORM_ICON_IMAGE* images,
                             UINT count);

// The icon at the system's icon size (SM_CXICON), shared.
PLATFORM_EXPORT HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);

// IMAGE_ICON only (others: ERROR_RESOURCE_TYPE_NOT_FOUND; LR_LOADFROMFILE:
// ERROR_CALL_NOT_IMPLEMENTED). cx/cy 0 take the system's icon size with
// LR_DEFAULTSIZE, else the largest picture's. The picture nearest above
// the size asked for is scaled to it. Without LR_SHARED the icon is the
// caller's to destroy.
PLATFORM_EXPORT HANDLE WINAPI LoadImageW(HINSTANCE hInst,
                                         LPCWSTR name,
                                         UINT type,
                                         int cx,
                                         int cy,
                                         UINT fuLoad);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_RESOURCES_H_
