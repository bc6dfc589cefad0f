// The dialog in which the listener writes a comment about the program and,
// if they like, how to reach them. Submitting hands the texts to the
// program's feedback sender when there is a comment, and closes in every
// case; the form learns nothing of the delivery. UI thread only.

#ifndef APPUI_FORM_FEEDBACK_FORM_H_
#define APPUI_FORM_FEEDBACK_FORM_H_

#include <functional>
#include <string>

#include "AppUI/Form/form_base.h"

namespace velk_ui {
class EditBox;
}

class FeedbackForm : public FormBase {
 public:
  typedef std::function<void(const std::wstring& contact,
                             const std::wstring& content)>
      Sender;

  // Sends through the program's sender (SetProgramSender).
  FeedbackForm();
  explicit FeedbackForm(Sender sender);
  ~FeedbackForm() override;

  // The program's feedback sender, set once at start-up by the layer that
  // owns it; without one nothing is sent.
  static void SetProgramSender(Sender sender);

  void OnOK() override;
  void BuildContent() override;
  std::wstring GetTitleText() override;
  std::wstring GetOkText() override;

  // True in every case; sends only when there is a comment.
  bool SendFeedback();

  velk_ui::EditBox* contact_box() const { return contact_; }
  velk_ui::EditBox* content_box() const { return content_; }

 private:
  Sender sender_;
  // The boxes exist with the form; they are here until the content is
  // built, the form's children from then on.
  std::unique_ptr<velk_ui::EditBox> unadded_contact_;
  std::unique_ptr<velk_ui::EditBox> unadded_content_;
  velk_ui::EditBox* const contact_;
  velk_ui::EditBox* const content_;
};

#endif  // APPUI_FORM_FEEDBACK_FORM_H_
