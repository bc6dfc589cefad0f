// Opens one form of a skin on the headless screen, lays it out at the
// skin's size (or the size given), and writes the screen under the form as
// a PNG: the skin background, frames, window shape and the controls of the
// form's element tree, each showing its "Text" in the skin's text colour
// and size. A person looks at a skin without running the program.
//
// Usage: ui_preview SKIN FORM OUT.png [WIDTHxHEIGHT]
//   SKIN is a skin package file or a skin folder.

#include <cairo.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "common/code_page_util.h"
#include "platform/headless.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/ui_shutdown.h"

namespace {

using velk_ui::Canvas;
using velk_ui::Container;
using velk_ui::SkinAttributeSet;
using velk_ui::SkinItem;
using velk_ui::SkinManager;

// A control of the preview: a container that shows its "Text".
class PreviewControl : public Container {
 public:
  PreviewControl() { SetMouseTransparent(false); }

  void ApplySkin(bool layout, SkinItem* item) override {
    if (item) {
      const wchar_t* text = item->GetString("Text");
      caption_ = text ? text : L"";
    }
    Container::ApplySkin(layout, item);
  }

  void Paint(Canvas* canvas) override {
    Container::Paint(canvas);
    if (caption_.empty())
      return;
    SkinManager* manager = SkinManager::global();
    velk_ui::DrawTextEx(GetLocalRect(), caption_,
                        manager ? manager->default_face() : L"", canvas,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                        text_color(), nullptr, text_size(), 0);
  }

 private:
  std::wstring caption_;
};

// The element names outlive the controls that point at them.
std::vector<std::unique_ptr<std::string>> g_names;

void AddChildren(Container* parent, const SkinAttributeSet& element) {
  for (const auto& child : element.children()) {
    auto* control = new PreviewControl;
    if (const char* name = child->element_name()) {
      g_names.push_back(std::make_unique<std::string>(name));
      control->set_element_name(g_names.back()->c_str());
    }
    parent->AddChild(control);
    AddChildren(control, *child);
  }
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageW(&message);
}

bool WritePng(const std::string& path,
              int width,
              int height,
              const std::vector<DWORD>& pixels) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x)
      row[x] = pixels[static_cast<size_t>(y) * width + x];
  }
  cairo_surface_mark_dirty(surface);
  bool written =
      cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: ui_preview SKIN FORM OUT.png [WIDTHxHEIGHT]\n");
    return 2;
  }
  int width = 0, height = 0;
  if (argc == 5 && (sscanf(argv[4], "%dx%d", &width, &height) != 2 ||
                    width <= 0 || height <= 0)) {
    fprintf(stderr, "ui_preview: size must be WIDTHxHEIGHT\n");
    return 2;
  }
  // The preview is drawn on the layer's in-memory screen.
  unsetenv("DISPLAY");
  char absolute[PATH_MAX];
  if (!realpath(argv[1], absolute)) {
    fprintf(stderr, "ui_preview: no skin at %s\n", argv[1]);
    return 1;
  }
  int result = 1;
  {
    SkinManager manager;
    SkinManager::SetGlobal(&manager);
    manager.Load(Utf8ToWide(absolute));
    manager.ApplyRootAttributes();
    SkinAttributeSet* element =
        manager.forms_set() ? manager.forms_set()->FindChild(argv[2]) : nullptr;
    if (!element) {
      fprintf(stderr, "ui_preview: the skin has no form %s\n", argv[2]);
    } else {
      velk_ui::Form form;
      form.set_element_name(argv[2]);
      AddChildren(&form, *element);
      if (form.Create(nullptr)) {
        if (width > 0) {
          RECT bounds = {form.GetLeft(), form.GetTop(), form.GetLeft() + width,
                         form.GetTop() + height};
          form.SetBounds(&bounds);
        }
        form.SetVisible(true);
        Pump();
        RECT area = form.GetBounds();
        int w = area.right - area.left;
        int h = area.bottom - area.top;
        std::vector<DWORD> pixels(static_cast<size_t>(w) * h);
        if (w > 0 && h > 0 &&
            PlatformHeadlessReadScreen(&area, pixels.data()) &&
            WritePng(argv[3], w, h, pixels)) {
          result = 0;
        } else {
          fprintf(stderr, "ui_preview: cannot write %s\n", argv[3]);
        }
        DestroyWindow(form.GetHwnd());
      }
    }
    SkinManager::SetGlobal(nullptr);
  }
  velk_ui::UiShutdown();
  return result;
}
