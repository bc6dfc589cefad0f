/*
 * Shows the caller's picture in a picture control, lets a chosen file replace it there, and on OK
 * puts a rendered copy into the caller's slot. Until OK the slot is only read, so cancelling
 * leaves it as it was.
 */
#include "AppUI/Form/modify_user_head_form.h"

#include <vector>

#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_pictures.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/dialogs/open_file_dialog.h"
#include "ui_framework/widgets/picture/picture_control.h"

const wchar_t ModifyUserHeadForm::kTitle[] = L"修改用户头像";
const wchar_t ModifyUserHeadForm::kChooseTitle[] = L"选择图片";
// Each string ends with a null; the literal's own terminator adds the second one that closes the
// list.
const wchar_t ModifyUserHeadForm::kFilter[] =
    L"支持的图片格式\0*.jpg;*.jpeg;*.png;*.bmp\0"
    L"BMP(*.bmp)\0*.bmp\0"
    L"JPEG(*.jpg;*.jpeg)\0*.jpg;*.jpeg\0"
    L"PNG(*.png)\0*.png\0";
// Counts the embedded nulls and the final terminator.
const size_t ModifyUserHeadForm::kFilterLength =
    sizeof(ModifyUserHeadForm::kFilter) / sizeof(wchar_t);

ModifyUserHeadForm::ModifyUserHeadForm(std::shared_ptr<velk_ui::Bitmap>* slot)
    : ModifyFormBase("ModifyUserHeadForm", "ModifyUserHeadFormPanel"),
      slot_(slot) {
  BuildContent();
  SetTitle(kTitle);
}

void ModifyUserHeadForm::BuildContent() {
  auto picture = std::make_unique<velk_ui::PictureControl>();
  picture->set_element_name("HeadImage");
  picture_ = panel()->AddChild(std::move(picture));
  // A null slot, a null pointer in it or an empty bitmap leaves the control without a picture.
  if (slot_ && *slot_ && !(*slot_)->empty())
    picture_->SetPicture(*slot_);
  auto select = std::make_unique<velk_ui::Button>();
  select->set_element_name("SelectImgBtn");
  select->SetText(L"重新选择");
  select->SetClickHandler(
      [this](velk_ui::Control* clicked) { OnSelectImage(clicked); });
  select_ = panel()->AddChild(std::move(select));
}

void ModifyUserHeadForm::OnSelectImage(velk_ui::Control* clicked) {
  velk_ui::OpenFileDialogOptions options;
  // The explicit length matters: assigning the bare pointer would stop at the first null, after
  // the first description.
  options.filter.assign(kFilter, kFilterLength);
  options.title = kChooseTitle;
  const std::vector<std::wstring> paths =
      velk_ui::OpenFileDialog::Show(options, GetHwnd());
  if (paths.empty())
    return;
  // Only the first of several; a file that is no picture leaves the one
  // shown.
  auto bitmap = std::make_shared<velk_ui::Bitmap>();
  if (form_pictures::LoadFile(paths[0], bitmap.get()))
    picture_->SetPicture(bitmap);
}

void ModifyUserHeadForm::OnOk() {
  velk_ui::Bitmap rendered;
  // When nothing could be rendered the slot keeps its old picture, yet the dialog still closes
  // with 1.
  if (slot_ && picture_->RenderSelection(&rendered) && !rendered.empty())
    *slot_ = std::make_shared<velk_ui::Bitmap>(rendered.Copy());
  CloseWith(1);
}
