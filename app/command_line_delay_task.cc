/*
 * Each task copies its path and borrows the actions, which must outlive it, so a queued file can
 * wait for the main window.
 */
#include "app/command_line_delay_task.h"

#include "app/command_line_actions.h"

CommandLineOpenFileTask::CommandLineOpenFileTask(CommandLineActions* actions,
                                                 const std::wstring& path)
    : actions_(actions), path_(path) {}

void CommandLineOpenFileTask::Run() {
  actions_->OpenFile(path_);
}

CommandLineAddFileTask::CommandLineAddFileTask(CommandLineActions* actions,
                                               const std::wstring& path)
    : actions_(actions), path_(path) {}

// Queued behind its open's first file, so that one plays first.
void CommandLineAddFileTask::Run() {
  actions_->AddFile(path_);
}
