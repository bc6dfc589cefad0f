/*
 * Runs login, registration, logout, profile and binding requests around one current session and
 * tells observers the results. A request leaves with a UserServiceResponse that already holds what
 * the handler of its answer will need; the network callback posts that response to this object's
 * own thread, where OnAnswer picks the handler by kind. Handlers update the session and the login
 * history there, and observers are called on the main loop. session_ and untold_login_ change
 * together under session_lock_, while the handlers use history_ and field_changed_at_ without a
 * lock.
 */
#include "core/user/user_manager.h"

#include <atomic>

#include "common/code_page_util.h"
#include "common/file_rw.h"
#include "common/path_util.h"
#include "core/Config/config_ex.h"
#include "core/database/database_manager.h"
#include "core/user/dao_user_bind_item.h"
#include "core/user/dao_user_history_item.h"
#include "core/user/user_password.h"
#include "network/file_download_request.h"
#include "network/network_client.h"
#include "network/response_text.h"
#include "platform/kernel.h"

namespace {

std::wstring ProgramHeadFolder() {
  return ConfigEx::GetInstance()->GetFolder(kConfigUserHeadCacheDirectory,
                                            false);
}

// GetErrorText indexes this table in two ways: entries 0 to 8 by operation, and all 23 entries by
// code minus 30292. Inserting or removing an entry shifts both, so the order and the count have to
// stay in step with the ranges tested there.
const wchar_t* const kErrorTexts[] = {
    L"\u767b\u5f55\u5931\u8d25",
    L"\u6ce8\u518c\u5931\u8d25",
    L"\u4fee\u6539\u7528\u6237\u8d44\u6599\u5931\u8d25",
    L"\u4fee\u6539\u6635\u79f0\u5931\u8d25",
    L"\u4fee\u6539\u7528\u6237\u5934\u50cf\u5931\u8d25",
    L"\u4fee\u6539\u7528\u6237\u5bc6\u7801\u5931\u8d25",
    L"\u7ed1\u5b9a\u90ae\u7bb1\u5931\u8d25",
    L"\u68c0\u67e5\u7528\u6237\u540d\u6216\u7528\u6237\u6635\u79f0\u5931\u8d25",
    L"",
    L"----",
    L"\u7528\u6237\u540d\u6216\u5bc6\u7801\u4e0d\u6b63\u786e",
    L"\u670d\u52a1\u5668\u767b\u5f55\u5f02\u5e38",
    (L"\u7528\u6237\u540d\u5bc6\u7801\u8ba4\u8bc1\u8d85\u8fc7\u8bf7\u6c42\u9650"
     L"\u5236"),
    L"token\u5931\u6548",
    L"\u5185\u90e8\u9519\u8bef",
    L"\u7528\u6237\u540d\u6216\u6635\u79f0\u91cd\u590d\u6216\u65e0\u6548",
    L"\u6ce8\u518c\u5931\u8d25",
    L"\u7528\u6237\u6635\u79f0\u4e0d\u7b26\u5408\u89c4\u8303",
    L"\u7528\u6237\u540d\u5fc5\u987b\u662f\u90ae\u7bb1",
    L"\u7528\u6237\u5bc6\u7801\u4e0d\u89c4\u8303",
    L"\u7528\u6237\u540d\u4e0d\u5b58\u5728",
    L"----",
    L"\u8be5\u90ae\u7bb1\u5df2\u88ab\u5360\u7528\u6216\u65e0\u6548",
};

struct ShareText {
  int32_t code;
  const wchar_t* text;
};

// Searched from the top by GetShareText, so the order of the codes does not matter as long as each
// appears once.
const ShareText kShareTexts[] = {
    {0, L"\u5206\u4eab\u6210\u529f"},
    {21301, L"\u8ba4\u8bc1\u5931\u8d25"},
    {21314, L"Token\u5df2\u7ecf\u88ab\u4f7f\u7528"},
    {21315, L"Token\u5df2\u7ecf\u8fc7\u671f"},
    {21316, L"Token\u4e0d\u5408\u6cd5"},
    {21317, L"Token\u4e0d\u5408\u6cd5"},
    {21327, L"token\u8fc7\u671f"},
    {21601, L"\u542b\u6709\u654f\u611f\u8bcd"},
    {20008, L"\u5185\u5bb9\u4e3a\u7a7a"},
    {20012,
     L"\u8f93\u5165\u6587\u5b57\u592a\u957f\uff0c\u8bf7\u786e"
     L"\u8ba4\u4e0d\u8d85\u8fc7140\u4e2a\u5b57\u7b26"},
    {20013,
     L"\u8f93\u5165\u6587\u5b57\u592a\u957f\uff0c\u8bf7\u786e"
     L"\u8ba4\u4e0d\u8d85\u8fc7300\u4e2a\u5b57\u7b26"},
    {20015,
     L"\u8d26\u53f7\u3001IP\u6216\u5e94\u7528\u975e\u6cd5\uff0c"
     L"\u6682\u65f6\u65e0\u6cd5\u5b8c\u6210\u6b64\u64cd\u4f5c"},
    {20016, L"\u53d1\u5e03\u5185\u5bb9\u8fc7\u4e8e\u9891\u7e41"},
    {20017, L"\u63d0\u4ea4\u76f8\u4f3c\u7684\u4fe1\u606f"},
    {20018, L"\u5305\u542b\u975e\u6cd5\u7f51\u5740"},
    {20019, L"\u63d0\u4ea4\u76f8\u540c\u7684\u4fe1\u606f"},
    {20020, L"\u5305\u542b\u5e7f\u544a\u4fe1\u606f"},
    {20021, L"\u5305\u542b\u975e\u6cd5\u5185\u5bb9"},
    {20022, L"\u6b64IP\u5730\u5740\u4e0a\u7684\u884c\u4e3a\u5f02\u5e38"},
    {20032,
     L"\u53d1\u5e03\u6210\u529f\uff0c\u76ee\u524d\u670d\u52a1"
     L"\u5668\u53ef\u80fd\u4f1a\u6709\u5ef6\u8fdf\uff0c\u8bf7\u8010"
     L"\u5fc3\u7b49\u5f851-2\u5206\u949f"},
};

// The comparison is exact and case-sensitive; an empty or unknown value gives kLoginNone.
int32_t LoginKindOf(const std::string& via) {
  if (via == "local")
    return kLoginLocal;
  if (via == "qq")
    return kLoginQQ;
  if (via == "sina")
    return kLoginSina;
  return kLoginNone;
}

// On the main loop the function runs before this returns, so a caller there must not hold a lock
// that an observer may need. From other threads it is queued and runs later.
void OnMainLoop(const tracked_objects::Location& from_here,
                std::function<void()> run) {
  if (baseutils::IsOnMainLoop()) {
    run();
    return;
  }
  baseutils::PostToMainLoop(from_here, baseutils::NewFunctionTask(run));
}

template <typename Observer>
void TellObservers(const std::weak_ptr<ObserverList<Observer>>& weak,
                   const std::function<void(Observer*)>& notify) {
  // The list may be gone by the time a queued notification runs; then nobody is left to tell and
  // the call does nothing.
  std::shared_ptr<ObserverList<Observer>> list = weak.lock();
  if (!list)
    return;
  typename ObserverList<Observer>::Iterator it(*list);
  while (Observer* observer = it.GetNext())
    notify(observer);
}

// Only a weak reference to the list travels with the task, not the manager, so a notification
// still queued when the manager is destroyed does no harm.
template <typename Observer>
void RunOnMainLoop(const tracked_objects::Location& from_here,
                   std::weak_ptr<ObserverList<Observer>> weak,
                   std::function<void(Observer*)> notify) {
  OnMainLoop(from_here, [weak, notify] { TellObservers(weak, notify); });
}

}  // namespace

// The folder function is passed, not called, so the configuration is not asked for the folder
// during construction.
UserManager::UserManager() : UserManager(nullptr, &ProgramHeadFolder) {}

UserManager::UserManager(DatabaseManager* database,
                         FolderSource head_cache_folder)
    : baseutils::ThreadInSelf("UserManagerThread"),
      head_cache_folder_(std::move(head_cache_folder)),
      history_table_(std::make_shared<DAOUserHistoryItem>()),
      bind_table_(std::make_shared<DAOUserBindItem>()),
      login_observers_(std::make_shared<ObserverList<LoginEventObserver>>()),
      info_observers_(std::make_shared<ObserverList<UserInfoEventObserver>>()),
      manager_observers_(
          std::make_shared<ObserverList<UserManagerInfoObserver>>()),
      session_(GetDefaultSession()),
      link_(std::make_shared<Link>()) {
  // A null database stands for the shared DatabaseManager instance; another one can be passed in
  // to keep the tables elsewhere.
  if (!database)
    database = DatabaseManager::GetInstance();
  database->InitTable(history_table_);
  database->InitTable(bind_table_);
  link_->manager = this;
  std::shared_ptr<Link> link = link_;
  // The network layer may hold this callback longer than the manager lives. It therefore owns the
  // Link, not the manager, and looks up the manager under the link's lock; once the destructor has
  // cleared the pointer, late answers are dropped.
  answer_callback_ = std::make_shared<UserServiceCallback>(
      [link](std::shared_ptr<HttpResponseBase> response) {
        base::AutoLock hold(link->lock);
        if (!link->manager)
          return;
        UserManager* manager = link->manager;
        auto answer = std::static_pointer_cast<UserServiceResponse>(response);
        // Posting happens with the link's lock still held, so the destructor cannot get past
        // clearing the pointer while a task is being queued.
        manager->PostToSelf(
            FROM_HERE, baseutils::NewFunctionTask(
                           [manager, answer] { manager->OnAnswer(answer); }));
      });
  head_callback_ = std::make_shared<UserServiceCallback>(
      [link](std::shared_ptr<HttpResponseBase> response) {
        base::AutoLock hold(link->lock);
        if (!link->manager)
          return;
        UserManager* manager = link->manager;
        manager->PostToSelf(FROM_HERE,
                            baseutils::NewFunctionTask([manager, response] {
                              manager->OnHeadImageDownloaded(response);
                            }));
      });
  // Each hands its answer, of the handler's type, to the manager's thread.
  auto receiver = [link](const tracked_objects::Location& from_here,
                         auto handle) {
    // Does the same as the two callbacks above for any handler: the link is checked first, then
    // the handler runs as a task on the manager's thread with the untyped response, which it casts
    // itself.
    return [link, from_here,
            handle](std::shared_ptr<HttpResponseBase> response) {
      base::AutoLock hold(link->lock);
      if (!link->manager)
        return;
      UserManager* manager = link->manager;
      manager->PostToSelf(
          from_here, baseutils::NewFunctionTask([manager, handle, response] {
            handle(manager, response);
          }));
    };
  };
  sina_callback_ = std::make_shared<UserServiceCallback>(receiver(
      FROM_HERE,
      [](UserManager* manager, std::shared_ptr<HttpResponseBase> response) {
        // The cast is unchecked, so this callback may only be paired with requests whose response
        // is a SinaUserTokenResponse. A null response stays null and is still passed on below.
        auto answer = std::static_pointer_cast<SinaUserTokenResponse>(response);
        // The provider's answer: its identity goes to the login page first.
        if (answer)
          manager->TellThirdUserInfo(answer->uid, answer->accessToken,
                                     kThirdUserSina);
        manager->OnSinaAccessToken(answer);
      }));
  qq_callback_ = std::make_shared<UserServiceCallback>(receiver(
      FROM_HERE,
      [](UserManager* manager, std::shared_ptr<HttpResponseBase> response) {
        auto answer = std::static_pointer_cast<QQUserOpenIdResponse>(response);
        if (answer)
          manager->TellThirdUserInfo(answer->openId, answer->accessToken,
                                     kThirdUserQQ);
        manager->OnQQOpenId(answer);
      }));
  share_callback_ = std::make_shared<ShareSNSCallback>(receiver(
      FROM_HERE,
      [](UserManager* manager, std::shared_ptr<HttpResponseBase> response) {
        manager->OnShareSNS(
            std::static_pointer_cast<ShareWithSNSResponse>(response));
      }));
}

UserManager::~UserManager() {
  {
    // Waits for a callback that is just posting, then cuts the link. From here on no network
    // answer can reach this object, even if its callback is still held elsewhere.
    base::AutoLock hold(link_->lock);
    link_->manager = nullptr;
  }
  answer_callback_.reset();
  head_callback_.reset();
  sina_callback_.reset();
  qq_callback_.reset();
  share_callback_.reset();
  // Comes after the link is cut, so that no answer is posted to a stopped thread, and before the
  // members that queued tasks use are destroyed.
  StopThread();
}

// static
std::wstring UserManager::GetErrorText(int operation, int32_t code) {
  // Code 1 is success and has no text.
  if (code == 1)
    return std::wstring();
  // This code says only that the operation failed, so the text depends on the operation: with
  // operation 5 it is entry 5. An operation outside 0 to 8 falls through to entry 9, from 30301 -
  // 30292.
  if (code == 30301 && operation >= 0 && operation <= 8)
    return kErrorTexts[operation];
  // Has to be tested before the general range, which would give entry 15 (30307 - 30292) instead
  // of the text meant for binding a mail address.
  if (code == 30307 && operation == 6)
    return kErrorTexts[22];
  // The bounds match the table exactly: 30292 gives entry 0, 30302 gives entry 10 and 30314 gives
  // entry 22, the last one.
  if (code >= 30292 && code <= 30314)
    return kErrorTexts[code - 30292];
  return L"\u672a\u77e5\u9519\u8bef\uff08\u9519\u8bef\u4ee3\u7801\uff1a" +
         std::to_wstring(code) + L"\uff09";
}

// static
std::wstring UserManager::GetShareText(int32_t* code) {
  // A listed code is left as it is: 20016 stays 20016 and returns its text. An unlisted one, such
  // as 99999, is overwritten in the caller's variable with -1 and gets the general text below.
  for (const ShareText& entry : kShareTexts) {
    if (entry.code == *code)
      return entry.text;
  }
  *code = -1;
  return L"\u672a\u77e5\u9519\u8bef";
}

// static
std::shared_ptr<UserSession> UserManager::GetDefaultSession() {
  // Created once and deliberately not deleted, so it can still be used while other static objects
  // are being destroyed. Being logged out means holding this very object, so callers compare
  // pointers and the same one must be returned every time.
  static std::shared_ptr<UserSession>* const session =
      new std::shared_ptr<UserSession>(std::make_shared<UserSession>(nullptr));
  return *session;
}

void UserManager::Send(std::shared_ptr<HttpRequestBase> request,
                       std::shared_ptr<HttpResponseBase> response,
                       const std::shared_ptr<HttpCallback>& callback) {
  NetworkClient::GetInstance()->CommunicateHttpServer(request, response,
                                                      callback);
}

// The kind is fixed when the request is made and later selects the handler in OnAnswer. Callers
// add whatever that handler needs, because the current session may have changed by the time the
// answer arrives.
std::shared_ptr<UserServiceResponse> UserManager::NewAnswer(AnswerKind kind) {
  auto answer = std::make_shared<UserServiceResponse>();
  answer->kind = kind;
  return answer;
}

std::shared_ptr<UserSession> UserManager::GetUserSession() {
  base::AutoLock hold(session_lock_);
  return session_;
}

// One successful login that observers still have to hear about. Both OnUserLogin and
// ReplaceSession can reach it and may try to tell it from different threads; the constant fields
// need no lock, and the atomic flag lets only one of them through.
struct UserManager::LoginNotice {
  LoginNotice(std::shared_ptr<UserSession> for_session,
              int32_t answer_code,
              std::wstring answer_text)
      : session(std::move(for_session)),
        code(answer_code),
        text(std::move(answer_text)) {}

  const std::shared_ptr<UserSession> session;
  const int32_t code;
  const std::wstring text;
  std::atomic<bool> told{false};
};

std::shared_ptr<UserSession> UserManager::ReplaceSession(
    std::shared_ptr<UserSession> session,
    std::shared_ptr<LoginNotice> notice) {
  std::shared_ptr<UserSession> replaced;
  std::shared_ptr<LoginNotice> untold;
  {
    // Session and notice are swapped in one step, so whoever replaces a session also receives the
    // notice that belongs to it.
    base::AutoLock hold(session_lock_);
    replaced = std::move(session_);
    session_ = std::move(session);
    untold = std::move(untold_login_);
    untold_login_ = std::move(notice);
  }
  // Done outside the lock: on the main loop TellLogin calls observers at once, and one that asks
  // for GetUserSession would otherwise block on session_lock_. The flag is only a shortcut here,
  // since a told notice stays in untold_login_ until the next replacement; TellLogin makes the
  // binding check.
  if (untold && !untold->told)
    TellLogin(untold);
  return replaced;
}

bool UserManager::IsLoggedIn() {
  // Compares pointers, not user ids: any session other than the default one counts as logged in.
  return GetUserSession() != GetDefaultSession();
}

void UserManager::Login(const std::wstring& name,
                        const std::wstring& password,
                        bool remember_password,
                        bool auto_login) {
  // The password and the two choices are kept with the answer because the session is built from
  // them only once the service has accepted the login.
  Answer answer = NewAnswer(kAnswerLogin);
  answer->sent_user_name = name;
  answer->sent_password = password;
  answer->remember_password = remember_password;
  answer->auto_login = auto_login;
  answer->history_mode = 0;
  Send(MakeLoginRequest(name, password), answer, answer_callback_);
}

void UserManager::Register(const std::wstring& name,
                           const std::wstring& password,
                           const std::wstring& nick_name) {
  Answer answer = NewAnswer(kAnswerRegister);
  // The registration in progress travels with its answer.
  answer->sent_user_name = name;
  answer->sent_password = password;
  // The registration form asks for no sex: the service's default.
  Send(MakeRegisterRequest(name, password, nick_name, 1), answer,
       answer_callback_);
}

void UserManager::Logout() {
  // The replacement comes first: it tells a login not yet announced, so observers hear
  // OnLoginResult before OnLogout. The id is taken from the session that was replaced, because the
  // current one is already the default.
  const int32_t user_id =
      ReplaceSession(GetDefaultSession(), nullptr)->GetUserInfo()->GetUserId();
  NotifyLoginEvent([user_id](LoginEventObserver* o) { o->OnLogout(user_id); });
}

void UserManager::GetUserInfo() {
  std::shared_ptr<UserSession> session = GetUserSession();
  // Without a user nothing is sent, and observers get no answer either.
  if (session->GetUserInfo()->GetUserId() == 0)
    return;
  Answer answer = NewAnswer(kAnswerUserInfo);
  // Read before sending. A change accepted after this point gets a higher count, which is how
  // OnGetUserInfo recognises that the answer may be older than the change.
  answer->sent_changes = accepted_changes_.load();
  Send(MakeUserInfoRequest(session->GetAccessToken()), answer,
       answer_callback_);
}

void UserManager::AlterPassword(const std::wstring& old_password,
                                const std::wstring& password) {
  Answer answer = NewAnswer(kAnswerAlterPwd);
  answer->sent_password = password;
  Send(MakeAlterPasswordRequest(GetUserSession()->GetAccessToken(),
                                old_password, password),
       answer, answer_callback_);
}

void UserManager::AlterUserInfo(const UserAlterInfo& info) {
  std::shared_ptr<UserSession> session = GetUserSession();
  Answer answer = NewAnswer(kAnswerAlterInfo);
  answer->alter = info;
  // Lets OnAlterInfo drop the answer if another user has logged in, or this one has logged out,
  // before it arrives.
  answer->sent_user_id = session->GetUserInfo()->GetUserId();
  Send(MakeAlterInfoRequest(session->GetAccessToken(), info), answer,
       answer_callback_);
}

// Runs on the manager's thread, one answer after another, so the handlers below do not overlap. A
// kind without a case is ignored.
void UserManager::OnAnswer(Answer answer) {
  switch (answer->kind) {
    case kAnswerLogin:
      OnUserLogin(answer);
      break;
    case kAnswerRegister:
      OnUserRegister(answer);
      break;
    case kAnswerCheckName:
      OnCheckName(answer);
      break;
    case kAnswerUserInfo:
      OnGetUserInfo(answer);
      break;
    case kAnswerAlterPwd:
      OnAlterPwd(answer);
      break;
    case kAnswerAlterInfo:
      OnAlterInfo(answer);
      break;
    case kAnswerUpload:
      OnUploadHeadImage(answer);
      break;
    case kAnswerBindLocal:
      OnBindLocalUser(answer);
      break;
  }
}

void UserManager::OnUserLogin(const Answer& answer) {
  const int32_t code = answer->errorCode;
  // The session this answer made: the history is written from it even when
  // a logout replaced it before the history's turn.
  std::shared_ptr<UserSession> made;
  std::shared_ptr<LoginNotice> notice;
  if (code != 1) {
    // A failed login ends the session it replaces; every manager hears it
    // as the logout it is.
    const std::shared_ptr<UserSession> replaced =
        ReplaceSession(GetDefaultSession(), nullptr);
    // If nobody was logged in, the replaced session is the default one and there is no logout to
    // tell.
    if (replaced != GetDefaultSession()) {
      const int32_t user_id = replaced->GetUserInfo()->GetUserId();
      NotifyLoginEvent(
          [user_id](LoginEventObserver* o) { o->OnLogout(user_id); });
    }
  } else {
    auto session = std::make_shared<UserSession>(bind_table_);
    std::shared_ptr<UserInfo> user = session->GetUserInfo();
    // Must precede the loading of bindings, since AttachBindItem takes only rows whose TUID equals
    // this id.
    user->SetUserId(answer->tuid);
    user->SetUserName(answer->user_name);
    user->SetNickName(answer->nick_name);
    user->SetBirthday(answer->birthday);
    user->SetSex(answer->sex);
    user->SetHeadUrl(answer->pic);
    user->SetPassword(answer->sent_password);
    user->SetRememberPassword(answer->remember_password);
    user->SetAutoLogin(answer->auto_login);
    bind_table_->LoadAllItems(
        [user](const std::shared_ptr<UserBindItem>& item) {
          user->AttachBindItem(item);
        });
    session->SetAccessToken(answer->access_token);
    // The local tick count is taken together with the service's time, so the two describe about
    // the same moment.
    session->SetTimes(answer->expires_at, answer->server_time, GetTickCount());
    session->SetLoginKind(LoginKindOf(answer->via));
    // Comes after the stored bindings are loaded: AddBindItem then replaces the old one of the
    // same type, whereas AttachBindItem only appends and would leave two. The widened value is
    // exactly the type name GetThirdUserType knows, and the persist flag of 1 rewrites the row
    // with the new token.
    if (answer->via == "qq" || answer->via == "sina") {
      user->AddBindItem(UserBindItem(
          answer->tuid, answer->external_user_id, answer->external_token,
          Utf8ToWide(answer->via), 1, answer->external_expires_in));
    }
    // Told once the history has it, unless a logout comes first: the
    // observers hear of the login before they hear of its end.
    notice =
        std::make_shared<LoginNotice>(session, code, GetErrorText(0, code));
    // The session is published only now, with profile, bindings and token filled in, so other
    // threads cannot pick up a half-built one.
    ReplaceSession(session, notice);
    made = session;
    LoadHeadImage(answer->pic);
  }
  UpdateHistoryAfterLogin(answer, made);
  // A success goes through the notice because a logout may already have told it. A failure has no
  // notice and is told directly, after the logout it may have caused.
  if (notice)
    TellLogin(notice);
  else
    NotifyLogin(GetUserSession(), code, GetErrorText(0, code));
}

void UserManager::OnUserRegister(const Answer& answer) {
  const int32_t code = answer->errorCode;
  if (code == 1) {
    // A successful registration logs in at once, with the password sent earlier and neither
    // remembered nor automatic. The name returned by the service wins over the one typed, if there
    // is one.
    Login(
        answer->user_name.empty() ? answer->sent_user_name : answer->user_name,
        answer->sent_password, false, false);
  } else {
    // After a failure the name is checked by a request of its own, so besides the result of the
    // registration observers later get OnCheckUserName, which tells whether the name was the
    // problem.
    auto request = std::make_shared<UserServiceRequest>("checkname");
    request->fields = {{"user_name", answer->sent_user_name}};
    Answer check = NewAnswer(kAnswerCheckName);
    check->alter.flags = 0;  // the check kind: user name
    Send(request, check, answer_callback_);
  }
  const int32_t user_id = GetUserSession()->GetUserInfo()->GetUserId();
  const std::wstring text = GetErrorText(1, code);
  NotifyLoginEvent(
      [=](LoginEventObserver* o) { o->OnRegisterResult(user_id, code, text); });
}

void UserManager::OnCheckName(const Answer& answer) {
  const int32_t code = answer->errorCode;
  const std::wstring text = GetErrorText(7, code);
  // CheckName and OnUserRegister store the kind of check in the flags field, 0 for the user name
  // and 1 for the nickname; here it picks the observer method.
  const int32_t kind = answer->alter.flags;
  NotifyUserInfo([=](UserInfoEventObserver* o) {
    if (kind == 0)
      o->OnCheckUserName(code, text);
    else if (kind == 1)
      o->OnCheckNickName(code, text);
  });
}

void UserManager::OnGetUserInfo(const Answer& answer) {
  const int32_t code = answer->errorCode;
  std::shared_ptr<UserSession> session = GetUserSession();
  std::shared_ptr<UserInfo> user = session->GetUserInfo();
  if (code == 1) {
    // The answer belongs to a user who is no longer the current one. It is dropped without telling
    // observers.
    if (answer->tuid != user->GetUserId())
      return;
    // The service may have read a field before a change of it that was
    // accepted meanwhile (the requests go on connections of their own):
    // that change stays.
    const uint64_t sent = answer->sent_changes;
    if (ReadIsNewer(kAlterUserName, sent))
      user->SetUserName(answer->user_name);
    if (ReadIsNewer(kAlterNickName, sent))
      user->SetNickName(answer->nick_name);
    if (ReadIsNewer(kAlterBirthday, sent))
      user->SetBirthday(answer->birthday);
    if (ReadIsNewer(kAlterSex, sent))
      user->SetSex(answer->sex);
    user->SetHeadUrl(answer->pic);
    session->SetAccessToken(answer->access_token);
    session->SetTimes(answer->expires_at, answer->server_time, GetTickCount());
    LoadHeadImage(answer->pic);
  }
  const std::wstring text = GetErrorText(8, code);
  // 15 has the four lowest bits set, the same four places that MarkAccepted goes through:
  // observers are to treat all these fields as changed. On failure they are told too, with the
  // error text.
  NotifyUserInfo(
      [=](UserInfoEventObserver* o) { o->OnAlterInfo(code, text, 15); });
  if (code == 1)
    RenewHistory(session);
}

// Gives an accepted change the next number and notes it for each field it touched. If the count
// was 3 and flags is 5, the count becomes 4 and places 0 and 2 are set to 4, while places 1 and 3
// keep their older numbers.
void UserManager::MarkAccepted(int32_t flags) {
  const uint64_t count = ++accepted_changes_;
  for (size_t place = 0; place < 4; ++place) {
    if (flags & (1 << place))
      field_changed_at_[place] = count;
  }
}

// Tells whether a profile answer may overwrite a field. If the request left at count 3 and the
// field was changed at 4, then 4 <= 3 is false and the local value stays; a field last changed at
// 2 is overwritten. A value that is not one of the four single bits counts as newer.
bool UserManager::ReadIsNewer(int32_t field, uint64_t sent_changes) const {
  for (size_t place = 0; place < 4; ++place) {
    if (field == (1 << place))
      return field_changed_at_[place] <= sent_changes;
  }
  return true;
}

void UserManager::OnAlterPwd(const Answer& answer) {
  const int32_t code = answer->errorCode;
  std::shared_ptr<UserInfo> user = GetUserSession()->GetUserInfo();
  if (code == 1)
    user->SetPassword(answer->sent_password);
  const std::wstring text = GetErrorText(5, code);
  NotifyUserInfo([=](UserInfoEventObserver* o) { o->OnAlterPwd(code, text); });
  // Whatever the answer, the saved password may no longer be right.
  const std::wstring name = user->GetUserName();
  // Only the first entry with this name is changed. Its password, automatic login and remember
  // flag are cleared together, since an automatic login would need the saved password, and the
  // session's own flags follow so that they agree with the history.
  for (const auto& entry : history_) {
    if (entry->UserName != name)
      continue;
    entry->SavePassword.clear();
    entry->AutoLogin = false;
    entry->RememberPassword = false;
    UpdateHistoryRow(*entry);
    user->SetRememberPassword(false);
    user->SetAutoLogin(false);
    break;
  }
}

void UserManager::OnAlterInfo(const Answer& answer) {
  const int32_t code = answer->errorCode;
  const std::shared_ptr<UserSession> session = GetUserSession();
  std::shared_ptr<UserInfo> user = session->GetUserInfo();
  // The user has changed since the request was sent, so neither the profile nor the observers are
  // touched.
  if (user->GetUserId() != answer->sent_user_id)
    return;
  const UserAlterInfo& info = answer->alter;
  // Recorded on the same thread that handles profile answers, so an answer already under way
  // cannot bring the old values back.
  if (code == 1)
    MarkAccepted(info.flags);
  // Only a failure sets this. When several fields were sent the last test that matches wins:
  // nickname and birthday together end with 2, not 3. After a success the text is empty whatever
  // the operation.
  int operation = 0;
  if (info.flags & kAlterUserName) {
    if (code == 1)
      user->SetUserName(info.user_name);
    else
      operation = 6;
  }
  if (info.flags & kAlterNickName) {
    if (code == 1)
      user->SetNickName(info.nick_name);
    else
      operation = 3;
  }
  if (info.flags & kAlterSex) {
    if (code == 1)
      user->SetSex(info.sex);
    else
      operation = 2;
  }
  if (info.flags & kAlterBirthday) {
    // The service takes the birthday as a number but the profile keeps text, so 19900102 becomes
    // "19900102".
    if (code == 1)
      user->SetBirthday(std::to_wstring(info.birthday));
    else
      operation = 2;
  }
  const std::wstring text = GetErrorText(operation, code);
  const int32_t flags = info.flags;
  NotifyUserInfo(
      [=](UserInfoEventObserver* o) { o->OnAlterInfo(code, text, flags); });
  // History entries are looked up by user name, so a new name has to be carried over to them; the
  // other fields do not require it.
  if (code == 1 && (flags & kAlterUserName))
    RenewHistory(session);
}

void UserManager::BindLocalUser(const std::wstring& mail,
                                const std::wstring& password) {
  std::shared_ptr<UserSession> session = GetUserSession();
  auto request = std::make_shared<UserServiceRequest>("loginbind");
  request->fields = {{"access_token", session->GetAccessToken()},
                     {"user_name", mail},
                     {"password", password}};
  Answer answer = NewAnswer(kAnswerBindLocal);
  // Compared in OnBindLocalUser, so that the new name and password cannot end up in another user's
  // profile.
  answer->sent_user_id = session->GetUserInfo()->GetUserId();
  answer->sent_user_name = mail;
  answer->sent_password = password;
  Send(request, answer, answer_callback_);
}

void UserManager::OnBindLocalUser(const Answer& answer) {
  const int32_t code = answer->errorCode;
  std::shared_ptr<UserInfo> user = GetUserSession()->GetUserInfo();
  if (code == 1) {
    // Only a success is dropped when the user has changed; a failure alters nothing and is still
    // told to observers.
    if (user->GetUserId() != answer->sent_user_id)
      return;
    // Binding gives the account a new user name, so it counts as a change of that field, and a
    // profile answer requested earlier will not restore the old name.
    MarkAccepted(kAlterUserName);
    user->SetUserName(answer->sent_user_name);
    user->SetPassword(answer->sent_password);
  }
  // Operation 6 selects the texts for binding, among them the special one for 30307.
  const std::wstring text = GetErrorText(6, code);
  NotifyUserInfo([=](UserInfoEventObserver* o) {
    o->OnAlterInfo(code, text, kAlterUserName);
  });
}

void UserManager::CheckName(const std::wstring& name, int32_t kind) {
  auto request = std::make_shared<UserServiceRequest>("checkname");
  if (kind == 1)
    request->fields = {{"nick_name", name}};
  else if (kind == 0)
    request->fields = {{"user_name", name}};
  Answer check = NewAnswer(kAnswerCheckName);
  // Travels with the request, because the answer alone does not say which of the two names was
  // checked.
  check->alter.flags = kind;
  Send(request, check, answer_callback_);
}

// The observer lists have no lock and are walked on the main loop, so observers should be added
// and removed there as well. The list keeps plain pointers: an observer has to be removed before
// it is destroyed.
void UserManager::AddLoginObserver(LoginEventObserver* observer) {
  login_observers_->AddObserver(observer);
}
void UserManager::RemoveLoginObserver(LoginEventObserver* observer) {
  login_observers_->RemoveObserver(observer);
}
void UserManager::AddUserInfoObserver(UserInfoEventObserver* observer) {
  info_observers_->AddObserver(observer);
}
void UserManager::RemoveUserInfoObserver(UserInfoEventObserver* observer) {
  info_observers_->RemoveObserver(observer);
}
void UserManager::AddManagerInfoObserver(UserManagerInfoObserver* observer) {
  manager_observers_->AddObserver(observer);
}
void UserManager::RemoveManagerInfoObserver(UserManagerInfoObserver* observer) {
  manager_observers_->RemoveObserver(observer);
}

void UserManager::WaitForIdle() {
  // An empty task is queued behind those already posted to the manager's thread and waited for.
  // Requests whose answers have not arrived yet, and notifications queued on the main loop, are
  // not covered.
  RunAndWait(FROM_HERE, [] {});
}

void UserManager::NotifyLogin(std::shared_ptr<UserSession> session,
                              int32_t code,
                              const std::wstring& text) {
  NotifyLoginEvent(
      [=](LoginEventObserver* o) { o->OnLoginResult(session, code, text); });
}

// Can be called twice for the same notice. If a logout on the main loop comes first,
// ReplaceSession tells the login at once; the task that OnUserLogin posts later finds the flag set
// and returns, so observers do not hear of the login after its end.
void UserManager::TellLogin(std::shared_ptr<LoginNotice> notice) {
  std::weak_ptr<ObserverList<LoginEventObserver>> weak = login_observers_;
  // Whether it was told is asked on the main loop, where the observers hear
  // a logout too.
  OnMainLoop(FROM_HERE, [weak, notice] {
    // Exchange reads and sets the flag in one step, so two callers cannot both see false.
    if (notice->told.exchange(true))
      return;
    TellObservers<LoginEventObserver>(weak, [&notice](LoginEventObserver* o) {
      o->OnLoginResult(notice->session, notice->code, notice->text);
    });
  });
}

void UserManager::NotifyLoginEvent(
    std::function<void(LoginEventObserver*)> notify) {
  // The observer type has to be named, as it cannot be deduced from a shared pointer passed where
  // a weak one is expected.
  RunOnMainLoop<LoginEventObserver>(FROM_HERE, login_observers_, notify);
}

void UserManager::NotifyUserInfo(
    std::function<void(UserInfoEventObserver*)> notify) {
  RunOnMainLoop<UserInfoEventObserver>(FROM_HERE, info_observers_, notify);
}

void UserManager::NotifyManagerInfo(
    std::function<void(UserManagerInfoObserver*)> notify) {
  RunOnMainLoop<UserManagerInfoObserver>(FROM_HERE, manager_observers_, notify);
}
