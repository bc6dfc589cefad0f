/*
 * Collects a comment and optional contact details and passes them to a callback. FormBase drives
 * it: creating the window calls BuildContent, and the OK button reaches OnOK, which sends and then
 * closes.
 */
#include "AppUI/Form/feedback_form.h"

#include "ui_framework/widgets/edit/edit_box.h"

namespace {

// Allocated once on first use and never deleted, so no destructor runs for it at program exit.
FeedbackForm::Sender& ProgramSender() {
  static FeedbackForm::Sender* sender = new FeedbackForm::Sender();
  return *sender;
}

}  // namespace

// The sender is copied here, so a later SetProgramSender does not affect forms that already exist.
FeedbackForm::FeedbackForm() : FeedbackForm(ProgramSender()) {}

FeedbackForm::FeedbackForm(Sender sender)
    : sender_(std::move(sender)),
      unadded_contact_(std::make_unique<velk_ui::EditBox>(nullptr)),
      unadded_content_(std::make_unique<velk_ui::EditBox>(nullptr)),
      contact_(unadded_contact_.get()),
      content_(unadded_content_.get()) {
  set_element_name("FeedbackForm");
}

FeedbackForm::~FeedbackForm() {
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

// static
void FeedbackForm::SetProgramSender(Sender sender) {
  ProgramSender() = std::move(sender);
}

void FeedbackForm::OnOK() {
  SendFeedback();
  CloseWith(1);
}

void FeedbackForm::BuildContent() {
  // The raw pointers stay valid after the moves below. Ownership passes only once, so this must
  // not run twice.
  contact_->set_element_name("ContactEdit");
  AddChild(std::move(unadded_contact_));
  contact_->set_placeholder(L"联系方式（QQ、邮箱地址）");
  content_->set_element_name("ContentEdit");
  content_->set_multi_line(true);
  AddChild(std::move(unadded_content_));
}

std::wstring FeedbackForm::GetTitleText() {
  return L"意见反馈";
}

std::wstring FeedbackForm::GetOkText() {
  return L"提交";
}

bool FeedbackForm::SendFeedback() {
  const std::wstring contact = contact_->GetText();
  const std::wstring content = content_->GetText();
  // Contact details alone send nothing.
  if (!content.empty() && sender_)
    sender_(contact, content);
  return true;
}
