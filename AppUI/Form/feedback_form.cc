#include "AppUI/Form/feedback_form.h"

#include "ui_framework/widgets/edit/edit_box.h"

namespace {

FeedbackForm::Sender& ProgramSender() {
  static FeedbackForm::Sender* sender = new FeedbackForm::Sender();
  return *sender;
}

}  // namespace

FeedbackForm::FeedbackForm() : FeedbackForm(ProgramSender()) {}

FeedbackForm::FeedbackForm(Sender sender)
    : sender_(std::move(sender)),
      contact_(new velk_ui::EditBox(nullptr)),
      content_(new velk_ui::EditBox(nullptr)) {
  set_element_name("FeedbackForm");
}

FeedbackForm::~FeedbackForm() {
  // Boxes never added belong to no parent.
  if (!added_) {
    delete contact_;
    delete content_;
  }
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
  contact_->set_element_name("ContactEdit");
  AddChild(contact_);
  contact_->set_placeholder(L"联系方式（QQ、邮箱地址）");
  content_->set_element_name("ContentEdit");
  content_->set_multi_line(true);
  AddChild(content_);
  added_ = true;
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
  if (!content.empty() && sender_)
    sender_(contact, content);
  return true;
}
