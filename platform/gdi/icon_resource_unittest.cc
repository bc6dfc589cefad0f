// Icons a program registers by resource id, found by LoadIconW and
// LoadImageW at the size asked for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/dib_test_util.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/sysinfo.h"

namespace platform {
namespace gdi {
namespace {

// A 16 px red and a 32 px blue picture, each with a clear top-left pixel,
// as icon 7 of the program.
class IconResourceTest : public testing::Test {
 protected:
  // Registered largest first, so the tests also depend on the registration sorting by size. It
  // keeps pointers into red_ and blue_, not their bytes, so each test registers again for its own
  // vectors; that also drops shared icons made by an earlier test.
  void SetUp() override {
    ASSERT_FALSE(red_.empty());
    ASSERT_FALSE(blue_.empty());
    PLATFORM_ICON_IMAGE images[] = {
        {32, blue_.data(), static_cast<DWORD>(blue_.size())},
        {16, red_.data(), static_cast<DWORD>(red_.size())},
    };
    ASSERT_TRUE(PlatformRegisterIconResource(program_, 7, images, 2));
  }

  // The icon's size and its pixel at the centre.
  static bool Look(HANDLE icon, int* width, uint32_t* centre) {
    // Returns false for a dead handle, which the tests use to see that an icon is gone. On success
    // GetIconInfo has made two bitmaps, deleted below.
    ICONINFO info = {};
    if (!GetIconInfo(static_cast<HICON>(icon), &info))
      return false;
    DIBSECTION section = {};
    EXPECT_EQ(static_cast<int>(sizeof(section)),
              GetObjectW(info.hbmColor, sizeof(section), &section));
    *width = section.dsBm.bmWidth;
    int height = section.dsBm.bmHeight;
    // Valid only until hbmColor is deleted. For a 16 px icon the centre is row 8, column 8, which
    // is word 136.
    const auto* pixels = static_cast<const uint32_t*>(section.dsBm.bmBits);
    *centre = pixels[static_cast<size_t>(height / 2) * *width + *width / 2];
    // The clear corner stays (partly) clear when scaled.
    EXPECT_LT(pixels[0] >> 24, 0xFFu);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
  }

  const HMODULE program_ = GetModuleHandleW(nullptr);
  std::vector<uint8_t> red_ = TestdataFile("icon_red_16.png");
  std::vector<uint8_t> blue_ = TestdataFile("icon_blue_32.png");
};

// The colour tells which picture was chosen and the width whether it was scaled. At 24 the 16 px
// one is too small, so the blue 32 px one is shrunk; at 48 none is large enough, so the largest is
// stretched.
TEST_F(IconResourceTest, LoadsThePictureNearestTheSizeAskedFor) {
  const struct {
    const char* name;
    int cx;
    UINT flags;
    int width;
    uint32_t centre;
  } cases[] = {
      {"exact small", 16, 0, 16, 0xFFFF0000},
      {"exact large", 32, 0, 32, 0xFF0000FF},
      {"between: the larger scaled down", 24, 0, 24, 0xFF0000FF},
      {"above all: the largest scaled up", 48, 0, 48, 0xFF0000FF},
      {"no size: the largest as it is", 0, 0, 32, 0xFF0000FF},
      {"default size: the system's", 0, LR_DEFAULTSIZE, 32, 0xFF0000FF},
  };
  for (const auto& c : cases) {
    HANDLE icon = LoadImageW(program_, MAKEINTRESOURCEW(7), IMAGE_ICON, c.cx,
                             c.cx, c.flags);
    int width = 0;
    uint32_t centre = 0;
    ASSERT_TRUE(Look(icon, &width, &centre)) << c.name;
    EXPECT_EQ(c.width, width) << c.name;
    EXPECT_EQ(c.centre, centre) << c.name;
    // Not shared: the caller's to destroy, and then gone.
    EXPECT_TRUE(DestroyIcon(static_cast<HICON>(icon))) << c.name;
    // The handle must now be refused by GetIconInfo.
    EXPECT_FALSE(Look(icon, &width, &centre)) << c.name;
  }
}

// LoadIconW shares without being asked. LoadImageW with size 0 and LR_DEFAULTSIZE resolves to the
// same system size, so it must find the same entry and return the same handle. DestroyIcon then
// reports success, yet the icon can still be read.
TEST_F(IconResourceTest, SharedIconsOutliveDestroyIcon) {
  HICON icon = LoadIconW(program_, MAKEINTRESOURCEW(7));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon, LoadIconW(program_, MAKEINTRESOURCEW(7)));
  EXPECT_EQ(icon, LoadImageW(program_, MAKEINTRESOURCEW(7), IMAGE_ICON, 0, 0,
                             LR_DEFAULTSIZE | LR_SHARED));
  EXPECT_TRUE(DestroyIcon(icon));
  int width = 0;
  uint32_t centre = 0;
  EXPECT_TRUE(Look(icon, &width, &centre));
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), width);
}

// Each case fails at a different check. Id 7 does exist, so the null module and the bitmap type
// are refused for themselves, not for a missing resource.
TEST_F(IconResourceTest, RefusesWhatItCannotFind) {
  const struct {
    const char* name;
    HMODULE module;
    LPCWSTR id;
    UINT type;
    UINT flags;
    DWORD error;
  } cases[] = {
      {"unknown id", program_, MAKEINTRESOURCEW(8), IMAGE_ICON, 0,
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"by name", program_, L"APP", IMAGE_ICON, 0,
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"the system's", nullptr, MAKEINTRESOURCEW(7), IMAGE_ICON, 0,
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"a bitmap", program_, MAKEINTRESOURCEW(7), IMAGE_BITMAP, 0,
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"from a file", program_, L"/tmp/a.ico", IMAGE_ICON, LR_LOADFROMFILE,
       ERROR_CALL_NOT_IMPLEMENTED},
  };
  for (const auto& c : cases) {
    // Cleared so that an error left by the previous case cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadImageW(c.module, c.id, c.type, 0, 0, c.flags))
        << c.name;
    EXPECT_EQ(c.error, GetLastError()) << c.name;
  }
  // Pictures whose header disagrees with their size, or no PNG at all.
  PLATFORM_ICON_IMAGE wrong_size = {24, red_.data(),
                                    static_cast<DWORD>(red_.size())};
  // The other 29 bytes are zero. At 32 bytes the array passes the length check, so it is the
  // signature that refuses it.
  const BYTE not_png[32] = {'G', 'I', 'F'};
  PLATFORM_ICON_IMAGE garbage = {16, not_png, sizeof(not_png)};
  EXPECT_FALSE(PlatformRegisterIconResource(program_, 9, &wrong_size, 1));
  EXPECT_FALSE(PlatformRegisterIconResource(program_, 9, &garbage, 1));
  EXPECT_FALSE(PlatformRegisterIconResource(program_, 9, nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

}  // namespace
}  // namespace gdi
}  // namespace platform
