#include "app/debug_dialog_log_output.h"

#include "app/log_viewer_sender.h"
#include "platform/user.h"

DebugDialogLogOutput::DebugDialogLogOutput() : viewer_(nullptr) {}

DebugDialogLogOutput::~DebugDialogLogOutput() {}

bool DebugDialogLogOutput::IsEnabled() {
  std::call_once(lookup_once_, &DebugDialogLogOutput::LookUpViewer, this);
  return viewer_ != nullptr;
}

void DebugDialogLogOutput::Write(const qirvo::LogRecord& record) {
  // The lookup comes first, so the sender is set before it is read.
  if (IsEnabled())
    sender_->Enqueue(record);
}

void DebugDialogLogOutput::LookUpViewer() {
  viewer_ = FindWindowW(L"RTLog", nullptr);
  if (viewer_)
    sender_.reset(new LogViewerSender(viewer_));
}
