// The program's own skin as a person meets it: the widget gallery shows the
// same pixels on the headless screen and on a real X display, and a
// person's clicks, drags, wheel and held buttons reach its widgets.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AppControl/preview/preview_form.h"
#include "base/at_exit.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/display_backend.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

namespace {

using test_support::AwaitScreenArea;
using test_support::AwaitScreenPixel;
using test_support::DisplayBackend;
using test_support::Person;
using test_support::RunOnDisplayBackend;
using velk_ui::PumpUntil;

// Where the headless picture waits for the run on the virtual display.
const char kReferenceVariable[] = "QIRVO_GALLERY_REFERENCE";
// The window's rounded corners show what lies under them, which differs
// between the screens.
const int kCorner = 8;

// The skin the build packed, loaded as the program loads it, and the
// gallery shown at the screen's top left.
class Gallery {
 public:
  Gallery() {
    velk_ui::SkinManager::SetGlobal(&manager_);
    at_exit_ = std::make_unique<base::AtExitManager>();
    manager_.Load(L"" QIRVO_SKIN_PACKAGE);
    manager_.ApplyRootAttributes();
    form_ = PreviewForm::Build("WidgetGallery");
    if (form_)
      shown_ = form_->CreateAndShow(false);
  }
  ~Gallery() {
    form_.reset();
    at_exit_.reset();
    velk_ui::SkinManager::SetGlobal(nullptr);
    velk_ui::UiShutdown();
  }

  bool shown() const { return shown_; }
  PreviewForm* form() { return form_.get(); }
  template <typename T>
  T* Get(const std::string& name) {
    T* control = form_->FindAs<T>(name);
    EXPECT_TRUE(control) << name;
    return control;
  }
  // A screen point at (x, y) of |control|; negative values count from the
  // right or bottom edge, -1 the last pixel.
  POINT At(velk_ui::Control* control, int x, int y) {
    if (x < 0)
      x += control->GetWidth();
    if (y < 0)
      y += control->GetHeight();
    POINT point = {x, y};
    control->ClientToScreen(&point);
    return point;
  }
  POINT Middle(velk_ui::Control* control) {
    return At(control, control->GetWidth() / 2, control->GetHeight() / 2);
  }
  // The two bands of the window that leave out its corners.
  std::vector<RECT> Bands() {
    const RECT b = form_->GetBounds();
    return {{b.left + kCorner, b.top, b.right - kCorner, b.bottom},
            {b.left, b.top + kCorner, b.right, b.bottom - kCorner}};
  }

 private:
  velk_ui::SkinManager manager_;
  std::unique_ptr<base::AtExitManager> at_exit_;
  std::unique_ptr<PreviewForm> form_;
  bool shown_ = false;
};

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> words(bytes.size() / 4);
  if (!words.empty())
    memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

// The screen's pixel once the window has painted it (the display's empty
// background is black, no face of the gallery is).
uint32_t PaintedPixel(const POINT& point) {
  const RECT one = {point.x, point.y, point.x + 1, point.y + 1};
  std::vector<uint32_t> pixel =
      AwaitScreenArea(one, [](const std::vector<uint32_t>& seen) {
        return !seen.empty() && seen[0] != 0;
      });
  return pixel.empty() ? 0 : pixel[0];
}

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
  const uint8_t* first = reinterpret_cast<const uint8_t*>(words.data());
  return std::vector<uint8_t>(first, first + words.size() * 4);
}

// How many pixels differ, and the first that does.
std::string Difference(const RECT& band,
                       const std::vector<uint32_t>& expected,
                       const std::vector<uint32_t>& seen) {
  if (expected.size() != seen.size())
    return "read " + std::to_string(seen.size()) + " pixels";
  size_t count = 0, first = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] != expected[i] && count++ == 0)
      first = i;
  }
  const int width = band.right - band.left;
  char text[160];
  snprintf(text, sizeof(text),
           "%zu pixels differ, the first at (%d, %d): %06x, not %06x", count,
           band.left + static_cast<int>(first % width),
           band.top + static_cast<int>(first / width), seen[first],
           expected[first]);
  return text;
}

TEST(WidgetGalleryTest, AnXDisplayShowsTheHeadlessScreensPixels) {
  // Headless, here: the picture the display must show, kept in a file
  // that the run on the display (another process) reads.
  test_support::TempFolder folder;
  if (!test_support::OnVirtualDisplay()) {
    std::vector<uint32_t> picture;
    {
      Gallery gallery;
      ASSERT_TRUE(gallery.shown());
      for (const RECT& band : gallery.Bands()) {
        std::vector<uint32_t> pixels = AwaitScreenArea(
            band,
            [](const std::vector<uint32_t>& seen) { return !seen.empty(); });
        ASSERT_FALSE(pixels.empty());
        picture.insert(picture.end(), pixels.begin(), pixels.end());
      }
    }
    const std::string path = folder.path() + "/gallery.raw";
    ASSERT_TRUE(test_support::WriteFileBytes(path, Bytes(picture)));
    setenv(kReferenceVariable, path.c_str(), 1);
  }
  RunOnDisplayBackend(DisplayBackend::kX11, {}, [] {
    const char* reference = getenv(kReferenceVariable);
    ASSERT_TRUE(reference);
    const std::vector<uint32_t> picture =
        Words(test_support::ReadFileBytes(reference));
    Gallery gallery;
    ASSERT_TRUE(gallery.shown());
    size_t offset = 0;
    for (const RECT& band : gallery.Bands()) {
      const size_t size = static_cast<size_t>(band.right - band.left) *
                          (band.bottom - band.top);
      ASSERT_LE(offset + size, picture.size());
      const std::vector<uint32_t> expected(picture.begin() + offset,
                                           picture.begin() + offset + size);
      offset += size;
      const std::vector<uint32_t> seen = AwaitScreenArea(band, expected);
      EXPECT_TRUE(seen == expected) << Difference(band, expected, seen);
    }
  });
  unsetenv(kReferenceVariable);
}

class GalleryOnEachBackend : public testing::TestWithParam<DisplayBackend> {};

TEST_P(GalleryOnEachBackend, ClicksReachButtonsBoxesAndRadioGroups) {
  RunOnDisplayBackend(GetParam(), {}, [] {
    Gallery gallery;
    ASSERT_TRUE(gallery.shown());
    Person person;
    auto* button = gallery.Get<velk_ui::Button>("Button_Normal");
    auto* hover = gallery.Get<velk_ui::Button>("Button_Hover");
    auto* down = gallery.Get<velk_ui::Button>("Button_Down");
    ASSERT_TRUE(button && hover && down);
    int clicks = 0;
    button->SetClickHandler([&clicks](velk_ui::Control*) { ++clicks; });

    // The face shows the hover and the pressed pictures while the pointer
    // is over and down, as the buttons showing those looks do.
    const POINT face = gallery.At(button, 4, -4);
    const POINT hover_face = gallery.At(hover, 4, -4);
    const POINT down_face = gallery.At(down, 4, -4);
    const uint32_t idle = PaintedPixel(face);
    const uint32_t hovered = PaintedPixel(hover_face);
    const uint32_t pressed = PaintedPixel(down_face);
    ASSERT_NE(idle, hovered);
    ASSERT_NE(hovered, pressed);
    person.MoveTo(face.x, face.y);
    EXPECT_EQ(hovered, AwaitScreenPixel(face.x, face.y, hovered));
    person.Button(true);
    EXPECT_EQ(pressed, AwaitScreenPixel(face.x, face.y, pressed));
    person.Button(false);
    EXPECT_TRUE(PumpUntil([&] { return clicks > 0; }));
    EXPECT_EQ(hovered, AwaitScreenPixel(face.x, face.y, hovered));
    EXPECT_EQ(1, clicks);

    auto* box = gallery.Get<velk_ui::CheckBoxButton>("CheckClear_Normal");
    ASSERT_TRUE(box);
    const POINT box_point = gallery.At(box, 8, 12);
    person.Click(box_point.x, box_point.y);
    EXPECT_TRUE(PumpUntil([&] { return box->check_state() != 0; }));
    EXPECT_EQ(velk_ui::CheckBoxButton::kHalf, box->check_state());

    auto* group = gallery.Get<velk_ui::RadioGroup>("RadioGroup");
    auto* albums = gallery.Get<velk_ui::RadioBoxButton>("RadioGroup_Albums");
    ASSERT_TRUE(group && albums);
    velk_ui::RadioBoxButton* told = nullptr;
    group->SetSelectionChangedHandler(
        [&told](velk_ui::RadioBoxButton* selected) { told = selected; });
    const POINT albums_point = gallery.At(albums, 8, 12);
    person.Click(albums_point.x, albums_point.y);
    EXPECT_TRUE(PumpUntil([&] { return told != nullptr; }));
    EXPECT_EQ(albums, told);
    EXPECT_EQ(albums, group->GetSelected());
    EXPECT_FALSE(
        gallery.Get<velk_ui::RadioBoxButton>("RadioGroup_Songs")->selected());
  });
}

TEST_P(GalleryOnEachBackend, ATrackBarFollowsTheDragAndTheWheel) {
  RunOnDisplayBackend(GetParam(), {}, [] {
    Gallery gallery;
    ASSERT_TRUE(gallery.shown());
    Person person;
    auto* bar = gallery.Get<velk_ui::TrackBarControl>("TrackBar_Normal");
    ASSERT_TRUE(bar);
    std::vector<int> released;
    bar->SetReleasedHandler([&released](velk_ui::TrackBarControl* control) {
      released.push_back(control->position());
    });
    const RECT thumb = bar->ThumbRect();
    const POINT grip =
        gallery.At(bar, (thumb.left + thumb.right) / 2, bar->GetHeight() / 2);
    const POINT middle = gallery.Middle(bar);
    person.MoveTo(grip.x, grip.y);
    person.Button(true);
    person.MoveTo(middle.x, middle.y);
    person.Button(false);
    ASSERT_TRUE(PumpUntil([&] { return !released.empty(); }));
    EXPECT_EQ(std::vector<int>{50}, released);

    // One notch away from the person: the system's step up.
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    person.Wheel(middle.x, middle.y);
    EXPECT_TRUE(PumpUntil([&] { return bar->position() != 50; }));
    EXPECT_EQ(50 + static_cast<int>(lines), bar->position());
  });
}

TEST_P(GalleryOnEachBackend, AHeldArrowRepeatsAndASplitBarResizes) {
  RunOnDisplayBackend(GetParam(), {}, [] {
    Gallery gallery;
    ASSERT_TRUE(gallery.shown());
    Person person;
    using Bar = velk_ui::ScrollBarControl;
    auto* bar = gallery.Get<Bar>("ScrollBar_Normal");
    ASSERT_TRUE(bar);
    const int step = bar->line_step();
    const POINT arrow = gallery.At(bar, bar->GetWidth() / 2, -4);
    person.MoveTo(arrow.x, arrow.y);
    const auto pressed = std::chrono::steady_clock::now();
    person.Button(true);
    ASSERT_TRUE(PumpUntil([&] { return bar->scroll_info().position > 0; }));
    // The press moves one line; the repeat also runs on real time, so a run
    // slowed past the delay before it looked may already see more.
    if (std::chrono::steady_clock::now() - pressed <
        std::chrono::milliseconds(Bar::kRepeatDelayMs)) {
      EXPECT_EQ(step, bar->scroll_info().position);
    } else {
      EXPECT_LE(step, bar->scroll_info().position);
    }
    // The delay, then a line each interval. The test's clock runs ahead of
    // the real one, which goes on too: a slow run may see more lines, never
    // fewer.
    velk_ui::AdvanceClock(Bar::kRepeatDelayMs);
    for (int i = 0; i < 3; ++i)
      velk_ui::AdvanceClock(Bar::kRepeatIntervalMs);
    EXPECT_LE(4 * step, bar->scroll_info().position);
    person.Button(false);
    EXPECT_TRUE(
        PumpUntil([&] { return bar->repeat_mode() == Bar::kNoRepeat; }));
    const int released = bar->scroll_info().position;
    velk_ui::AdvanceClock(10 * Bar::kRepeatIntervalMs);
    EXPECT_EQ(released, bar->scroll_info().position);

    auto* head = gallery.Get<velk_ui::ColumnHead>("ColumnHead_Sorted");
    ASSERT_TRUE(head);
    // The release that ends a resize reports to the sort handler.
    std::vector<int> reported;
    head->SetSortChangedHandler([&reported](velk_ui::ColumnHead* header) {
      reported.push_back(header->columns()[0].width);
    });
    const int first = head->columns()[0].width;
    const POINT split = gallery.At(head, first, head->GetHeight() / 2);
    person.MoveTo(split.x, split.y);
    person.Button(true);
    person.MoveTo(split.x + 30, split.y);
    person.Button(false);
    EXPECT_TRUE(PumpUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(std::vector<int>{first + 30}, reported);
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         GalleryOnEachBackend,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
