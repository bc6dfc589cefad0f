/*
 * Keeps the page's choices in record_, between the stored settings and the controls. LoadConfig
 * fills the record and the controls from ConfigEx; the combo and click handlers then change the
 * record, redraw the preview and mark the page modified. Nothing is written back until ApplyConfig
 * stores the whole record and announces the change. Resetting takes the same path as loading, with
 * defaults in place of stored values, so it too waits for ApplyConfig.
 */
#include "AppUI/Form/ConfigForm/lyric_config_panel.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "AppControl/combobox/simple_combobox.h"
#include "AppUI/Form/ConfigForm/color_button.h"
#include "AppUI/Form/ConfigForm/combobox_panel.h"
#include "AppUI/Form/color_select_form.h"
#include "AppUI/Form/karaoke_layer.h"
#include "AppUI/Form/lyric_painter.h"
#include "AppUI/Form/lyric_painter_routines.h"
#include "core/Config/config_apply.h"
#include "platform/gdi.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/combobox/combobox_edit.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"

namespace {

// Called by EnumFontFamiliesExW for each font; |names| carries the address of the set to fill. The
// set sorts the names and drops repeats, which come up because a face is reported once for each
// character set it supports.
int CALLBACK CollectFont(const LOGFONTW* font,
                         const TEXTMETRICW*,
                         DWORD,
                         LPARAM names) {
  // For this enumeration the LOGFONTW is the first member of an ENUMLOGFONTEXW, which also holds
  // the full name.
  const auto* full = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
  const std::wstring name = full->elfFullName;
  // "@" names are the vertical forms of a face.
  if (!name.empty() && name[0] != L'@')
    reinterpret_cast<std::set<std::wstring>*>(names)->insert(name);
  // Zero would stop the enumeration.
  return 1;
}

}  // namespace

// The position here is the row in the size box, so both loading and selecting depend on this
// order.
const int LyricConfigPanel::kSizes[kSizeCount] = {14, 16, 18, 20, 22,
                                                  24, 26, 28, 36, 48};
// The row number is a pair of bits: bit 0 is bold and bit 1 is italic, so row 3 is both.
// Reordering the names would break LoadLyricSettings and OnComboSelected.
const wchar_t* const LyricConfigPanel::kStyleNames[kStyleCount] = {
    L"常规", L"粗体", L"斜体", L"粗斜体"};

LyricConfigPanel::LyricConfigPanel(const ConfigServices&) {
  set_element_name("LyricConfigPanel");
  font_ = AddChild(std::make_unique<ComboboxPanel>(L"字体："));
  size_ = AddChild(std::make_unique<ComboboxPanel>(L"字号："));
  style_ = AddChild(std::make_unique<ComboboxPanel>(L"字形："));
  font_->set_element_name("FontSelection");
  size_->set_element_name("FontSizeSelection");
  style_->set_element_name("FontStyleSelection");
  // One handler serves the three boxes and tells them apart by pointer.
  for (ComboboxPanel* panel : {font_, size_, style_}) {
    panel->box()->set_selection_function(
        [this](velk_ui::Combobox* box, int row) { OnComboSelected(box, row); });
  }
  color_caption_ = AddChild(MakeLabel("ColorLabel", L"颜色："));
  unplayed_ = AddChild(std::make_unique<ColorButton>(L"未播放"));
  played_ = AddChild(std::make_unique<ColorButton>(L"已播放"));
  reset_ = AddChild(std::make_unique<velk_ui::Button>());
  preview_caption_ = AddChild(MakeLabel("PreviewLabel", L"预览："));
  preview_back_ = AddChild(std::make_unique<velk_ui::Image>());
  preview_ = AddChild(
      std::make_unique<velk_ui::LyricPainter>(velk_ui::LyricPainter::kKaraoke));
  lock_ = AddChild(std::make_unique<velk_ui::CheckBoxButton>());
  unplayed_->set_element_name("NormalColorButton");
  played_->set_element_name("PlayingColorButton");
  reset_->set_element_name("ResetColorButton");
  reset_->SetText(L"恢复默认设置");
  lock_->set_element_name("LockDesktopLyricCheckBox");
  lock_->SetText(L"锁定桌面歌词");
  auto clicked = [this](velk_ui::Control* control) {
    OnControlClicked(control);
  };
  unplayed_->SetClickHandler(clicked);
  played_->SetClickHandler(clicked);
  reset_->SetClickHandler(clicked);
  lock_->SetClickHandler(clicked);
  preview_back_->set_element_name("LyricPreviewBackgroup");
  preview_back_->set_draw_mode(velk_ui::Image::kCentreStretched);
  preview_->set_element_name("LyricPreview");

  // One line, no countdown: the preview sings the sample line alone.
  if (auto* karaoke =
          dynamic_cast<velk_ui::KalaOkLayer*>(preview_->text_layer())) {
    karaoke->set_single_line(true);
    karaoke->set_countdown_enabled(false);
  }
  preview_->SetLyric(velk_ui::MakePreviewLyric());
  // The boxes get their rows here because LoadConfig selects by row index and looks the face up
  // among them.
  FillFontList();
  for (int size : kSizes)
    size_->box()->simple_model()->Append(std::to_wstring(size));
  for (const wchar_t* style : kStyleNames)
    style_->box()->simple_model()->Append(style);
  velk_ui::ApplyLyricConfigToPainter(preview_, ConfigEx::GetInstance());
}

LyricConfigPanel::~LyricConfigPanel() {}

void LyricConfigPanel::FillFontList() {
  std::set<std::wstring> names;
  HDC screen = GetDC(nullptr);
  LOGFONTW any = {};
  // With an empty face name and DEFAULT_CHARSET, the enumeration covers every face in every
  // character set.
  any.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(screen, &any, &CollectFont,
                      reinterpret_cast<LPARAM>(&names), 0);
  ReleaseDC(nullptr, screen);
  for (const std::wstring& name : names)
    font_->box()->simple_model()->Append(name);
}

void LyricConfigPanel::LoadConfig() {
  // The lock is read apart from the lyric settings, so the reset button, which calls only
  // LoadLyricSettings, leaves it as it is.
  LoadLyricSettings(false);
  record_.locked = ConfigEx::GetInstance()->GetBool(kConfigDesktopLyricLock);
  lock_->SetCheckState(record_.locked ? velk_ui::CheckBoxButton::kFull
                                      : velk_ui::CheckBoxButton::kClear);
}

void LyricConfigPanel::LoadLyricSettings(bool defaults) {
  ConfigEx* config = ConfigEx::GetInstance();
  record_.font = config->GetFont(defaults);
  // A face that is not installed shows the first; the record keeps it.
  font_->box()->SetSelectedIndex(
      std::max(0, font_->FindItem(record_.font.face)));
  // The distance from the start of the table is the row: 28 is found at index 7.
  const int* size =
      std::find(std::begin(kSizes), std::end(kSizes), record_.font.size);
  if (size != std::end(kSizes)) {
    size_->box()->SetSelectedIndex(static_cast<int>(size - kSizes));
  } else {
    // A stored size outside the table, such as 30, selects no row and is shown as text; the record
    // keeps 30, so applying the page does not round it.
    size_->box()->SetSelectedIndex(-1);
    size_->box()->edit()->SetText(std::to_wstring(record_.font.size).c_str());
  }
  // Inverse of the decoding in OnComboSelected: italic with weight 700 gives 2 + 1 = 3. Only
  // exactly 700 counts as bold; any other weight shows as a row without it.
  style_->box()->SetSelectedIndex((record_.font.italic ? 2 : 0) +
                                  (record_.font.weight == 700 ? 1 : 0));
  record_.unplayed_colors =
      config->GetColorList(kConfigDesktopLyricUnplayHistoryColorList, defaults);
  record_.played_colors =
      config->GetColorList(kConfigDesktopLyricPlayedHistoryColorList, defaults);
  // An empty list has no colour in use, so 0 stands in rather than reading its first element.
  const uint32_t unplayed =
      record_.unplayed_colors.empty() ? 0 : record_.unplayed_colors[0];
  const uint32_t played =
      record_.played_colors.empty() ? 0 : record_.played_colors[0];
  unplayed_->SetColor(unplayed);
  played_->SetColor(played);
  velk_ui::SetPainterColors(preview_, unplayed, played);
}

void LyricConfigPanel::ApplyConfig() {
  ConfigEx* config = ConfigEx::GetInstance();
  config->SetFont(record_.font);
  config->SetColorList(kConfigDesktopLyricUnplayHistoryColorList,
                       record_.unplayed_colors);
  config->SetColorList(kConfigDesktopLyricPlayedHistoryColorList,
                       record_.played_colors);
  config->SetBool(kConfigDesktopLyricLock, record_.locked);
  // Comes last, so that whatever reads the settings in response finds all of them written.
  ConfigApply::GetInstance()->LyricConfigChanged();
}

void LyricConfigPanel::OnComboSelected(velk_ui::Combobox* box, int row) {
  if (box == font_->box()) {
    record_.font.face = font_->GetItemText(row);
    velk_ui::SetPainterFont(record_.font, preview_);
  } else if (box == size_->box()) {
    // A row outside the table keeps the size already in the record, which may be one the table
    // does not have.
    if (row >= 0 && row < kSizeCount)
      record_.font.size = kSizes[row];
    const float size = static_cast<float>(record_.font.size);
    preview_->set_font_sizes(size, size);
    preview_->Relayout();
    preview_->InvalidateUnlessLocked();
  } else if (box == style_->box()) {
    // Row 2 gives italic at 400, row 3 italic at 700.
    record_.font.italic = (row & 2) != 0;
    record_.font.weight = (row & 1) ? 700 : 400;
    velk_ui::SetPainterFont(record_.font, preview_);
  }
  // Set even when the chosen row equals the current value; nothing is compared.
  set_modified(true);
}

void LyricConfigPanel::OnControlClicked(velk_ui::Control* clicked) {
  // The click comes from the button inside each ColorButton, hence the comparison with button()
  // rather than with the ColorButton itself.
  if (clicked == unplayed_->button()) {
    ChooseColor(&record_.unplayed_colors, unplayed_);
  } else if (clicked == played_->button()) {
    ChooseColor(&record_.played_colors, played_);
  } else if (clicked == reset_) {
    // Defaults go into the record, the controls and the preview, but the stored settings stay
    // until ApplyConfig.
    LoadLyricSettings(true);
    set_modified(true);
  } else if (clicked == lock_) {
    // Takes the state from the box instead of flipping the record, so the record follows what the
    // box shows.
    record_.locked = lock_->check_state() == velk_ui::CheckBoxButton::kFull;
    set_modified(true);
  }
}

// Runs the chooser modally and returns only once it has closed. |list| is one of the record's two
// lists and |button| the control that shows its first colour.
void LyricConfigPanel::ChooseColor(std::vector<uint32_t>* list,
                                   ColorButton* button) {
  if (list->empty())
    return;
  // Starts as the colour in use; the chooser gets its address, so it has to live until the modal
  // run is over.
  uint32_t chosen = (*list)[0];
  ColorSelectForm chooser(list, &chosen);
  velk_ui::WindowContainer* window = GetWindowContainer();
  // RunModal is reached only if the window was created. Any result but 1 leaves before the list is
  // reordered or the page marked modified.
  if (!chooser.Create(window ? window->GetHwnd() : nullptr) ||
      velk_ui::RunModal(&chooser) != 1)
    return;
  MoveColorToFront(list, chosen);
  button->SetColor(chosen);
  velk_ui::SetPainterColors(preview_, record_.unplayed_colors[0],
                            record_.played_colors[0]);
  set_modified(true);
}

// static
void LyricConfigPanel::MoveColorToFront(std::vector<uint32_t>* list,
                                        uint32_t color) {
  if (list->empty())
    return;
  auto found = std::find(list->begin(), list->end(), color);
  // A colour not in the list takes the last position as its own, so the shift below overwrites the
  // oldest entry. With A, B, C and a new D, the shift gives A, A, B and the front then becomes D:
  // D, A, B.
  if (found == list->end())
    found = list->end() - 1;
  // Moves the entries before |found| one place right, working from the back because source and
  // target overlap. For B in A, B, C only A moves, giving B, A, C; for A the range is empty and
  // the order stays.
  std::move_backward(list->begin(), found, found + 1);
  list->front() = color;
}
