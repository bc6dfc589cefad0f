// The user-account service: login, registration, logout, the profile of the
// logged-in user (user info, nick name, sex, birthday, password, head
// picture), the remembered logins of the login dialog and the automatic
// login at start. A current session always exists: the anonymous default
// session while nobody is logged in.
//
// Threads: sending runs on the caller's thread; answers and the remembered
// logins are handled on "UserManagerThread"; observers hear on the main
// loop (add and remove them there). The current session is swapped under
// a lock and may be read anywhere.
//
//   UserManager::GetInstance()->Login(name, password, true, false);

#ifndef CORE_USER_USER_MANAGER_H_
#define CORE_USER_USER_MANAGER_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/observer_list.h"
#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/user/sns_requests.h"
#include "core/user/user_bind_item.h"
#include "core/user/user_history_item.h"
#include "core/user/user_observers.h"
#include "core/user/user_requests.h"
#include "core/user/user_session.h"

class DAOUserBindItem;
class DAOUserHistoryItem;
class DatabaseManager;
class HttpResponseBase;

class UserManager : public SingletonAdapter<UserManager>,
                    public baseutils::ThreadInSelf {
 public:
  typedef std::function<std::wstring()> FolderSource;
  // Remembered logins after a name-and-password login.
  static constexpr size_t kMaxHistory = 5;

  // The program's manager: its database and head-picture cache folder.
  UserManager();
  UserManager(DatabaseManager* database, FolderSource head_cache_folder);
  ~UserManager() override;

  // The text of an answer code for an operation (0 login, 1 registration,
  // 2 profile, 3 nick name, 5 password, 6 mail or user name, 7 name check,
  // 8 user info); empty for success.
  static std::wstring GetErrorText(int operation, int32_t code);
  static std::shared_ptr<UserSession> GetDefaultSession();

  void LoadUserHistory();
  void Login(const std::wstring& name,
             const std::wstring& password,
             bool remember_password,
             bool auto_login);
  void Register(const std::wstring& name,
                const std::wstring& password,
                const std::wstring& nick_name);
  void Logout();
  bool IsLoggedIn();
  std::shared_ptr<UserSession> GetUserSession();
  std::vector<std::shared_ptr<UserHistoryItem>> GetUserHistory();
  void DeleteUserHistory(int32_t tuid);
  void GetUserInfo();
  void AlterPassword(const std::wstring& old_password,
                     const std::wstring& password);
  void AlterUserInfo(const UserAlterInfo& info);
  // Binds a mail address and password to the logged-in user.
  void BindLocalUser(const std::wstring& mail, const std::wstring& password);
  // |kind| 0 checks an account name, 1 a nick name; the answer reaches
  // OnCheckUserName or OnCheckNickName.
  void CheckName(const std::wstring& name, int32_t kind);

  // External logins: the code of the Sina Weibo login page, or the token
  // and expires-in text of the QQ page. Without |login| the answer is
  // dropped. LoginWithQQ is false, sending nothing, for an expires-in that
  // is not decimal.
  void LoginWithSina(const std::wstring& code, bool login);
  bool LoginWithQQ(const std::wstring& token,
                   const std::wstring& expires_in,
                   bool login);
  // Gets the account's identity at the provider (its user id and access
  // token) when the answer to LoginWithSina or LoginWithQQ arrives, on the
  // thread that receives it, whatever the answer says; replaces the one
  // before. Null withdraws it: once that returns, the callback is not
  // running and is never called again.
  typedef std::function<void(const std::wstring& user_id,
                             const std::wstring& token,
                             ThirdUserType type)>
      ThirdUserInfoCallback;
  void SetThirdUserInfoCallback(ThirdUserInfoCallback callback);
  // Adds a binding to the logged-in user; nothing while nobody is.
  void BindThirdAccount(const std::wstring& token,
                        ThirdUserType type,
                        int32_t tuid,
                        const std::wstring& user_id);
  bool GetBindItem(UserBindItem* item, ThirdUserType type);
  // Sets a flag of the anonymous session; nothing while someone is logged
  // in.
  void SetAnonymousFlag(int32_t key);
  // The answer reaches UserManagerInfoObserver::OnShareSNS.
  void ShareToSinaWeibo(const std::wstring& status, const std::wstring& token);
  // The text of a Sina Weibo share answer code; -1 and "unknown" for codes
  // it does not know.
  static std::wstring GetShareText(int32_t* code);

  // |jpeg|: the picture the head-picture editor made. Kept, written to the
  // cache under the user id and uploaded.
  void SaveUserHeadImage(std::shared_ptr<const std::string> jpeg);

  void AddLoginObserver(LoginEventObserver* observer);
  void RemoveLoginObserver(LoginEventObserver* observer);
  void AddUserInfoObserver(UserInfoEventObserver* observer);
  void RemoveUserInfoObserver(UserInfoEventObserver* observer);
  void AddManagerInfoObserver(UserManagerInfoObserver* observer);
  void RemoveManagerInfoObserver(UserManagerInfoObserver* observer);

  // The head picture cache: the file of a URL, or of the user (empty name).
  std::wstring GetHeadImagePath(const std::wstring& name);
  static std::wstring GetHeadImageFileName(const std::string& url);

  // Runs everything posted so far; for tests.
  void WaitForIdle();

 private:
  friend struct DefaultSingletonTraits<UserManager>;
  typedef std::shared_ptr<UserServiceResponse> Answer;

  enum AnswerKind {
    kAnswerLogin,
    kAnswerRegister,
    kAnswerCheckName,
    kAnswerUserInfo,
    kAnswerAlterPwd,
    kAnswerAlterInfo,
    kAnswerUpload,
    kAnswerBindLocal,
  };

  void Send(std::shared_ptr<HttpRequestBase> request,
            std::shared_ptr<HttpResponseBase> response,
            const std::shared_ptr<HttpCallback>& callback);
  // A login's answer for the observers, told once.
  struct LoginNotice;
  // Makes |session| the current one, |notice| the answer that made it, still
  // to be told; answers the session it replaced. The replaced session's
  // answer, if not yet told, is told first: nothing that follows its
  // replacement may reach the observers before it.
  std::shared_ptr<UserSession> ReplaceSession(
      std::shared_ptr<UserSession> session,
      std::shared_ptr<LoginNotice> notice);
  std::shared_ptr<UserServiceResponse> NewAnswer(AnswerKind kind);

  // On the manager's thread.
  void OnAnswer(Answer answer);
  void OnUserLogin(const Answer& answer);
  void OnUserRegister(const Answer& answer);
  void OnCheckName(const Answer& answer);
  void OnGetUserInfo(const Answer& answer);
  void OnAlterPwd(const Answer& answer);
  void OnAlterInfo(const Answer& answer);
  void OnUploadHeadImage(const Answer& answer);
  void OnBindLocalUser(const Answer& answer);
  // On the thread that delivered the answer.
  void OnSinaAccessToken(std::shared_ptr<SinaUserTokenResponse> answer);
  void OnQQOpenId(std::shared_ptr<QQUserOpenIdResponse> answer);
  void OnShareSNS(std::shared_ptr<ShareWithSNSResponse> answer);
  void SendThirdLogin(const std::wstring& from,
                      const std::wstring& token,
                      const std::wstring& user_id,
                      int32_t expires_in);
  // Logs in again through the stored binding of the last external login.
  void AutoLoginWithBinding(int32_t login_mode);
  void LoadUserHistoryItems(
      std::vector<std::shared_ptr<UserHistoryItem>> items);
  void AutoLogin();
  // |session| is the one the answer made or was checked against: a logout
  // on the caller's thread may have replaced the current one meanwhile.
  void UpdateHistoryAfterLogin(const Answer& answer,
                               const std::shared_ptr<UserSession>& session);
  void AddUserToHistory(const std::shared_ptr<UserSession>& session,
                        int32_t history_mode);
  void RenewHistory(const std::shared_ptr<UserSession>& session);
  void DeleteHistoryEntry(size_t index);
  void UpdateHistoryRow(const UserHistoryItem& item);
  void DoDeleteUserHistory(int32_t tuid);
  void LoadHeadImage(const std::string& url);
  void OnHeadImageDownloaded(std::shared_ptr<HttpResponseBase> response);
  void UploadHeadImage(const std::wstring& path);

  void NotifyLogin(std::shared_ptr<UserSession> session,
                   int32_t code,
                   const std::wstring& text);
  // Tells |notice| on the main loop unless it was told already.
  void TellLogin(std::shared_ptr<LoginNotice> notice);
  void NotifyUserInfo(std::function<void(UserInfoEventObserver*)> notify);
  void NotifyManagerInfo(std::function<void(UserManagerInfoObserver*)> notify);
  void NotifyLoginEvent(std::function<void(LoginEventObserver*)> notify);

  FolderSource head_cache_folder_;
  std::shared_ptr<DAOUserHistoryItem> history_table_;
  std::shared_ptr<DAOUserBindItem> bind_table_;
  std::shared_ptr<ObserverList<LoginEventObserver>> login_observers_;
  std::shared_ptr<ObserverList<UserInfoEventObserver>> info_observers_;
  std::shared_ptr<ObserverList<UserManagerInfoObserver>> manager_observers_;

  // The remembered logins, oldest first. Manager's thread only.
  std::vector<std::shared_ptr<UserHistoryItem>> history_;
  // Every binding of the table, tokens deciphered, read for the automatic
  // external login. Manager's thread only.
  std::vector<std::shared_ptr<UserBindItem>> stored_bindings_;
  // The registration in progress. Manager's thread only.
  std::wstring pending_register_password_;

  // Held while the identity callback runs, so withdrawing it waits.
  base::Lock third_user_lock_;
  ThirdUserInfoCallback third_user_callback_;
  void TellThirdUserInfo(const std::wstring& user_id,
                         const std::wstring& token,
                         ThirdUserType type);

  // Counts an accepted change of the profile's |flags| fields. Manager's
  // thread.
  void MarkAccepted(int32_t flags);
  // Whether a profile read that went out with |sent_changes| still tells
  // the |field| (no change of it was accepted since). Manager's thread.
  bool ReadIsNewer(int32_t field, uint64_t sent_changes) const;
  // Profile changes accepted so far: a read takes the count when it goes
  // out, from the caller's thread.
  std::atomic<uint64_t> accepted_changes_{0};
  // The count at the last accepted change of each field, by its bit's
  // place (name, nick name, sex, birthday). Manager's thread only.
  uint64_t field_changed_at_[4] = {};

  // Guards |session_| and |untold_login_|.
  base::Lock session_lock_;
  std::shared_ptr<UserSession> session_;
  // The answer that made |session_|, until it was told (or a later session
  // replaced it).
  std::shared_ptr<LoginNotice> untold_login_;

  // The callbacks reach the manager through this link, cut before the
  // manager goes.
  struct Link {
    base::Lock lock;
    UserManager* manager = nullptr;
  };
  std::shared_ptr<Link> link_;
  std::shared_ptr<UserServiceCallback> answer_callback_;
  std::shared_ptr<UserServiceCallback> head_callback_;
  std::shared_ptr<UserServiceCallback> sina_callback_;
  std::shared_ptr<UserServiceCallback> qq_callback_;
  std::shared_ptr<ShareSNSCallback> share_callback_;

  DISALLOW_COPY_AND_ASSIGN(UserManager);
};

#endif  // CORE_USER_USER_MANAGER_H_
