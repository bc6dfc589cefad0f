/*
 * Passes the progress of a song file check and a drive scan on to a dialog, as posted message
 * codes and as entries in the dialog's lists. Each callback tests the dialog pointer and calls
 * through it under one lock, so after Detach the reports are simply dropped.
 */
#include "AppUI/Form/check_and_scan_local_file_callback.h"

#include "AppUI/Form/scan_driver_form.h"

CheckAndScanLocalFileCallback::CheckAndScanLocalFileCallback(
    ScanDriverForm* form)
    : form_(form) {}

void CheckAndScanLocalFileCallback::Detach() {
  // Waits here while a callback is inside the dialog. The mutex is not recursive, so the dialog
  // must not call Detach from within one.
  std::lock_guard<std::mutex> hold(lock_);
  form_ = nullptr;
}

void CheckAndScanLocalFileCallback::OnCheckBegin() {
  std::lock_guard<std::mutex> hold(lock_);
  if (form_)
    form_->PostScanMessage(ScanDriverForm::kCheckBegin);
}

void CheckAndScanLocalFileCallback::OnCheckEnd() {
  std::lock_guard<std::mutex> hold(lock_);
  if (form_)
    form_->PostScanMessage(ScanDriverForm::kCheckEnd);
}

void CheckAndScanLocalFileCallback::OnSongFileMissing(long list_id,
                                                      long song_id) {
  std::lock_guard<std::mutex> hold(lock_);
  if (form_)
    form_->AddMissingSong(song_id);
}

void CheckAndScanLocalFileCallback::OnScanBegin() {
  std::lock_guard<std::mutex> hold(lock_);
  if (form_)
    form_->PostScanMessage(ScanDriverForm::kScanBegin);
}

void CheckAndScanLocalFileCallback::OnScanEnd() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!form_)
    return;
  // Posted ahead of the signal, so code waiting for the signal cannot run before the end was
  // reported.
  form_->PostScanMessage(ScanDriverForm::kScanEnd);
  form_->SignalScanEnd();
}

void CheckAndScanLocalFileCallback::OnScanDirectory(
    const std::wstring& folder) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!form_)
    return;
  form_->SetScanningFolder(folder);
  form_->PostScanMessage(ScanDriverForm::kFolder);
}

void CheckAndScanLocalFileCallback::OnFileFound(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(lock_);
  // A false from AddFoundFile posts nothing. During a cancel the path is still added, but no
  // message follows.
  if (form_ && form_->AddFoundFile(path) && !form_->cancelling())
    form_->PostScanMessage(ScanDriverForm::kFileFound);
}
