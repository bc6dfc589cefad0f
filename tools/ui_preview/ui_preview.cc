// Opens one form of a skin on the headless screen, lays it out at the
// skin's size (or the size given), and writes the screen under the form as
// a PNG: the skin background, frames, window shape and the widgets of the
// form's element tree, each element built as the widget its tag names and
// put into the look the element asks for (see AppControl/preview). A person
// looks at a skin without running the program.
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

#include "AppControl/preview/preview_form.h"
#include "base/at_exit.h"
#include "common/code_page_util.h"
#include "platform/headless.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/ui_shutdown.h"

namespace {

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

// Shows the form and writes what the screen shows of it.
int Preview(const char* form_name, const char* out, int width, int height) {
  std::unique_ptr<PreviewForm> form = PreviewForm::Build(form_name);
  if (!form) {
    fprintf(stderr, "ui_preview: the skin has no form %s\n", form_name);
    return 1;
  }
  if (!form->CreateAndShow(false))
    return 1;
  if (width > 0) {
    RECT bounds = {form->GetLeft(), form->GetTop(), form->GetLeft() + width,
                   form->GetTop() + height};
    form->SetBounds(&bounds);
  }
  Pump();
  RECT area = form->GetBounds();
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  std::vector<DWORD> pixels(static_cast<size_t>(w) * h);
  if (w <= 0 || h <= 0 || !PlatformHeadlessReadScreen(&area, pixels.data()) ||
      !WritePng(out, w, h, pixels)) {
    fprintf(stderr, "ui_preview: cannot write %s\n", out);
    return 1;
  }
  return 0;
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
    // The application's singletons (its bitmap list) go before the skin.
    velk_ui::SkinManager manager;
    velk_ui::SkinManager::SetGlobal(&manager);
    {
      base::AtExitManager at_exit;
      manager.Load(Utf8ToWide(absolute));
      manager.ApplyRootAttributes();
      result = Preview(argv[2], argv[3], width, height);
    }
    velk_ui::SkinManager::SetGlobal(nullptr);
  }
  velk_ui::UiShutdown();
  return result;
}
