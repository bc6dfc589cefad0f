#include "app/app_module.h"

#include <stdio.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "AppControl/file_dialogs/desktop_file_dialogs.h"
#include "AppUI/Form/feedback_form.h"
#include "AppUI/MainForm/main_form.h"
#include "app/app_info.h"
#include "app/app_misc.h"
#include "app/command_line_helper.h"
#include "app/crash_handler.h"
#include "app/debug_dialog_log_output.h"
#include "app/font_catalog_warm_up.h"
#include "app/main_thread_dispatcher.h"
#include "app/program_command_actions.h"
#include "app/program_usage_stats.h"
#include "app/service_wiring.h"
#include "app/skin_read_ahead.h"
#include "app/start_playback_first.h"
#include "base/at_exit.h"
#include "base/command_line.h"
#include "base/file_path.h"
#include "base/message_loop.h"
#include "base/start_trace.h"
#include "base/stringprintf.h"
#include "base/threading/platform_thread.h"
#include "base/utf_string_conversions.h"
#include "common/log_output.h"
#include "common/main_message_loop.h"
#include "common/path_util.h"
#include "common/thread_pool.h"
#include "core/Config/config_ex.h"
#include "core/Config/config_key.h"
#include "core/database/database_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "core/statistics/stat_manager.h"
#include "network/service_list.h"
#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/ole.h"
#include "platform/user.h"
#include "skin/program_resources.h"
#include "ui_framework/core/skin/skin_attribute_set.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/modal_hooks.h"
#include "ui_framework/core/windows/ui_shutdown.h"

namespace {

// The layer's debug output, what helper processes such as the file chooser
// say on their error output among it, belongs in the program's log rather
// than on the terminal it was started from.
void WriteDebugOutputToLog(LPCWSTR text) {
  static const qirvo::LogPosition kDebugOutputPos = {0, L"DebugOutput", 0};
  if (!qirvo::IsLogEnabled())
    return;
  std::wstring line(text);
  while (!line.empty() && line.back() == L'\n')
    line.pop_back();
  qirvo::WriteLog(kDebugOutputPos, L"%s", line.c_str());
}

const wchar_t kStarted[] = L"程序已启动-------------------------------------";
const wchar_t kEnded[] = L"程序已退出-------------------------------------";
const wchar_t kUnusableSkin[] =
    L"皮肤文件“%s”已损坏或缺失，无法显示窗口，请重新安装程序。";

// A drag or a file dialog runs a modal loop of its own that reads the
// person's moves and clicks: while it runs, the UI loop's pump must not
// take them in place of its wake-up message (a drag's drop went to no one
// whenever a task was posted meanwhile). The token says what it was.
char g_was_modal;
char g_was_not_modal;

void* EnterSystemModalLoop() {
  return MessageLoopForUI::current()->SetInSystemModalLoop(true)
             ? &g_was_modal
             : &g_was_not_modal;
}

void LeaveSystemModalLoop(void* token) {
  MessageLoopForUI::current()->SetInSystemModalLoop(token == &g_was_modal);
}

// Runs the start-up's switches. False when the program ends here (an
// unknown switch, or only switches that want no window).
bool RunCommandLineStage(CommnadLineHelper* helper) {
  static const qirvo::LogPosition kCommandPos = {0, L"CommandLineHelper", 94};
  static const qirvo::LogPosition kCountPos = {0, L"AppModule", 133};
  static const qirvo::LogPosition kGoOnPos = {0, L"AppModule", 146};
  const CommandLine* command_line = CommandLine::ForCurrentProcess();
  std::wstring text;
  for (const std::wstring& arg : command_line->argv())
    text += (text.empty() ? L"" : L" ") + arg;
  qirvo::WriteLog(kCommandPos, L"命令行 %s", text.c_str());
  const CommandLine::SwitchMap switches = command_line->GetSwitches();
  bool keep_running = false;
  for (const auto& entry : switches) {
    const int kind = CommnadLineHelper::KindOfSwitch(entry.first);
    if (kind == kCommandUnknown)
      return false;
    if (helper->HandleSwitch(entry.second, kind))
      keep_running = true;
  }
  qirvo::WriteLog(kCountPos, L"命令参数个数：%u",
                  static_cast<unsigned>(switches.size()));
  if (switches.empty())
    keep_running = true;
  qirvo::WriteLog(kGoOnPos, L"处理完命令行后继续运行？ %s",
                  keep_running ? L"Yes" : L"No");
  return keep_running;
}

// A skin without the main window's description (a damaged or missing
// package) would show an empty window a person cannot use: the program says
// why on its error output and in its log and ends instead.
void ReportUnusableSkin() {
  static const qirvo::LogPosition kSkinPos = {3, L"AppModule", 176};
  const std::wstring package = AppModule::SkinPackagePath();
  qirvo::WriteLog(kSkinPos, kUnusableSkin, package.c_str());
  fprintf(
      stderr, "%s\n",
      WideToUTF8(base::StringPrintf(kUnusableSkin, package.c_str())).c_str());
}

// The start-up's second half and the shutdown's first steps: COM and OLE,
// the managers, the skin, the main window and the UI loop.
void RunUi(CommnadLineHelper* helper,
           ProgramCommandActions* actions,
           const std::wstring& data_folder,
           SkinReadAhead* skin_read_ahead) {
  // The window's, the tray's and the task bar buttons' icons are loaded by
  // resource id from here on.
  RegisterProgramResources();
  const HRESULT com = CoInitialize(nullptr);
  OleInitialize(nullptr);
  ThreadPool::GetInstance();
  qirvo::SetMainMessageLoop(MessageLoop::current());
  DatabaseManager::GetInstance()->Init(data_folder + L"qirvo.db");
  base::MarkStartStage("database_open");
  // Singletons go in the reverse order of their making: the song library
  // and the lists are made before the play manager and the panels that
  // hold the playing list, so they are still there when those let go.
  SongItemCenter::GetInstance();
  SongUrlCenter::GetInstance();
  PlaylistManager::GetInstance();
  ServiceList::GetInstance()->Update();
  base::MarkStartStage("managers_made");
  // The folder and file choosers of the settings and the local music are
  // the desktop's.
  LocalMusicFileTool::GetInstance()->SetDialogs(
      std::make_shared<DesktopFileDialogs>());
  // The feedback dialog sends through the application's sender.
  FeedbackForm::SetProgramSender(
      [](const std::wstring& contact, const std::wstring& content) {
        AppMisc::GetInstance()->SendFeedback(contact, content);
      });
  {
    velk_ui::SkinManager skin;
    base::MarkStartStage("skin_manager_made");
    const bool usable = AppModule::LoadSkin(&skin, skin_read_ahead->Take());
    base::MarkStartStage("skin_loaded");
    if (usable) {
      // The core services hear each other before any window hears them;
      // the window loads their stored data once its observers are in.
      ServiceWiring services;
      // A file to open is heard before the web page's module loads.
      std::unique_ptr<StartPlaybackFirst> playback_first;
      if (helper->delayed_task_count() > 0) {
        playback_first = std::make_unique<StartPlaybackFirst>(
            &PlayManager::GetInstance()->observers);
      }
      MainForm form;
      MainForm::Session session = MainForm::Session::Program();
      session.load_stored_data = &ServiceWiring::LoadStoredData;
      form.set_session(std::move(session));
      actions->set_main_form(&form);
      if (playback_first)
        form.PrepareToOpenFiles();
      base::MarkStartStage("main_form_built");
      if (form.Create(nullptr)) {
        base::MarkStartStage("main_form_created");
        form.OnCreated();
        base::MarkStartStage("main_form_ready");
        form.ShowWindow(true, false);
        base::MarkStartStage("main_form_shown");
        BringWindowToTop(form.GetHwnd());
      }
      helper->RunDelayedTasks();
      base::MarkStartStage("command_line_files_opened");
      skin.NotifySkinChanged();
      AppModule::ReportStartupStatistics();
      MainThreadDispatcher dispatcher(&form);
      base::MarkStartStage("ui_loop");
      MessageLoopForUI::current()->RunWithDispatcher(&dispatcher);
      // The loop drops queued tasks unrun and undeleted when it goes: what
      // the managers posted until now runs while the window still exists,
      // and what they post from here on is deleted at once.
      qirvo::SetMainMessageLoop(nullptr);
      // The loop that saw WM_QUIT posted it again for an outer loop; left
      // in the queue it would end the run below before any task ran.
      MSG quit;
      while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
      }
      MessageLoop::current()->RunAllPending();
      actions->set_main_form(nullptr);
    } else {
      ReportUnusableSkin();
    }
    velk_ui::SkinManager::SetGlobal(nullptr);
  }
  // The pool's work uses the managers, which go before the pool: what is
  // queued runs out now, scans ending at their next file.
  LocalMusicFileTool::GetInstance()->StopScans();
  ThreadPool::GetInstance()->StopWorkers();
  velk_ui::UiShutdown();
  OleUninitialize();
  if (SUCCEEDED(com))
    CoUninitialize();
}

}  // namespace

int AppModule::Run() {
  static const qirvo::LogPosition kStartPos = {0, L"AppModule", 92};
  static const qirvo::LogPosition kEndPos = {0, L"AppModule", 154};
  InstallCrashHandlers(L"");
  // Opened by name by the main window and the crash handler; lives as long
  // as the process.
  CreateEventW(nullptr, FALSE, FALSE, L"Qirvo_CrashEvent");
  std::shared_ptr<DebugDialogLogOutput> log(new DebugDialogLogOutput);
  qirvo::SetLogOutput(log.get());
  PlatformSetDebugOutputSink(&WriteDebugOutputToLog);
  qirvo::WriteLog(kStartPos, kStarted);
  ProgramCommandActions actions;
  std::shared_ptr<CommnadLineHelper> helper(new CommnadLineHelper(&actions));
  {
    std::unique_ptr<MessageLoopForUI> loop(new MessageLoopForUI);
    velk_ui::SetModalHooks(&EnterSystemModalLoop, &LeaveSystemModalLoop);
    base::PlatformThread::SetName("QirvoMainThread");
    loop->set_thread_name("QirvoMainThread");
    std::unique_ptr<base::AtExitManager> at_exit(new base::AtExitManager);
    FontCatalogWarmUp fonts;
    // From here to the skin's load the start reads its settings and the
    // command line and opens the database: time enough to parse the skin.
    SkinReadAhead skin_read_ahead(SkinName());
    const std::wstring data_folder = GetAppDataFolder();
    CreateDirectoryRecursive(data_folder);
    ConfigEx::GetInstance()->Load(data_folder + L"qirvo.ini");
    base::MarkStartStage("settings_loaded");
    bool go_on = true;
    if (helper->StartListening())
      go_on = RunCommandLineStage(helper.get());
    if (go_on)
      RunUi(helper.get(), &actions, data_folder, &skin_read_ahead);
    actions.ReleaseStats();
    qirvo::SetMainMessageLoop(nullptr);
    at_exit.reset();
    velk_ui::SetModalHooks(nullptr, nullptr);
    if (go_on)
      qirvo::WriteLog(kEndPos, kEnded);
  }
  helper.reset();
  PlatformSetDebugOutputSink(nullptr);
  qirvo::SetLogOutput(nullptr);
  log.reset();
  RestoreExceptionFilter();
  return 0;
}

std::wstring AppModule::SkinPackagePath() {
  return FilePath(GetModuleFilePath()).DirName().Append(L"qirvo.bin").value();
}

std::wstring AppModule::SkinName() {
  const std::wstring package = SkinPackagePath();
  if (FileExists(package))
    return package;
  return FilePath(GetModuleFilePath()).RemoveExtension().value();
}

bool AppModule::LoadSkin(velk_ui::SkinManager* manager) {
  return LoadSkin(manager, nullptr);
}

bool AppModule::LoadSkin(
    velk_ui::SkinManager* manager,
    std::unique_ptr<velk_ui::SkinManager::Definition> definition) {
  if (!velk_ui::SkinManager::global())
    velk_ui::SkinManager::SetGlobal(manager);
  manager->Load(SkinName(), std::move(definition));
  manager->ApplyRootAttributes();
  return manager->forms_set() && manager->forms_set()->FindChild("MainForm");
}

void AppModule::ReportStartupStatistics() {
  ProgramUsageStats stats(StatManager::GetInstance());
  AppInfo::GetInstance()->ReportStartupStatistics(&stats);
}
