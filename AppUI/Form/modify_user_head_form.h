// Chooses the head picture: the current one, or a picture file chosen with
// the open-file dialog, panned and zoomed in the picture control; OK
// renders the part the control shows into the caller's slot.

#ifndef APPUI_FORM_MODIFY_USER_HEAD_FORM_H_
#define APPUI_FORM_MODIFY_USER_HEAD_FORM_H_

#include <memory>
#include <string>

#include "AppUI/Form/modify_form_base.h"

namespace velk_ui {
class Bitmap;
class Button;
class PictureControl;
}  // namespace velk_ui

class ModifyUserHeadForm : public ModifyFormBase {
 public:
  static const wchar_t kTitle[];
  // The caption of the picture file chooser.
  static const wchar_t kChooseTitle[];
  // Description and pattern pairs of the open-file dialog.
  static const wchar_t kFilter[];
  static const size_t kFilterLength;

  // |slot| stays the caller's: read as the dialog builds, replaced on OK.
  explicit ModifyUserHeadForm(std::shared_ptr<velk_ui::Bitmap>* slot);

  void OnOk() override;
  void OnSelectImage(velk_ui::Control* clicked);

  velk_ui::PictureControl* picture() const { return picture_; }
  velk_ui::Button* select_button() const { return select_; }

 private:
  void BuildContent();

  std::shared_ptr<velk_ui::Bitmap>* const slot_;
  // Owned by the panel.
  velk_ui::Button* select_ = nullptr;
  velk_ui::PictureControl* picture_ = nullptr;
};

#endif  // APPUI_FORM_MODIFY_USER_HEAD_FORM_H_
