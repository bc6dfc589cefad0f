// What the program's switches do in the running program: opening a file
// adds it to the song library and plays it, activation brings the main
// window back, the installer's switches count in the usage statistics
// (whose manager is made on first use, once the process's managers may
// exist).

#ifndef APP_PROGRAM_COMMAND_ACTIONS_H_
#define APP_PROGRAM_COMMAND_ACTIONS_H_

#include <memory>
#include <string>

#include "app/command_line_switch_actions.h"
#include "app/usage_stats.h"

class MainForm;
class ProgramUsageStats;

// The program's usage statistics, made when first counted.
class LazyUsageStats : public UsageStats {
 public:
  LazyUsageStats();
  ~LazyUsageStats() override;

  void StatCount(int type, int group) override;
  void ReportStatInfo(int group) override;
  void SyncReportStatInfo(int group) override;
  void Release();

 private:
  UsageStats* stats();

  std::unique_ptr<ProgramUsageStats> stats_;
};

class ProgramCommandActions : public CommandLineActions {
 public:
  ProgramCommandActions();
  ~ProgramCommandActions() override;
  ProgramCommandActions(const ProgramCommandActions&) = delete;
  ProgramCommandActions& operator=(const ProgramCommandActions&) = delete;

  void OpenFile(const std::wstring& path) override;
  void AddFile(const std::wstring& path) override;
  void Install() override;
  void Uninstall() override;
  void SetDefaultPlayer(bool set) override;
  void PinToTaskBar(const std::wstring& value, bool pin) override;
  // Nothing before the main window exists.
  void ActivateMainWindow() override;

  // The window files open in and activation brings back; null while there
  // is none (set by the program around the window's life).
  void set_main_form(MainForm* form) { main_form_ = form; }

  // Before the process's managers go: the statistics let go of theirs.
  void ReleaseStats() { stats_.Release(); }

 private:
  // The installer's switches; the main window's two are this class's.
  class Switches : public CommandLineSwitchActions {
   public:
    explicit Switches(UsageStats* stats) : CommandLineSwitchActions(stats) {}
    void OpenFile(const std::wstring&) override {}
    void AddFile(const std::wstring&) override {}
    void ActivateMainWindow() override {}
  };

  LazyUsageStats stats_;
  Switches switches_{&stats_};
  MainForm* main_form_ = nullptr;
};

#endif  // APP_PROGRAM_COMMAND_ACTIONS_H_
