// UserManager: the history of users who logged in here (automatic login
// from it) and the users' head pictures.

#include "core/user/user_manager.h"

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

// A failed login with these codes says the saved password is wrong.
bool ForgetsSavedPassword(int32_t code) {
  return code == 30301 || code == 30302 || code == 30307 || code == 30310 ||
         code == 30311 || code == 30312;
}

}  // namespace

// Expects history_ to be empty: LoadUserHistoryItems appends, so a second load would add the same
// rows again. The automatic login starts as the last step of the load.
void UserManager::LoadUserHistory() {
  // Read on the manager's thread: the caller, the UI at start, does not
  // wait for the database behind the other managers' loads.
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask([this] {
               std::vector<std::shared_ptr<UserHistoryItem>> items;
               history_table_->LoadAllItems(
                   [&items](const std::shared_ptr<UserHistoryItem>& item) {
                     items.push_back(item);
                   });
               LoadUserHistoryItems(items);
             }));
}

void UserManager::LoadUserHistoryItems(
    std::vector<std::shared_ptr<UserHistoryItem>> items) {
  for (const auto& item : items) {
    // The table holds passwords enciphered and history_ holds them deciphered; UpdateHistoryRow
    // and AddUserToHistory encipher them again on the way back.
    item->SavePassword = DecryptUserPassword(item->SavePassword);
    history_.push_back(item);
  }
  AutoLogin();
}

// Tries at most one entry. An external login in the newest entry is repeated whatever its
// AutoLogin flag says. Otherwise the walk goes from newest to oldest and stops at the first
// flagged entry: with A flagged and then B unflagged, B is passed over and A logs in.
void UserManager::AutoLogin() {
  if (history_.empty())
    return;
  // External logins come back through their stored binding.
  const UserHistoryItem& last = *history_.back();
  // LocalLoginMode 1 is the history_mode SendThirdLogin sets, so this marks an entry made by an
  // external login. The return holds even when no binding matches: older entries are not tried.
  if (last.LoginMode > 1 && last.LocalLoginMode == 1) {
    AutoLoginWithBinding(last.LoginMode);
    return;
  }
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    const UserHistoryItem& entry = **it;
    if (!entry.AutoLogin)
      continue;
    // An entry with another LoginMode needs both a name and a saved password; one that lacks
    // either sends nothing, yet still ends the search.
    if (entry.LoginMode == 1 ||
        (!entry.UserName.empty() && !entry.SavePassword.empty())) {
      Login(entry.UserName, entry.SavePassword, entry.RememberPassword,
            entry.AutoLogin);
    }
    return;
  }
}

// Repeats an external login without asking the provider: the first stored binding of the wanted
// type is put into an answer object and handed straight to the method that handles the provider's
// answers. A mode that is neither QQ nor Sina sends nothing.
void UserManager::AutoLoginWithBinding(int32_t login_mode) {
  bind_table_->LoadAllItems([this](const std::shared_ptr<UserBindItem>& item) {
    item->Token = DecryptUserPassword(item->Token);
    stored_bindings_.push_back(item);
  });
  const std::wstring type = login_mode == kLoginQQ     ? L"qq"
                            : login_mode == kLoginSina ? L"sina"
                                                       : L"";
  for (const auto& binding : stored_bindings_) {
    if (type.empty() || binding->Type != type)
      continue;
    // The stored token is used as it is; an expired one fails at the
    // user service like any refused login.
    if (login_mode == kLoginQQ) {
      auto answer = std::make_shared<QQUserOpenIdResponse>();
      answer->openId = binding->UserId;
      answer->accessToken = binding->Token;
      answer->expiresIn = static_cast<uint32_t>(binding->ExpiresIn);
      // OnQQOpenId drops an answer without this flag, and no login would be sent.
      answer->login = true;
      OnQQOpenId(answer);
    } else {
      auto answer = std::make_shared<SinaUserTokenResponse>();
      answer->accessToken = binding->Token;
      answer->uid = binding->UserId;
      answer->expiresIn = binding->ExpiresIn;
      answer->login = true;
      OnSinaAccessToken(answer);
    }
    return;
  }
}

// Success rebuilds the user's entry. After a failure, entries of other names lose the automatic
// login. The entry of the name that was sent stays but loses its password, if the login asked to
// remember one and the code is in ForgetsSavedPassword: 30302 clears it, -1 keeps it.
void UserManager::UpdateHistoryAfterLogin(
    const Answer& answer,
    const std::shared_ptr<UserSession>& session) {
  const int32_t code = answer->errorCode;
  if (code == 1) {
    AddUserToHistory(session, answer->history_mode);
    return;
  }
  for (const auto& entry : history_) {
    if (entry->UserName != answer->sent_user_name) {
      if (entry->AutoLogin) {
        entry->AutoLogin = false;
        entry->RememberPassword = false;
        UpdateHistoryRow(*entry);
      }
    } else if (answer->remember_password && !answer->sent_password.empty() &&
               ForgetsSavedPassword(code)) {
      entry->SavePassword.clear();
      UpdateHistoryRow(*entry);
    }
  }
}

void UserManager::AddUserToHistory(const std::shared_ptr<UserSession>& session,
                                   int32_t history_mode) {
  std::shared_ptr<UserInfo> user = session->GetUserInfo();
  // An external login stays remembered just until the next entry is added: as the newest entry it
  // is removed here, whoever logs in now.
  if (!history_.empty() && history_.back()->LoginMode > 1 &&
      history_.back()->LocalLoginMode == 1) {
    DeleteHistoryEntry(history_.size() - 1);
  }
  // The loop head has no increment: DeleteHistoryEntry moves the next entry into place i, and
  // stepping on would miss it.
  for (size_t i = 0; i < history_.size();) {
    UserHistoryItem& entry = *history_[i];
    if (entry.TUID == user->GetUserId() &&
        entry.LocalLoginMode == history_mode) {
      DeleteHistoryEntry(i);
      continue;
    }
    if (entry.AutoLogin) {
      entry.AutoLogin = false;
      entry.RememberPassword = false;
      UpdateHistoryRow(entry);
    }
    ++i;
  }
  if (history_mode == 0) {
    // Makes room before the new entry is added: with five entries the oldest goes, and the push
    // below makes five again. An external login skips this, so it can stand as a sixth entry.
    while (history_.size() >= kMaxHistory)
      DeleteHistoryEntry(0);
  }
  auto entry = std::make_shared<UserHistoryItem>();
  entry->TUID = user->GetUserId();
  entry->UserName = user->GetUserName();
  entry->LoginMode = session->GetLoginKind();
  entry->RememberPassword = user->GetRememberPassword();
  entry->AutoLogin = user->GetAutoLogin();
  if (entry->RememberPassword || entry->AutoLogin)
    entry->SavePassword = user->GetPassword();
  entry->LocalLoginMode = history_mode;
  history_.push_back(entry);
  UserHistoryItem stored = *entry;
  stored.SavePassword = EncryptUserPassword(entry->SavePassword);
  history_table_->InsertItem(stored);
}

// Brings the user's entry up to date by deleting it and adding it again from the session. It moves
// to the end of the list, and the other entries lose their automatic login. A user without an
// entry stays unremembered.
void UserManager::RenewHistory(const std::shared_ptr<UserSession>& session) {
  const int32_t tuid = session->GetUserInfo()->GetUserId();
  for (size_t i = 0; i < history_.size(); ++i) {
    if (history_[i]->TUID != tuid)
      continue;
    const int32_t mode = history_[i]->LocalLoginMode;
    DeleteHistoryEntry(i);
    AddUserToHistory(session, mode);
    return;
  }
}

// The table row goes first because DeleteRecord needs the item, which the erase may destroy. Later
// indexes shift down by one, and references to the entry must not be used afterwards.
void UserManager::DeleteHistoryEntry(size_t index) {
  history_table_->DeleteRecord(*history_[index]);
  history_.erase(history_.begin() + index);
}

void UserManager::UpdateHistoryRow(const UserHistoryItem& item) {
  UserHistoryItem stored = item;
  stored.SavePassword = EncryptUserPassword(item.SavePassword);
  history_table_->UpdateItem(stored);
}

// Copies the entries and not just the pointers, so the caller can use them while the manager's
// thread goes on changing history_. The copied passwords are deciphered.
std::vector<std::shared_ptr<UserHistoryItem>> UserManager::GetUserHistory() {
  std::vector<std::shared_ptr<UserHistoryItem>> copy;
  RunAndWait(FROM_HERE, [&] {
    for (const auto& entry : history_)
      copy.push_back(std::make_shared<UserHistoryItem>(*entry));
  });
  return copy;
}

void UserManager::DeleteUserHistory(int32_t tuid) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [this, tuid] { DoDeleteUserHistory(tuid); }));
}

void UserManager::DoDeleteUserHistory(int32_t tuid) {
  for (size_t i = 0; i < history_.size(); ++i) {
    if (history_[i]->TUID != tuid)
      continue;
    DeleteHistoryEntry(i);
    NotifyManagerInfo(
        [tuid](UserManagerInfoObserver* o) { o->OnUserHistoryDelete(tuid); });
    return;
  }
}

// static
std::wstring UserManager::GetHeadImageFileName(const std::string& url) {
  // Takes what follows the last slash: a/b/1001_1.jpg gives 1001_1.jpg. A slash at the end gives
  // an empty name, which GetHeadImagePath turns into the file named after the user id.
  const size_t slash = url.rfind('/');
  return AnsiToWide(slash == std::string::npos ? url : url.substr(slash + 1));
}

std::wstring UserManager::GetHeadImagePath(const std::wstring& name) {
  std::wstring file = name;
  // The name comes from a URL: it must stay in the cache folder.
  if (file == L"." || file == L"..")
    file.clear();
  if (file.empty()) {
    file =
        std::to_wstring(GetUserSession()->GetUserInfo()->GetUserId()) + L".jpg";
  }
  // The folder text must end with a separator, since none is added here.
  return head_cache_folder_() + file;
}

// Looks in the cache first and downloads on a miss. The test for an empty url comes after the
// cache check, so that a picture kept under the user id is still found.
void UserManager::LoadHeadImage(const std::string& url) {
  const std::wstring path = GetHeadImagePath(GetHeadImageFileName(url));
  if (FileExists(path)) {
    std::string bytes;
    {
      velk::FileRW file(path, true, false);
      const int64_t size = file.GetSize();
      if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        if (file.Read(&bytes[0], size) != size)
          bytes.clear();
      }
    }
    std::shared_ptr<UserInfo> user = GetUserSession()->GetUserInfo();
    user->SetHeadImage(std::make_shared<const std::string>(bytes));
    const int32_t user_id = user->GetUserId();
    NotifyUserInfo([user_id](UserInfoEventObserver* o) {
      o->OnUserHeadChanged(user_id, 1, std::wstring());
    });
    return;
  }
  if (url.empty())
    return;
  auto request = std::make_shared<FileDownloadRequest>(url);
  request->tag = GetUserSession()->GetUserInfo()->GetUserId();
  auto response = std::make_shared<UserServiceResponse>();
  response->path = GetHeadImageFileName(url);
  Send(request, response, head_callback_);
}

void UserManager::OnHeadImageDownloaded(
    std::shared_ptr<HttpResponseBase> response) {
  auto answer = std::static_pointer_cast<UserServiceResponse>(response);
  const std::string bytes = SuccessfulBodyText(*answer);
  std::shared_ptr<UserInfo> user = GetUserSession()->GetUserInfo();
  int32_t ok = 0;
  // The tag is the user the picture was asked for. If 1001 logs out before the answer arrives, the
  // current id is 0: nothing is kept or written, and the observers hear 1001 with ok 0.
  if (!bytes.empty() && answer->tag == user->GetUserId() && answer->tag != 0) {
    user->SetHeadImage(std::make_shared<const std::string>(bytes));
    const std::wstring path = GetHeadImagePath(answer->path);
    CreateDirectoryRecursive(head_cache_folder_());
    velk::FileRW file(path, false, true);
    if (file.IsOpen())
      file.Write(bytes.data(), bytes.size());
    ok = 1;
  }
  const int32_t user_id = answer->tag;
  NotifyUserInfo([user_id, ok](UserInfoEventObserver* o) {
    o->OnUserHeadChanged(user_id, ok, std::wstring());
  });
}

// The session takes the picture before the file is written. A null picture or a short write ends
// the method there, with no upload and no word to the observers.
void UserManager::SaveUserHeadImage(std::shared_ptr<const std::string> jpeg) {
  std::shared_ptr<UserInfo> user = GetUserSession()->GetUserInfo();
  user->SetHeadImage(jpeg);
  const std::wstring path = GetHeadImagePath(std::wstring());
  CreateDirectoryRecursive(head_cache_folder_());
  bool written;
  {
    velk::FileRW file(path, false, true);
    written = jpeg && file.IsOpen() &&
              file.Write(jpeg->data(), jpeg->size()) ==
                  static_cast<int64_t>(jpeg->size());
  }
  if (!written)
    return;
  UploadHeadImage(path);
  const int32_t user_id = user->GetUserId();
  NotifyUserInfo([user_id](UserInfoEventObserver* o) {
    o->OnUserHeadChanged(user_id, 1, std::wstring());
  });
}

void UserManager::UploadHeadImage(const std::wstring& path) {
  std::shared_ptr<UserSession> session = GetUserSession();
  auto request = std::make_shared<UpdateHeadImageRequest>();
  request->token = session->GetAccessToken();
  request->path = WideToUtf8(path);
  request->method = 1;
  Answer answer = NewAnswer(kAnswerUpload);
  answer->sent_user_id = session->GetUserInfo()->GetUserId();
  answer->path = path;
  Send(request, answer, answer_callback_);
  const int32_t user_id = answer->sent_user_id;
  NotifyManagerInfo([user_id](UserManagerInfoObserver* o) {
    o->OnChangingUserHeadImage(user_id);
  });
}

// Moves the uploaded file to the name in the answer's URL, say from 1001.jpg to 1001_1.jpg, where
// LoadHeadImage looks at a later login. A target that already exists is kept.
void UserManager::OnUploadHeadImage(const Answer& answer) {
  if (answer->errorCode != 1 || !FileExists(answer->path))
    return;
  const std::wstring target =
      GetHeadImagePath(GetHeadImageFileName(answer->url));
  if (target == answer->path || FileExists(target))
    return;
  MakeUniqueFileName(nullptr, target, answer->path);
}
