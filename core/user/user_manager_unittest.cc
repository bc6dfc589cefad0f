#include "core/user/user_manager.h"

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "HttpClient/CURLWraper/connect_to.h"
#include "HttpClient/CURLWraper/trusted_ca.h"
#include "base/synchronization/waitable_event.h"
#include "base/utf_string_conversions.h"
#include "common/path_util.h"
#include "core/database/database_manager.h"
#include "core/lyric/services_test_util.h"
#include "core/user/dao_user_bind_item.h"
#include "core/user/dao_user_history_item.h"
#include "core/user/user_password.h"
#include "gtest/gtest.h"
#include "service_standin/sns_services.h"
#include "service_standin/user_services.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/scoped_environment.h"
#include "support/standin_trust.h"

namespace {

class UserRecorder : public LoginEventObserver,
                     public UserInfoEventObserver,
                     public UserManagerInfoObserver {
 public:
  explicit UserRecorder(services_test::EventLog* log) : log_(log) {}

  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override {
    log_->Add("login " + std::to_string(code) + " " +
              std::to_string(session->GetUserInfo()->GetUserId()) + Text(text));
  }
  void OnLogout(int32_t user_id) override {
    log_->Add("logout " + std::to_string(user_id));
  }
  void OnRegisterResult(int32_t user_id,
                        int32_t code,
                        const std::wstring& text) override {
    log_->Add("register " + std::to_string(code) + Text(text));
  }
  void OnCheckUserName(int32_t code, const std::wstring& text) override {
    log_->Add("check_name " + std::to_string(code));
  }
  void OnCheckNickName(int32_t code, const std::wstring& text) override {
    log_->Add("check_nick " + std::to_string(code));
  }
  void OnShareSNS(int32_t user_id,
                  int32_t sns_type,
                  int32_t code,
                  const std::wstring& text) override {
    log_->Add("share " + std::to_string(user_id) + " " + std::to_string(code) +
              Text(text));
  }
  void OnUserHeadChanged(int32_t user_id,
                         int32_t ok,
                         const std::wstring& text) override {
    log_->Add("head " + std::to_string(user_id) + " " + std::to_string(ok));
  }
  void OnAlterPwd(int32_t code, const std::wstring& text) override {
    log_->Add("pwd " + std::to_string(code));
  }
  void OnAlterInfo(int32_t code,
                   const std::wstring& text,
                   int32_t flags) override {
    log_->Add("alter " + std::to_string(code) + " " + std::to_string(flags) +
              Text(text));
  }
  void OnChangingUserHeadImage(int32_t user_id) override {
    log_->Add("changing " + std::to_string(user_id));
  }
  void OnUserHistoryDelete(int32_t tuid) override {
    log_->Add("history_delete " + std::to_string(tuid));
  }

 private:
  static std::string Text(const std::wstring& text) {
    return text.empty() ? std::string() : " " + WideToUTF8(text);
  }
  services_test::EventLog* log_;
};

class UserManagerTest : public testing::Test {
 protected:
  UserManagerTest()
      : users_(&world_.standin),
        head_folder_(UTF8ToWide(world_.folder.Path("heads")) + L"/"),
        recorder_(&log_) {
    Start();
  }
  ~UserManagerTest() override { Stop(); }

  // One run of the program: a new manager over the same database.
  void Start() {
    manager_ = std::make_unique<UserManager>(world_.database.get(),
                                             [this] { return head_folder_; });
    manager_->AddLoginObserver(&recorder_);
    manager_->AddUserInfoObserver(&recorder_);
    manager_->AddManagerInfoObserver(&recorder_);
  }
  void Stop() {
    manager_->RemoveLoginObserver(&recorder_);
    manager_->RemoveUserInfoObserver(&recorder_);
    manager_->RemoveManagerInfoObserver(&recorder_);
    manager_.reset();
  }
  void Restart() {
    Stop();
    Start();
  }

  std::vector<std::shared_ptr<UserHistoryItem>> StoredHistory() {
    auto dao = std::make_shared<DAOUserHistoryItem>();
    world_.database->InitTable(dao);
    std::vector<std::shared_ptr<UserHistoryItem>> rows;
    dao->LoadAllItems([&rows](const std::shared_ptr<UserHistoryItem>& item) {
      rows.push_back(item);
    });
    return rows;
  }

  services_test::ServicesWorld world_;
  service_standin::UserServices users_;
  std::wstring head_folder_;
  services_test::EventLog log_;
  UserRecorder recorder_;
  std::unique_ptr<UserManager> manager_;
};

TEST_F(UserManagerTest, AFullAccountRound) {
  // Register: the new account logs in by itself.
  manager_->Register(L"ann@mail.test", L"pw one", L"Ann");
  ASSERT_TRUE(log_.WaitFor("login 1 1001"));
  EXPECT_TRUE(log_.Has("register 1"));
  ASSERT_TRUE(manager_->IsLoggedIn());
  std::shared_ptr<UserSession> session = manager_->GetUserSession();
  EXPECT_EQ(L"Ann", session->GetUserInfo()->GetNickName());
  EXPECT_FALSE(session->GetAccessToken().empty());

  // A login that remembers the password and logs in at the next start.
  manager_->Login(L"ann@mail.test", L"pw one", true, true);
  ASSERT_TRUE(log_.WaitForCount(3));
  manager_->WaitForIdle();
  std::vector<std::shared_ptr<UserHistoryItem>> history =
      manager_->GetUserHistory();
  ASSERT_EQ(1u, history.size());
  EXPECT_EQ(L"pw one", history[0]->SavePassword);
  EXPECT_TRUE(history[0]->AutoLogin);
  // The table holds the password enciphered only.
  std::vector<std::shared_ptr<UserHistoryItem>> rows = StoredHistory();
  ASSERT_EQ(1u, rows.size());
  EXPECT_NE(L"pw one", rows[0]->SavePassword);
  EXPECT_EQ(L"pw one", DecryptUserPassword(rows[0]->SavePassword));

  // The next start logs in by itself.
  Restart();
  log_.lines.clear();
  manager_->LoadUserHistory();
  ASSERT_TRUE(log_.WaitFor("login 1 1001"));
  EXPECT_EQ(L"ann@mail.test",
            manager_->GetUserSession()->GetUserInfo()->GetUserName());

  // Profile: nick name and birthday, then the user info read back.
  UserAlterInfo info;
  info.flags = kAlterNickName | kAlterBirthday;
  info.nick_name = L"\u5b89";
  info.birthday = 19900101;
  manager_->AlterUserInfo(info);
  ASSERT_TRUE(log_.WaitFor("alter 1 10"));
  service_standin::UserServices::Account account;
  ASSERT_TRUE(users_.FindAccount("ann@mail.test", &account));
  EXPECT_EQ("\xe5\xae\x89", account.nick_name);
  EXPECT_EQ("19900101", account.birthday);
  manager_->GetUserInfo();
  ASSERT_TRUE(log_.WaitFor("alter 1 15"));
  EXPECT_EQ(L"19900101",
            manager_->GetUserSession()->GetUserInfo()->GetBirthday());

  // Head picture: kept, written under the user id, uploaded, then moved to
  // the name of its URL, where the next login finds it without a download.
  manager_->SaveUserHeadImage(std::make_shared<const std::string>("JPEG1"));
  ASSERT_TRUE(log_.WaitFor("changing 1001"));
  ASSERT_TRUE(log_.WaitFor("head 1001 1"));
  ASSERT_TRUE(
      world_.standin.WaitForRequests("/qvus/user/alter_image/avatar", 1));
  // The upload's answer tells nobody; its move is seen on the disk.
  for (int round = 0;
       round < 10000 && !FileExists(head_folder_ + L"1001_1.jpg"); ++round) {
    manager_->WaitForIdle();
  }
  EXPECT_EQ("JPEG1", users_.LastUpload());
  ASSERT_TRUE(FileExists(head_folder_ + L"1001_1.jpg"));
  EXPECT_FALSE(FileExists(head_folder_ + L"1001.jpg"));
  log_.lines.clear();
  Restart();
  manager_->Login(L"ann@mail.test", L"pw one", false, false);
  ASSERT_TRUE(log_.WaitFor("login 1 1001"));
  // The cached picture is told before the login.
  EXPECT_EQ((std::vector<std::string>{"head 1001 1", "login 1 1001"}),
            log_.lines);
  ASSERT_TRUE(manager_->GetUserSession()->GetUserInfo()->GetHeadImage());
  EXPECT_EQ("JPEG1",
            *manager_->GetUserSession()->GetUserInfo()->GetHeadImage());

  // Logout: anonymous again, the remembered login stays.
  manager_->Logout();
  ASSERT_TRUE(log_.WaitFor("logout 1001"));
  EXPECT_FALSE(manager_->IsLoggedIn());
  EXPECT_EQ(0, manager_->GetUserSession()->GetUserInfo()->GetUserId());
  EXPECT_TRUE(manager_->GetUserSession()->GetAccessToken().empty());
  EXPECT_EQ(1u, manager_->GetUserHistory().size());
  manager_->Logout();
  ASSERT_TRUE(log_.WaitFor("logout 0"));
}

// A profile read and a change go on connections of their own: a read the
// service answered before the change was made can arrive after the change's
// answer. The changed fields stay; the others take the read.
// The start asks for the history from the UI thread while the database is
// busy with the other managers' loads: the caller goes on at once.
TEST_F(UserManagerTest, TheHistoryLoadsWithoutHoldingTheCaller) {
  base::WaitableEvent held(true, false);
  base::WaitableEvent release(true, false);
  bool released_in_time = false;
  world_.database->SetStatementHookForTesting([&](const std::wstring& sql) {
    if (sql.find(L"hold_here") == std::wstring::npos)
      return;
    held.Signal();
    released_in_time = release.TimedWait(
        base::TimeDelta::FromMilliseconds(test_support::kNoHangMs));
  });
  world_.database->PostCommand(L"CREATE TABLE IF NOT EXISTS hold_here (x)");
  ASSERT_TRUE(held.TimedWait(
      base::TimeDelta::FromMilliseconds(test_support::kNoHangMs)));

  manager_->LoadUserHistory();
  release.Signal();
  manager_->WaitForIdle();
  world_.database->SetStatementHookForTesting(nullptr);
  EXPECT_TRUE(released_in_time) << "the load waited for the database";
  EXPECT_TRUE(manager_->GetUserHistory().empty());
}

TEST_F(UserManagerTest, AProfileReadOlderThanAnAcceptedChangeKeepsTheChange) {
  manager_->Register(L"ann@mail.test", L"pw", L"Ann");
  ASSERT_TRUE(log_.WaitFor("login 1 1001"));
  std::shared_ptr<UserInfo> user = manager_->GetUserSession()->GetUserInfo();
  const int32_t other_sex = 1 - user->GetSex();
  service_standin::Fault hold;
  hold.kind = service_standin::FaultKind::kHold;
  world_.standin.AddFault("/user", hold);
  const size_t before = world_.standin.RequestCount("/user");
  manager_->GetUserInfo();
  ASSERT_TRUE(world_.standin.WaitForRequests("/user", before + 1));
  UserAlterInfo info;
  info.flags = kAlterNickName | kAlterSex;
  info.nick_name = L"Neo";
  info.sex = other_sex;
  manager_->AlterUserInfo(info);
  ASSERT_TRUE(log_.WaitFor("alter 1 6"));
  world_.standin.ReleaseHeld();
  ASSERT_TRUE(log_.WaitFor("alter 1 15"));
  EXPECT_EQ(L"Neo", user->GetNickName());
  EXPECT_EQ(other_sex, user->GetSex());
  EXPECT_EQ(L"ann@mail.test", user->GetUserName());

  // A read sent after the change takes every field it reads.
  log_.lines.clear();
  user->SetNickName(L"stale");
  manager_->GetUserInfo();
  ASSERT_TRUE(log_.WaitFor("alter 1 15"));
  EXPECT_EQ(L"Neo", user->GetNickName());
}

TEST_F(UserManagerTest, FailedAnswersEndInTheirStates) {
  users_.AddAccount("bob@mail.test", "right", "Bob");
  users_.SetHeadPicture("bob@mail.test", "BOBJPEG");
  manager_->Login(L"bob@mail.test", L"right", true, false);
  ASSERT_TRUE(log_.WaitFor("login 1 1001"));
  // The picture is not cached yet: it is downloaded after the login.
  ASSERT_TRUE(log_.WaitFor("head 1001 1"));
  EXPECT_TRUE(FileExists(head_folder_ + L"1001_set.jpg"));

  // A wrong password while logged in: anonymous, with the service's text,
  // after the logout every manager hears.
  const std::string refused =
      "login 30302 0 \xe7\x94\xa8\xe6\x88\xb7\xe5\x90\x8d\xe6\x88\x96\xe5\xaf"
      "\x86\xe7\xa0\x81\xe4\xb8\x8d\xe6\xad\xa3\xe7\xa1\xae";
  auto since = [this](size_t first) {
    return std::vector<std::string>(log_.lines.begin() + first,
                                    log_.lines.end());
  };
  size_t first = log_.lines.size();
  manager_->Login(L"bob@mail.test", L"wrong", true, false);
  ASSERT_TRUE(log_.WaitFor(refused));
  EXPECT_EQ(std::vector<std::string>({"logout 1001", refused}), since(first));
  EXPECT_FALSE(manager_->IsLoggedIn());
  // Refused again while anonymous: nobody was logged out.
  first = log_.lines.size();
  manager_->Login(L"bob@mail.test", L"wrong", true, false);
  ASSERT_TRUE(log_.WaitForCount(first + 1));
  EXPECT_EQ(std::vector<std::string>({refused}), since(first));
  manager_->WaitForIdle();
  // ... and the saved password of that name is forgotten.
  std::vector<std::shared_ptr<UserHistoryItem>> history =
      manager_->GetUserHistory();
  ASSERT_EQ(1u, history.size());
  EXPECT_TRUE(history[0]->SavePassword.empty());

  // An expired token: the user info fails with the token text, the session
  // stays.
  manager_->Login(L"bob@mail.test", L"right", false, false);
  ASSERT_TRUE(log_.WaitForCount(log_.lines.size() + 1));
  ASSERT_TRUE(manager_->IsLoggedIn());
  users_.ExpireTokens();
  manager_->GetUserInfo();
  ASSERT_TRUE(log_.WaitFor("alter 30305 15 token\xe5\xa4\xb1\xe6\x95\x88"));
  EXPECT_TRUE(manager_->IsLoggedIn());

  // A garbage answer: anonymous, an unknown error.
  service_standin::Fault garbage;
  garbage.kind = service_standin::FaultKind::kGarbage;
  world_.standin.AddFault("/user", garbage);
  manager_->Login(L"bob@mail.test", L"right", false, false);
  ASSERT_TRUE(log_.WaitFor(
      "login -1 0 \xe6\x9c\xaa\xe7\x9f\xa5\xe9\x94\x99\xe8\xaf\xaf\xef\xbc"
      "\x88\xe9\x94\x99\xe8\xaf\xaf\xe4\xbb\xa3\xe7\xa0\x81\xef\xbc\x9a-1\xef"
      "\xbc\x89"));
  EXPECT_FALSE(manager_->IsLoggedIn());

  // Registering a taken name fails and checks the name.
  manager_->Register(L"bob@mail.test", L"x", L"");
  ASSERT_TRUE(log_.WaitFor("check_name 30307"));
  EXPECT_TRUE(log_.Has(
      "register 30307 \xe7\x94\xa8\xe6\x88\xb7\xe5\x90\x8d\xe6\x88\x96\xe6"
      "\x98\xb5\xe7\xa7\xb0\xe9\x87\x8d\xe5\xa4\x8d\xe6\x88\x96\xe6\x97\xa0"
      "\xe6\x95\x88"));
}

TEST_F(UserManagerTest, RememberedLoginsAreLimitedAndOneLogsInByItself) {
  for (int i = 0; i < 6; ++i) {
    const std::string name = "u" + std::to_string(i) + "@mail.test";
    users_.AddAccount(name, "pw", "n");
    // The second user alone asks to log in at start.
    manager_->Login(UTF8ToWide(name), L"pw", true, i == 1);
    ASSERT_TRUE(log_.WaitForCount(i + 1));
  }
  manager_->WaitForIdle();
  std::vector<std::shared_ptr<UserHistoryItem>> history =
      manager_->GetUserHistory();
  ASSERT_EQ(UserManager::kMaxHistory, history.size());
  EXPECT_EQ(L"u1@mail.test", history[0]->UserName);
  // Later logins took the automatic login away.
  for (const auto& entry : history)
    EXPECT_FALSE(entry->AutoLogin);

  // A second login of the same user replaces its entry.
  manager_->Login(L"u5@mail.test", L"pw", true, true);
  ASSERT_TRUE(log_.WaitForCount(7));
  manager_->WaitForIdle();
  history = manager_->GetUserHistory();
  ASSERT_EQ(5u, history.size());
  EXPECT_EQ(L"u5@mail.test", history.back()->UserName);
  EXPECT_TRUE(history.back()->AutoLogin);

  // A password change clears the saved password and the automatic login.
  manager_->AlterPassword(L"pw", L"new");
  ASSERT_TRUE(log_.WaitFor("pwd 1"));
  manager_->WaitForIdle();
  history = manager_->GetUserHistory();
  EXPECT_TRUE(history.back()->SavePassword.empty());
  EXPECT_FALSE(history.back()->AutoLogin);

  // Deleting: the entry goes and the observers hear it; an unknown TUID
  // tells nobody.
  const int32_t tuid = history.front()->TUID;
  manager_->DeleteUserHistory(tuid);
  manager_->DeleteUserHistory(99999);
  ASSERT_TRUE(log_.WaitFor("history_delete " + std::to_string(tuid)));
  manager_->WaitForIdle();
  world_.RunPending();
  EXPECT_FALSE(log_.Has("history_delete 99999"));
  EXPECT_EQ(4u, manager_->GetUserHistory().size());

  // Nothing asks for an automatic login now: the start sends nothing.
  Restart();
  const size_t before = world_.standin.RequestCount("/user");
  manager_->LoadUserHistory();
  manager_->WaitForIdle();
  EXPECT_EQ(4u, manager_->GetUserHistory().size());
  EXPECT_EQ(before, world_.standin.RequestCount("/user"));
}

// A logout may come from the window's thread the moment a login lands,
// before the login's turn to be remembered: the login is remembered as it
// was, not as the blank session that replaced it.
TEST_F(UserManagerTest, ALogoutRightAfterALoginKeepsItsRememberedEntry) {
  users_.AddAccount("quick@mail.test", "pw", "Q");
  for (int round = 0; round < 20; ++round) {
    std::thread window([this] {
      while (!manager_->IsLoggedIn()) {
      }
      manager_->Logout();
    });
    manager_->Login(L"quick@mail.test", L"pw", true, false);
    window.join();
    ASSERT_TRUE(log_.WaitForCount(2 * round + 2));
    manager_->WaitForIdle();
    for (const auto& entry : manager_->GetUserHistory()) {
      ASSERT_EQ(L"quick@mail.test", entry->UserName) << "round " << round;
      ASSERT_NE(0, entry->TUID);
    }
  }
  EXPECT_EQ(1u, manager_->GetUserHistory().size());
}

// A login that lands while its answer's turn on the main loop is still to
// come, then a logout there: the observers hear the login, then its end,
// and nothing after (a login's success told after the logout closed a
// login form opened meanwhile as if it had logged in).
TEST_F(UserManagerTest, ALoginIsToldBeforeTheLogoutThatEndsIt) {
  const int32_t tuid = users_.AddAccount("late@mail.test", "pw", "L");
  manager_->Login(L"late@mail.test", L"pw", false, false);
  // The main loop is not run meanwhile: the session is all there is to see.
  ASSERT_TRUE(test_support::PollUntil([&] { return manager_->IsLoggedIn(); }));
  manager_->Logout();
  manager_->WaitForIdle();
  world_.RunPending();
  std::vector<std::string> told;
  for (const std::string& line : log_.lines) {
    if (line.compare(0, 5, "login") == 0 || line.compare(0, 6, "logout") == 0)
      told.push_back(line);
  }
  const std::string id = std::to_string(tuid);
  EXPECT_EQ((std::vector<std::string>{"login 1 " + id, "logout " + id}), told);
  EXPECT_FALSE(manager_->IsLoggedIn());
}

TEST(UserManagerTextTest, ErrorTexts) {
  struct Case {
    int operation;
    int32_t code;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, 1, L""},
      {0, 30301, L"\u767b\u5f55\u5931\u8d25"},
      {6, 30307,
       L"\u8be5\u90ae\u7bb1\u5df2\u88ab\u5360\u7528\u6216\u65e0\u6548"},
      {1, 30307,
       L"\u7528\u6237\u540d\u6216\u6635\u79f0\u91cd\u590d\u6216\u65e0"
       L"\u6548"},
      {2, 30292, L"\u767b\u5f55\u5931\u8d25"},
      {0, 31000,
       L"\u672a\u77e5\u9519\u8bef\uff08\u9519\u8bef\u4ee3\u7801\uff1a"
       L"31000\uff09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.text, UserManager::GetErrorText(c.operation, c.code));
  }
}

TEST(UserRecordsTest, BindingsAndTheCipher) {
  UserInfo user(nullptr);
  user.SetUserId(7);
  EXPECT_EQ(kThirdUserNone,
            UserBindItem(7, L"u", L"t", L"QQ", 0, 0).GetThirdUserType());
  user.AddBindItem(UserBindItem(7, L"s1", L"t1", L"sina", 0, 0));
  user.AddBindItem(UserBindItem(7, L"q", L"tq", L"qq", 0, 0));
  user.AddBindItem(UserBindItem(7, L"s2", L"t2", L"sina", 0, 0));
  user.AddBindItem(UserBindItem(7, L"", L"t", L"sina", 0, 0));
  ASSERT_TRUE(user.GetBindItem(kThirdUserSina));
  EXPECT_EQ(L"s2", user.GetBindItem(kThirdUserSina)->UserId);
  EXPECT_EQ(L"q", user.GetBindItem(kThirdUserQQ)->UserId);
  user.RemoveBindItem(7, kThirdUserQQ);
  EXPECT_FALSE(user.GetBindItem(kThirdUserQQ));
  user.AttachBindItem(std::make_shared<UserBindItem>(
      8, L"other", EncryptUserPassword(L"x"), L"qq", 0, 0));
  EXPECT_FALSE(user.GetBindItem(kThirdUserQQ));
  user.AttachBindItem(std::make_shared<UserBindItem>(
      7, L"mine", EncryptUserPassword(L"tok"), L"qq", 0, 0));
  EXPECT_EQ(L"tok", user.GetBindItem(kThirdUserQQ)->Token);

  // Long texts come back whole.
  for (size_t length : {0u, 1u, 111u, 112u, 300u}) {
    SCOPED_TRACE(length);
    const std::wstring text(length, L'\u5bc6');
    EXPECT_EQ(text, DecryptUserPassword(EncryptUserPassword(text)));
  }
  EXPECT_EQ(0, UserManager::GetDefaultSession()->GetUserInfo()->GetUserId());
  EXPECT_TRUE(UserManager::GetDefaultSession()->GetAccessToken().empty());
}

TEST(UserRequestsTest, BodiesOnTheWire) {
  struct Case {
    const char* name;
    std::shared_ptr<UserServiceRequest> request;
    const char* body;
  };
  UserAlterInfo info;
  info.flags = kAlterNickName | kAlterBirthday;
  info.nick_name = L"n";
  info.birthday = 20000101;
  const Case cases[] = {
      {"login", MakeLoginRequest(L"a", L"b"),
       "{\"args\":{\"method\":\"login\",\"password\":\"b\",\"user_name\":"
       "\"a\"},\"sign\":"},
      {"show", MakeUserInfoRequest(L"t"),
       "{\"args\":{\"access_token\":\"t\",\"method\":\"show\"},\"sign\":"},
      {"register", MakeRegisterRequest(L"a", L"b", L"", 0),
       "{\"args\":{\"method\":\"register\",\"password\":\"b\",\"sex\":\"0\","
       "\"user_name\":\"a\"},\"sign\":"},
      {"alter without name or password", MakeAlterInfoRequest(L"t", info),
       "{\"args\":{\"access_token\":\"t\",\"birthday\":\"20000101\","
       "\"method\":\"alter\",\"nick_name\":\"n\"},\"sign\":"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0u, c.request->Body().find(c.body)) << c.request->Body();
  }
}

TEST(UserRequestsTest, AnswersReadTheUserRecordByItsTypes) {
  struct Case {
    const char* name;
    const char* data;
    int32_t tuid, sex, vip, local_bind;
    double server_time, vip_expires_at;
  };
  const Case cases[] = {
      {"nothing told", "{}", 0, -1, 0, -1, 0, 0},
      {"numbers", "{\"tuid\":7,\"sex\":1,\"vip\":3,\"is_local_bind\":0}", 7, 1,
       3, 0, 0, 0},
      {"texts",
       "{\"tuid\":\"7\",\"sex\":\"2\",\"vip\":\"3\","
       "\"is_local_bind\":\"1\"}",
       0, 2, 0, 1, 0, 0},
      {"unsigned", "{\"sex\":4294967295,\"is_local_bind\":2147483648}", 0, -1,
       0, INT32_MIN, 0, 0},
      {"other types", "{\"sex\":true,\"is_local_bind\":[1],\"vip\":1.5}", 0, -1,
       0, -1, 0, 0},
      {"times", "{\"server_time\":1800000000.5,\"vip_expires_at\":1.9e9}", 0,
       -1, 0, -1, 1800000000.5, 1.9e9},
      {"times beyond 32 bits",
       "{\"server_time\":4294967296123,\"vip_expires_at\":8589934592}", 0, -1,
       0, -1, 4294967296123.0, 8589934592.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserServiceResponse answer;
    answer.ParseBody(std::string("{\"code\":1,\"msg\":\"\",\"data\":") +
                     c.data + "}");
    EXPECT_EQ(1, answer.errorCode);
    EXPECT_EQ(c.tuid, answer.tuid);
    EXPECT_EQ(c.sex, answer.sex);
    EXPECT_EQ(c.vip, answer.vip);
    EXPECT_EQ(c.local_bind, answer.is_local_bind);
    EXPECT_EQ(c.server_time, answer.server_time);
    EXPECT_EQ(c.vip_expires_at, answer.vip_expires_at);
  }
}

// The same world with the stand-ins of Sina Weibo and QQ.
class ExternalLoginTest : public UserManagerTest {
 protected:
  ExternalLoginTest()
      : sns_(&world_.standin, &users_),
        tls_(world_.standin.StartTls()),
        trust_(world_.standin, world_.folder.path()),
        route_(Qirvo_Net::kConnectToVariable, world_.standin.ConnectTo()) {
    sns_.AddSinaAccount("code-1", "5550001", "sina-token-1");
    sns_.AddQQAccount("qq-token-1", "QQOPENID1");
  }

  std::vector<std::shared_ptr<UserBindItem>> StoredBindings() {
    auto dao = std::make_shared<DAOUserBindItem>();
    world_.database->InitTable(dao);
    std::vector<std::shared_ptr<UserBindItem>> rows;
    dao->LoadAllItems([&rows](const std::shared_ptr<UserBindItem>& item) {
      rows.push_back(item);
    });
    return rows;
  }
  // The last third_sso_login the user service got.
  std::string ThirdLoginArg(const std::string& name) {
    std::string value;
    for (const auto& request : world_.standin.requests()) {
      bool third = false;
      for (const auto& param : request.params)
        third |= param.first == "method" && param.second == "third_sso_login";
      for (const auto& param : request.params) {
        if (third && param.first == name)
          value = param.second;
      }
    }
    return value;
  }

  service_standin::SnsServices sns_;
  const bool tls_;
  test_support::ScopedStandinTrust trust_;
  test_support::ScopedEnvironment route_;
};

TEST_F(ExternalLoginTest, AnUntrustedCertificateStopsTheExchanges) {
  ASSERT_TRUE(tls_);
  test_support::ScopedEnvironment untrusted(Qirvo_Net::kCaFileVariable);
  manager_->LoginWithSina(L"code-1", true);
  ASSERT_TRUE(log_.WaitFor("login 30305 0 token\xe5\xa4\xb1\xe6\x95\x88"));
  EXPECT_EQ("", ThirdLoginArg("access_token"));
  ASSERT_TRUE(manager_->LoginWithQQ(L"qq-token-1", L"7776000", true));
  ASSERT_TRUE(world_.standin.WaitForRequests("/user", 2));
  ASSERT_TRUE(log_.WaitForCount(2));
  EXPECT_EQ("", ThirdLoginArg("openid"));
  manager_->ShareToSinaWeibo(L"A song", L"sina-token-1");
  ASSERT_TRUE(log_.WaitFor(
      "share 0 -1 \xe6\x9c\xaa\xe7\x9f\xa5\xe9\x94\x99\xe8\xaf\xaf"));
  EXPECT_FALSE(manager_->IsLoggedIn());
  // The handshakes failed before any request of the outside hosts.
  EXPECT_EQ(0u, world_.standin.RequestCount("/oauth2/access_token"));
  EXPECT_EQ(0u, world_.standin.RequestCount("/oauth2.0/me"));
  EXPECT_TRUE(sns_.Shares().empty());
}

TEST_F(ExternalLoginTest, SinaWeiboLoginIsRememberedThroughItsBinding) {
  ASSERT_TRUE(tls_);
  manager_->LoginWithSina(L"code-1", true);
  ASSERT_TRUE(log_.WaitFor("login 1 1001"));
  std::shared_ptr<UserSession> session = manager_->GetUserSession();
  EXPECT_EQ(kLoginSina, session->GetLoginKind());
  UserBindItem binding;
  ASSERT_TRUE(manager_->GetBindItem(&binding, kThirdUserSina));
  EXPECT_EQ(L"5550001", binding.UserId);
  EXPECT_EQ(L"sina-token-1", binding.Token);
  EXPECT_EQ(157679999, binding.ExpiresIn);
  EXPECT_FALSE(manager_->GetBindItem(&binding, kThirdUserQQ));
  EXPECT_EQ("sina", ThirdLoginArg("from"));
  EXPECT_EQ("157679999", ThirdLoginArg("expires_in"));
  // The table holds the token enciphered only.
  std::vector<std::shared_ptr<UserBindItem>> rows = StoredBindings();
  ASSERT_EQ(1u, rows.size());
  EXPECT_NE(L"sina-token-1", rows[0]->Token);
  EXPECT_EQ(L"sina-token-1", DecryptUserPassword(rows[0]->Token));
  manager_->WaitForIdle();
  std::vector<std::shared_ptr<UserHistoryItem>> history =
      manager_->GetUserHistory();
  ASSERT_EQ(1u, history.size());
  EXPECT_EQ(kLoginSina, history[0]->LoginMode);
  EXPECT_EQ(1, history[0]->LocalLoginMode);
  EXPECT_TRUE(history[0]->AutoLogin);
  EXPECT_TRUE(history[0]->SavePassword.empty());

  // The next start logs in again with the stored token.
  Restart();
  manager_->LoadUserHistory();
  ASSERT_TRUE(log_.WaitFor("login 1 1001") && log_.WaitForCount(2));
  EXPECT_EQ(kLoginSina, manager_->GetUserSession()->GetLoginKind());

  // An expired stored token fails at the user service; binding and
  // remembered login stay.
  sns_.ExpireTokens();
  Restart();
  manager_->LoadUserHistory();
  ASSERT_TRUE(log_.WaitFor("login 30305 0 token\xe5\xa4\xb1\xe6\x95\x88"));
  EXPECT_FALSE(manager_->IsLoggedIn());
  manager_->WaitForIdle();
  EXPECT_EQ(1u, manager_->GetUserHistory().size());
  EXPECT_EQ(1u, StoredBindings().size());
}

TEST_F(ExternalLoginTest, TheIdentityGoesToTheLoginPageUntilWithdrawn) {
  ASSERT_TRUE(tls_);
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::wstring> identities;
  manager_->SetThirdUserInfoCallback([&](const std::wstring& id,
                                         const std::wstring& token,
                                         ThirdUserType type) {
    std::lock_guard<std::mutex> hold(mutex);
    identities.push_back(std::to_wstring(type) + L" " + id + L" " + token);
    arrived.notify_all();
  });
  auto await = [&](size_t count) {
    std::unique_lock<std::mutex> hold(mutex);
    return arrived.wait_for(hold,
                            std::chrono::milliseconds(test_support::kNoHangMs),
                            [&] { return identities.size() >= count; });
  };
  // Without the login flag too, and for a refused code as well.
  manager_->LoginWithSina(L"code-1", false);
  ASSERT_TRUE(await(1));
  EXPECT_EQ(L"2 5550001 sina-token-1", identities[0]);
  ASSERT_TRUE(manager_->LoginWithQQ(L"qq-token-1", L"7776000", false));
  ASSERT_TRUE(await(2));
  EXPECT_EQ(L"1 ", identities[1].substr(0, 2));
  EXPECT_EQ(L" qq-token-1", identities[1].substr(identities[1].size() - 11));
  manager_->LoginWithSina(L"no such code", false);
  ASSERT_TRUE(await(3));
  // Withdrawn: the next answer reaches nobody (the login after it shows
  // the answer was handled).
  manager_->SetThirdUserInfoCallback(nullptr);
  manager_->LoginWithSina(L"code-1", true);
  ASSERT_TRUE(log_.WaitFor("login 1 1001"));
  std::lock_guard<std::mutex> hold(mutex);
  EXPECT_EQ(3u, identities.size());
}

TEST_F(ExternalLoginTest, TokenAnswersAndQQExpiresIn) {
  ASSERT_TRUE(tls_);
  // Without the login flag the exchange ends at the token.
  manager_->LoginWithSina(L"code-1", false);
  ASSERT_TRUE(world_.standin.WaitForRequests("/oauth2/access_token", 1));
  // A refused code still sends one external login, which fails.
  manager_->LoginWithSina(L"no such code", true);
  ASSERT_TRUE(log_.WaitFor("login 30305 0 token\xe5\xa4\xb1\xe6\x95\x88"));
  EXPECT_EQ(1u, world_.standin.RequestCount("/user"));
  EXPECT_EQ("", ThirdLoginArg("openid"));

  struct Case {
    const char* name;
    std::wstring expires_in;
    bool sent;
    const char* expected;
  };
  const Case cases[] = {
      {"digits", L"7776000", true, "7776000"},
      {"empty", L"", true, "0"},
      {"a letter in it", L"77a", false, ""},
      {"beyond 32 bits", L"99999999999", false, ""},
  };
  size_t logins = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sent, manager_->LoginWithQQ(L"qq-token-1", c.expires_in, true));
    if (!c.sent)
      continue;
    ++logins;
    ASSERT_TRUE(world_.standin.WaitForRequests("/user", logins));
    manager_->WaitForIdle();
    EXPECT_EQ(c.expected, ThirdLoginArg("expires_in"));
    EXPECT_EQ("QQOPENID1", ThirdLoginArg("openid"));
  }
  EXPECT_EQ(2u, world_.standin.RequestCount("/oauth2.0/me"));
  ASSERT_TRUE(log_.WaitFor("login 1 1001"));
  EXPECT_EQ(kLoginQQ, manager_->GetUserSession()->GetLoginKind());
}

TEST_F(ExternalLoginTest, SharingBindingsMailAndNickName) {
  ASSERT_TRUE(tls_);
  // Nobody logged in: a binding changes nothing; a flag goes to the
  // anonymous session only.
  manager_->SetAnonymousFlag(0x5150);
  EXPECT_TRUE(UserManager::GetDefaultSession()->GetFlag(0x5150));
  manager_->BindThirdAccount(L"sina-token-1", kThirdUserSina, 9, L"5550001");
  UserBindItem binding;
  EXPECT_FALSE(manager_->GetBindItem(&binding, kThirdUserSina));

  users_.AddAccount("bo@mail.test", "pw", "Bo");
  users_.AddAccount("cy@mail.test", "pw", "Cy");
  manager_->Login(L"bo@mail.test", L"pw", false, false);
  ASSERT_TRUE(log_.WaitFor("login 1 1001"));
  manager_->SetAnonymousFlag(0x5151);
  EXPECT_FALSE(UserManager::GetDefaultSession()->GetFlag(0x5151));
  EXPECT_FALSE(manager_->GetUserSession()->GetFlag(0x5151));
  manager_->BindThirdAccount(L"old", kThirdUserSina, 1001, L"5550001");
  manager_->BindThirdAccount(L"sina-token-1", kThirdUserSina, 1001, L"5550001");
  ASSERT_TRUE(manager_->GetBindItem(&binding, kThirdUserSina));
  EXPECT_EQ(L"sina-token-1", binding.Token);
  EXPECT_EQ(1u, StoredBindings().size());

  // Sharing with the bound token, once, again, with a dead token.
  manager_->LoginWithSina(L"code-1", false);  // hands the token out
  ASSERT_TRUE(world_.standin.WaitForRequests("/oauth2/access_token", 1));
  manager_->WaitForIdle();
  manager_->ShareToSinaWeibo(L"A song", binding.Token);
  ASSERT_TRUE(log_.WaitFor(
      "share 1001 0 \xe5\x88\x86\xe4\xba\xab\xe6\x88\x90\xe5\x8a\x9f"));
  manager_->ShareToSinaWeibo(L"A song", binding.Token);
  ASSERT_TRUE(log_.WaitFor(
      "share 1001 20019 \xe6\x8f\x90\xe4\xba\xa4\xe7\x9b\xb8\xe5\x90"
      "\x8c\xe7\x9a\x84\xe4\xbf\xa1\xe6\x81\xaf"));
  manager_->ShareToSinaWeibo(L"Another", L"dead");
  ASSERT_TRUE(log_.WaitFor("share 1001 21327 token\xe8\xbf\x87\xe6\x9c\x9f"));
  ASSERT_EQ(1u, sns_.Shares().size());
  EXPECT_EQ("A song", sns_.Shares()[0].status);

  // Nick names are checked; a mail address taken by another is refused.
  manager_->CheckName(L"Cy", 1);
  ASSERT_TRUE(log_.WaitFor("check_nick 30307"));
  manager_->CheckName(L"Dee", 1);
  ASSERT_TRUE(log_.WaitFor("check_nick 1"));
  manager_->BindLocalUser(L"cy@mail.test", L"new pw");
  ASSERT_TRUE(log_.WaitFor(
      "alter 30307 1 \xe8\xaf\xa5\xe9\x82\xae\xe7\xae\xb1\xe5\xb7\xb2"
      "\xe8\xa2\xab\xe5\x8d\xa0\xe7\x94\xa8\xe6\x88\x96\xe6\x97\xa0"
      "\xe6\x95\x88"));
  manager_->BindLocalUser(L"bo2@mail.test", L"new pw");
  ASSERT_TRUE(log_.WaitFor("alter 1 1"));
  EXPECT_EQ(L"bo2@mail.test",
            manager_->GetUserSession()->GetUserInfo()->GetUserName());
  service_standin::UserServices::Account account;
  ASSERT_TRUE(users_.FindAccount("bo2@mail.test", &account));
  EXPECT_EQ("new pw", account.password);
}

}  // namespace
