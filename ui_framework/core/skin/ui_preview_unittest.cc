// The preview tool opens a skin's form on the headless screen and writes
// what it shows: these tests read its pictures back.

#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/types.h"
#include "support/temp_folder.h"
#include "ui_framework/core/skin/skin_test_util.h"

namespace velk_ui {
namespace {

const uint32_t kDesktop = 0x204060;  // the headless screen's empty places
const uint32_t kBack = 0x304050;
const uint32_t kPreviewBorder = 0xA0A0A0;
const uint32_t kPreviewCentre = 0x606060;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
  }
  // The box of the text's pixels: red over the dark background, allowing
  // for anti-aliased edges.
  RECT FindRed() const {
    RECT box = {width, height, -1, -1};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint32_t pixel = At(x, y);
        if (((pixel >> 16) & 0xFF) < 0x90 || ((pixel >> 8) & 0xFF) > 0x50)
          continue;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
    return box;
  }
};

class UiPreviewTest : public testing::Test {
 protected:
  std::string Skin(int text_size) {
    TestSkin skin;
    skin.definition =
        "<SkinRoot MainBack=\"main.png\"><Forms>"
        "<Main Name=\"Main\" Position=\"10,10,410,310\" ClipPic=\"clip.png\""
        " ClipSep=\"0,0,0,0\">"
        "<Panel Name=\"Left\" Position=\"0,0,100,300\""
        " Anchors=\"left,top,bottom\" FramePic=\"frame.png\""
        " FrameSep=\"3,3,6,6\"/>"
        "<Panel Name=\"Right\" Position=\"300,0,400,60\" Anchors=\"right,top\""
        " Text=\"H\" TextColor=\"0xFFFF0000\" TextSize=\"" +
        std::to_string(text_size) +
        "\"/>"
        // A page the program shows on demand, not as the window opens.
        "<Panel Name=\"Page\" Position=\"150,100,250,200\" StartHidden=\"1\""
        " Text=\"P\" TextColor=\"0xFFFF0000\" TextSize=\"30\"/>"
        "</Main></Forms></SkinRoot>";
    skin.files["main.png"] = MakePng(700, 500, 0xFF000000 | kBack);
    std::map<int, uint32_t> centre;
    for (int y = 3; y < 6; ++y) {
      for (int x = 3; x < 6; ++x)
        centre[y * 9 + x] = 0xFF000000 | kPreviewCentre;
    }
    skin.files["frame.png"] =
        MakePng(9, 9, 0xFF000000 | kPreviewBorder, centre);
    // Transparent top-left pixel: the window's corner is cut away.
    skin.files["clip.png"] = MakePng(8, 8, 0xFFFFFFFF, {{0, 0}});
    std::string folder = folder_.Path("skin" + std::to_string(text_size));
    EXPECT_TRUE(skin.WriteFolder(folder));
    return folder;
  }

  Picture Preview(const std::string& skin, const std::string& size) {
    const std::string tool = std::string(QIRVO_BINARY_DIR) + "/bin/ui_preview";
    const std::string out = folder_.Path("out.png");
    std::string command = "'" + tool + "' '" + skin + "' Main '" + out + "'";
    if (!size.empty())
      command += " " + size;
    Picture picture;
    EXPECT_EQ(0, system(command.c_str())) << command;
    cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
      picture.width = cairo_image_surface_get_width(png);
      picture.height = cairo_image_surface_get_height(png);
      const unsigned char* data = cairo_image_surface_get_data(png);
      int stride = cairo_image_surface_get_stride(png);
      for (int y = 0; y < picture.height; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(data + y * stride);
        picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
      }
    }
    cairo_surface_destroy(png);
    return picture;
  }

  test_support::TempFolder folder_;
};

TEST_F(UiPreviewTest, LaysTheFormOutByAnchorsAtEverySize) {
  const std::string skin = Skin(30);
  struct Size {
    const char* arg;
    int width, height;
  } sizes[] = {{"", 400, 300}, {"600x400", 600, 400}, {"300x500", 300, 500}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.width);
    Picture picture = Preview(skin, size.arg);
    ASSERT_EQ(size.width, picture.width);
    ASSERT_EQ(size.height, picture.height);
    // The shape: the clip picture's transparent corner is the desktop.
    EXPECT_EQ(kDesktop, picture.At(0, 0));
    EXPECT_EQ(kPreviewBorder, picture.At(1, 0));
    // The left panel's frame runs the whole height (left, top and bottom
    // anchored): corners and edges in the border colour, the centre
    // stretched.
    EXPECT_EQ(kPreviewBorder, picture.At(99, 1));
    EXPECT_EQ(kPreviewBorder, picture.At(2, size.height - 1));
    EXPECT_EQ(kPreviewBorder, picture.At(97, size.height - 3));
    EXPECT_EQ(kPreviewCentre, picture.At(3, 3));
    EXPECT_EQ(kPreviewCentre, picture.At(96, size.height - 4));
    EXPECT_EQ(kBack, picture.At(150, size.height / 2));
    // The right panel keeps its distance from the right edge; its text is
    // red, and the only red: the hidden page is not drawn.
    RECT red = picture.FindRed();
    ASSERT_GT(red.right, red.left);
    EXPECT_GE(red.left, size.width - 100);
    EXPECT_LE(red.right, size.width);
    EXPECT_LE(red.bottom, 60);
  }
}

TEST_F(UiPreviewTest, TextSizeComesFromTheSkin) {
  RECT big = Preview(Skin(30), "").FindRed();
  RECT little = Preview(Skin(12), "").FindRed();
  ASSERT_GT(little.bottom, little.top);
  EXPECT_GT(big.bottom - big.top, 2 * (little.bottom - little.top) - 4);
  EXPECT_GT(big.right - big.left, little.right - little.left);
}

TEST_F(UiPreviewTest, RefusesMissingSkinsAndForms) {
  const std::string tool = std::string(QIRVO_BINARY_DIR) + "/bin/ui_preview";
  EXPECT_NE(0, system(("'" + tool + "' '" + folder_.Path("none") +
                       "' Main x.png 2>/dev/null")
                          .c_str()));
  EXPECT_NE(0, system(("'" + tool + "' '" + Skin(12) + "' Other '" +
                       folder_.Path("x.png") + "' 2>/dev/null")
                          .c_str()));
}

}  // namespace
}  // namespace velk_ui
