// The layer's own colour dialog behind ChooseColorW, drawn with the
// layer's GDI (its title strip and border too, as the layer's windows have
// no frames of their own): 48 basic colours, the caller's 16 custom colours, a
// hue and saturation field with a lightness strip for any other colour, a
// preview, "add to custom colours", OK and Cancel. Modal for the calling
// thread: its owner is disabled until it closes.
//
// The mouse picks a swatch or a point of the field; the arrow keys move
// through the basic colours; Return is OK, Escape is Cancel.

#ifndef PLATFORM_SHELL_COLOR_PICKER_H_
#define PLATFORM_SHELL_COLOR_PICKER_H_

#include "platform/types.h"

namespace platform {
namespace shell {

// The dialog's window class, and where its parts lie in its client area
// (tests click them).
PLATFORM_EXPORT_FOR_TESTING extern const wchar_t kColorPickerClass[];
struct PLATFORM_EXPORT_FOR_TESTING ColorPickerLayout {
  static constexpr int kWidth = 424;
  static constexpr int kHeight = 296;
  // The title strip the dialog is dragged by.
  static constexpr int kTitleHeight = 24;
  // Swatch cells, 8 a row.
  static constexpr int kColumns = 8;
  static constexpr int kCellWidth = 24;
  static constexpr int kCellHeight = 20;
  static constexpr int kBasicLeft = 12;
  static constexpr int kBasicTop = 52;
  static constexpr int kBasicRows = 6;
  static constexpr int kCustomLeft = 12;
  static constexpr int kCustomTop = 200;
  static constexpr int kCustomRows = 2;
  // Hue runs left to right, saturation bottom to top.
  static constexpr RECT kField = {220, 52, 380, 172};
  // Lightness runs bottom to top.
  static constexpr RECT kLightness = {388, 52, 404, 172};
  static constexpr RECT kPreview = {220, 184, 300, 224};
  static constexpr RECT kAdd = {12, 252, 204, 278};
  static constexpr RECT kOk = {256, 252, 332, 278};
  static constexpr RECT kCancel = {336, 252, 412, 278};

  // The centre of a basic (0-47) or custom (0-15) swatch.
  static POINT BasicSwatch(int index);
  static POINT CustomSwatch(int index);
};

// The 48 basic colours.
PLATFORM_EXPORT_FOR_TESTING COLORREF BasicColor(int index);

// Runs the dialog: TRUE with |*color| the chosen colour, FALSE when
// cancelled (also by a WM_QUIT, which is posted again). |custom| (16
// colours) is updated with what the person changed, either way.
BOOL RunColorPicker(HWND owner,
                    COLORREF* color,
                    bool preselect,
                    COLORREF* custom);

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_COLOR_PICKER_H_
