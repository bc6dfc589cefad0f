// The program's log output: forwards every record to an outside viewer
// window of the class "RTLog" when one runs. The viewer is looked up once,
// at the first log statement; without one, logging stays off for the run.

#ifndef APP_DEBUG_DIALOG_LOG_OUTPUT_H_
#define APP_DEBUG_DIALOG_LOG_OUTPUT_H_

#include <memory>
#include <mutex>

#include "base/basictypes.h"
#include "common/log_output.h"
#include "platform/types.h"

class LogViewerSender;

class DebugDialogLogOutput : public qirvo::LogOutput {
 public:
  DebugDialogLogOutput();
  ~DebugDialogLogOutput() override;

  // qirvo::LogOutput:
  bool IsEnabled() override;
  void Write(const qirvo::LogRecord& record) override;

  // Tests: the sender, once a viewer was found.
  LogViewerSender* sender_for_testing() { return sender_.get(); }

 private:
  void LookUpViewer();

  std::once_flag lookup_once_;
  // Set once by the lookup; null when no viewer ran then.
  HWND viewer_;
  std::unique_ptr<LogViewerSender> sender_;

  DISALLOW_COPY_AND_ASSIGN(DebugDialogLogOutput);
};

#endif  // APP_DEBUG_DIALOG_LOG_OUTPUT_H_
