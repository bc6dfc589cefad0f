// Icon resources: the pictures a program registers by id, and the icons
// LoadIconW and LoadImageW make of them.
//
// Lock order: ResourceLock() before GdiLock().

#include <string.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/errors.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/image_decoder.h"
#include "platform/gdi/scaled_picture.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/sysinfo.h"

using platform::gdi::Bitmap;
using platform::gdi::GdiKind;
using platform::gdi::GdiLock;
using platform::gdi::Icon;

namespace {

// |images| is never empty, as registration refuses a count of 0; back() relies on that. Each entry
// points at the caller's PNG bytes, which are decoded anew for each icon made, so they must
// outlive the registration.
struct IconResource {
  std::vector<PLATFORM_ICON_IMAGE> images;  // Smallest first.
  // Shared icons by size.
  std::map<std::pair<int, int>, HICON> shared;
};

// Guards Resources() and all it holds. Both are allocated once and never destroyed, so they can
// still be used while the process exits.
std::mutex& ResourceLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

std::map<std::pair<HMODULE, WORD>, IconResource>& Resources() {
  static auto* resources =
      new std::map<std::pair<HMODULE, WORD>, IconResource>();
  return *resources;
}

// Each byte is widened before the shift, since 0x80 << 24 would overflow an int. The bytes 00 00
// 00 20 give 32.
uint32_t BigEndian32(const BYTE* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
         (uint32_t{p[2]} << 8) | p[3];
}

// A PNG whose header gives |size| x |size| (the signature, then IHDR).
bool IsSquarePng(const PLATFORM_ICON_IMAGE& image) {
  static const BYTE kSignature[] = {0x89, 'P',  'N',  'G',
                                    0x0D, 0x0A, 0x1A, 0x0A};
  // 24 bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4 of "IHDR",
  // 4 of width, 4 of height. The length is tested first, so the reads at 12, 16 and 20 stay
  // inside. Only the header is checked; damage further on shows up in MakeIcon.
  if (!image.png || image.length < 24 || image.size <= 0 ||
      memcmp(image.png, kSignature, sizeof(kSignature)) != 0 ||
      memcmp(image.png + 12, "IHDR", 4) != 0)
    return false;
  return BigEndian32(image.png + 16) == static_cast<uint32_t>(image.size) &&
         BigEndian32(image.png + 20) == static_cast<uint32_t>(image.size);
}

// The picture to scale to |width| x |height|: the smallest not smaller,
// else the largest.
const PLATFORM_ICON_IMAGE& Nearest(const IconResource& resource,
                                   int width,
                                   int height) {
  // The first match is the smallest only because the pictures are sorted. With 16 and 32
  // registered, 24 x 24 takes 32, and so does 16 x 20, since both sides must be covered.
  for (const PLATFORM_ICON_IMAGE& image : resource.images) {
    if (image.size >= width && image.size >= height)
      return image;
  }
  return resource.images.back();
}

// A new icon of |image| scaled to |width| x |height| (under GdiLock()).
HICON MakeIcon(const PLATFORM_ICON_IMAGE& image, int width, int height) {
  platform::gdi::DecodedImage decoded;
  if (!platform::gdi::DecodeImage(image.png, image.length, &decoded)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto pixels = Bitmap::Create(width, height, 32, true, false);
  if (!pixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // SRC overwrites the new bitmap, alpha included, so clear parts of the picture stay clear.
  platform::gdi::CompositeScaled(
      {decoded.pixels.data(), decoded.width, decoded.height}, PIXMAN_OP_SRC,
      pixels->image(), 0, 0, width, height);
  return static_cast<HICON>(platform::gdi::InsertObject(std::make_shared<Icon>(
      std::move(pixels), true, POINT{width / 2, height / 2})));
}

HICON LoadIconResource(HMODULE module,
                       LPCWSTR name,
                       int width,
                       int height,
                       bool shared) {
  // Only integer ids are registered, so a string name can never match and is refused before the
  // pointer is cut down to a WORD.
  if (!module || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  // Held to the end, so two threads asking for the same shared size cannot both make an icon.
  std::lock_guard<std::mutex> hold(ResourceLock());
  auto found = Resources().find({module, id});
  if (found == Resources().end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  IconResource& resource = found->second;
  // Each side falls back by itself: with 32 as the largest, 16 x 0 becomes 16 x 32. This comes
  // before the shared lookup, so 0 x 0 and 32 x 32 find the same entry.
  if (width <= 0)
    width = resource.images.back().size;
  if (height <= 0)
    height = resource.images.back().size;
  if (shared) {
    auto made = resource.shared.find({width, height});
    if (made != resource.shared.end())
      return made->second;
  }
  HICON icon;
  {
    std::lock_guard<std::mutex> gdi_hold(GdiLock());
    icon = MakeIcon(Nearest(resource, width, height), width, height);
    // Marked under the same hold that created it, so no DestroyIcon can remove the handle before
    // it is stock.
    if (icon && shared) {
      // A shared icon lives as long as its module: DestroyIcon leaves it.
      platform::gdi::LookupObject(icon)->set_stock();
    }
  }
  // A failure is not remembered; the next load tries again.
  if (icon && shared)
    resource.shared[{width, height}] = icon;
  return icon;
}

}  // namespace

// All pictures are checked before the table is touched, so one bad picture leaves an earlier
// registration of the id as it was.
BOOL WINAPI PlatformRegisterIconResource(HMODULE module,
                                         WORD id,
                                         const PLATFORM_ICON_IMAGE* images,
                                         UINT count) {
  if (!module || !images || count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  IconResource resource;
  for (UINT i = 0; i < count; ++i) {
    if (!IsSquarePng(images[i])) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    resource.images.push_back(images[i]);
  }
  std::sort(resource.images.begin(), resource.images.end(),
            [](const PLATFORM_ICON_IMAGE& a, const PLATFORM_ICON_IMAGE& b) {
              return a.size < b.size;
            });
  std::lock_guard<std::mutex> hold(ResourceLock());
  // Icons made of the pictures replaced stay valid (shared ones are never
  // freed); later loads see the new pictures.
  Resources()[{module, id}] = std::move(resource);
  return TRUE;
}

// Always shared: repeated calls return one handle per system icon size until the id is registered
// again.
HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  return LoadIconResource(hInstance, lpIconName, GetSystemMetrics(SM_CXICON),
                          GetSystemMetrics(SM_CYICON), true);
}

HANDLE WINAPI LoadImageW(HINSTANCE hInst,
                         LPCWSTR name,
                         UINT type,
                         int cx,
                         int cy,
                         UINT fuLoad) {
  if (fuLoad & LR_LOADFROMFILE) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  if (type != IMAGE_ICON) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  // Only sides given as 0 take the system's size. Without this flag a 0 goes on to
  // LoadIconResource, where it means the largest picture's size.
  if (fuLoad & LR_DEFAULTSIZE) {
    if (cx == 0)
      cx = GetSystemMetrics(SM_CXICON);
    if (cy == 0)
      cy = GetSystemMetrics(SM_CYICON);
  }
  return LoadIconResource(hInst, name, cx, cy, (fuLoad & LR_SHARED) != 0);
}
