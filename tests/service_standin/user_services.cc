/*
 * Plays the user service: keeps accounts and login tokens in memory and answers signed JSON
 * requests and picture uploads. A login stores a token that maps to the account's tuid, and later
 * requests find their account through that token. Refusals are told by the code in the JSON body,
 * as the handlers leave the HTTP status alone. One lock covers accounts, tokens and the last
 * upload; since it isn't recursive, the token listener and the outside check, which run while it
 * is held, must not call back into this class.
 */
#include "service_standin/user_services.h"
#include "service_standin/standin_json.h"

#include <json/json.h>

#include <functional>

namespace service_standin {

namespace {

const int kUserFamily = 0;
const char kPictureHost[] = "http://media.qirvo.net";

// An answer without data: 1 is success with an empty "msg", and another value carries a text such
// as "error 30302".
std::string Code(int code) {
  Json::Value root(Json::objectValue);
  root["code"] = code;
  root["msg"] = code == 1 ? "" : "error " + std::to_string(code);
  return WriteJson(root);
}

}  // namespace

UserServices::UserServices(ServiceStandin* standin) : standin_(standin) {
  using namespace std::placeholders;
  // The answer's code kept with the request: a login refused answers 200
  // too, and a test that waits on the login must tell the two apart.
  standin_->AddPathHandler(
      "/user", [this](RecordedRequest* record, int* status, std::string* body,
                      std::string* content_type) {
        // The code is read back from the finished body, so that each early return in AnswerUser is
        // covered without setting it there.
        AnswerUser(record, status, body, content_type);
        Json::Value answer;
        if (ReadJsonObject(*body, &answer) && answer["code"].isInt())
          record->code = answer["code"].asInt();
      });
  standin_->AddPathHandler(
      "/qvus/user/alter_image/avatar",
      std::bind(&UserServices::AnswerAvatar, this, _1, _2, _3, _4));
}

int32_t UserServices::AddAccount(const std::string& name,
                                 const std::string& password,
                                 const std::string& nick_name) {
  std::lock_guard<std::mutex> hold(lock_);
  Account account;
  account.tuid = next_tuid_++;
  account.name = name;
  account.password = password;
  account.nick_name = nick_name;
  accounts_.push_back(account);
  return account.tuid;
}

void UserServices::SetHeadPicture(const std::string& name,
                                  const std::string& bytes) {
  std::string path;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (Account& account : accounts_) {
      if (account.name != name)
        continue;
      path = "/head/" + std::to_string(account.tuid) + "_set.jpg";
      account.pic = kPictureHost + path;
    }
  }
  if (!path.empty())
    standin_->AddFile(path, bytes);
}

void UserServices::ExpireTokens() {
  std::lock_guard<std::mutex> hold(lock_);
  // Entries are zeroed, not erased. AccountOfToken takes 0 as expired, and tokens_.size(), which
  // is part of each new token, never shrinks: after "token-7-0" expires, the next login of account
  // 7 gives "token-7-1", not the old token again.
  for (auto& token : tokens_)
    token.second = 0;
}

// Hands out a copy, since the account itself may change once the lock is released.
bool UserServices::FindAccount(const std::string& name, Account* found) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Account& account : accounts_) {
    if (account.name == name) {
      *found = account;
      return true;
    }
  }
  return false;
}

std::string UserServices::LastUpload() {
  std::lock_guard<std::mutex> hold(lock_);
  return last_upload_;
}

void UserServices::SetTokenListener(TokenListener listener) {
  std::lock_guard<std::mutex> hold(lock_);
  token_listener_ = std::move(listener);
}

void UserServices::SetExternalCheck(ExternalCheck check) {
  std::lock_guard<std::mutex> hold(lock_);
  external_check_ = std::move(check);
}

// The caller must hold lock_ and use the pointer only while holding it, as it points into
// accounts_. Unknown and expired tokens both give null.
UserServices::Account* UserServices::AccountOfToken(const std::string& token) {
  auto found = tokens_.find(token);
  if (found == tokens_.end() || found->second == 0)
    return nullptr;
  for (Account& account : accounts_) {
    if (account.tuid == found->second)
      return &account;
  }
  return nullptr;
}

// Works in stages: parse the body, verify the signature, then choose by "method". Login, register,
// checkname and third_sso_login come before the token lookup because their callers have no token
// yet; the methods after it act on the token's account.
void UserServices::AnswerUser(RecordedRequest* record,
                              int* status,
                              std::string* body,
                              std::string* content_type) {
  Json::Value root;
  if (!ReadJsonObject(record->body, &root)) {
    *body = Code(30306);
    return;
  }
  const Json::Value& args = root["args"];
  if (!args.isObject()) {
    *body = Code(30306);
    return;
  }
  // The signature covers the method and the fields as texts.
  QueryParams params;
  // Fields that aren't strings are left out of the signed text, and arg() below reads them as
  // empty. A "sign" inside "args" is skipped, so that the one beside "args" is what gets verified.
  for (const std::string& name : args.getMemberNames()) {
    if (name != "sign" && args[name].isString())
      params.emplace_back(name, args[name].asString());
  }
  // A missing "sign" becomes empty text here, which VerifySignature refuses.
  params.emplace_back("sign", root["sign"].asString());
  // Recorded before the verdict, so that a refused request also shows its parameters.
  record->params = params;
  record->signing_family = kUserFamily;
  record->signature_ok = VerifySignature(params, kUserFamily);
  if (!record->signature_ok) {
    *body = Code(30301);
    return;
  }
  auto arg = [&args](const char* name) {
    return args[name].isString() ? args[name].asString() : std::string();
  };
  const std::string method = arg("method");
  // Held to the end of the method, so that a check for a taken name and the change that follows it
  // are one step.
  std::lock_guard<std::mutex> hold(lock_);
  // Shared by the methods that return account data. Register passes an empty token, so a new user
  // still has to log in to get one.
  auto answer_account = [body](const Account& account, const std::string& token,
                               const std::string& via = "local") {
    Json::Value data(Json::objectValue);
    data["tuid"] = account.tuid;
    data["user_name"] = account.name;
    data["nick_name"] = account.nick_name;
    data["access_token"] = token;
    data["expires_at"] = 1900000000;
    data["server_time"] = 1800000000.5;
    data["via"] = via;
    data["pic"] = account.pic;
    data["sex"] = account.sex;
    data["birthday"] = account.birthday;
    Json::Value out(Json::objectValue);
    out["code"] = 1;
    out["msg"] = "";
    out["data"] = data;
    *body = WriteJson(out);
  };
  if (method == "login") {
    // A known name with a wrong password gives 30302, an unknown name 30312.
    for (const Account& account : accounts_) {
      if (account.name != arg("user_name"))
        continue;
      if (account.password != arg("password")) {
        *body = Code(30302);
        return;
      }
      const std::string token = "token-" + std::to_string(account.tuid) + "-" +
                                std::to_string(tokens_.size());
      tokens_[token] = account.tuid;
      if (token_listener_)
        token_listener_(token, account.tuid);
      answer_account(account, token);
      return;
    }
    *body = Code(30312);
    return;
  }
  if (method == "register" || method == "checkname") {
    // With "nick_name" present, checkname looks at nick names alone, even if "user_name" came too.
    // Register compares user names alone, so two accounts may share a nick name.
    const bool nick = method == "checkname" && args.isMember("nick_name");
    if (method == "checkname" && !nick && !args.isMember("user_name")) {
      *body = Code(30306);
      return;
    }
    for (const Account& account : accounts_) {
      if (nick ? account.nick_name == arg("nick_name")
               : account.name == arg("user_name")) {
        *body = Code(30307);
        return;
      }
    }
    if (method == "register") {
      Account account;
      account.tuid = next_tuid_++;
      account.name = arg("user_name");
      account.password = arg("password");
      account.nick_name = arg("nick_name");
      account.sex = atoi(arg("sex").c_str());
      accounts_.push_back(account);
      answer_account(account, std::string());
      return;
    }
    *body = Code(1);
    return;
  }
  if (method == "third_sso_login") {
    const std::string from = arg("from");
    // With no outside check set, each such login is refused with 30305.
    if (arg("client") != "3" || (from != "qq" && from != "sina") ||
        !external_check_ ||
        !external_check_(from, arg("access_token"), arg("openid"))) {
      *body = Code(30305);
      return;
    }
    // The source is part of the key, so "qq:42" and "sina:42" are two accounts.
    const std::string external = from + ":" + arg("openid");
    Account* known = nullptr;
    for (Account& account : accounts_) {
      if (account.external == external)
        known = &account;
    }
    if (!known) {
      Account account;
      account.tuid = next_tuid_++;
      account.nick_name = from + " user";
      account.external = external;
      accounts_.push_back(account);
      // Taken after the push_back, as growing accounts_ could leave an earlier pointer dangling.
      // The new account has no user name or password until loginbind or alter sets them.
      known = &accounts_.back();
    }
    const std::string token = "token-" + std::to_string(known->tuid) + "-" +
                              std::to_string(tokens_.size());
    tokens_[token] = known->tuid;
    if (token_listener_)
      token_listener_(token, known->tuid);
    answer_account(*known, token, from);
    return;
  }
  Account* account = AccountOfToken(arg("access_token"));
  if (!account) {
    *body = Code(30305);
    return;
  }
  if (method == "show") {
    answer_account(*account, arg("access_token"));
  } else if (method == "alter") {
    // The password is compared before a field is changed, so a refused request alters nothing.
    // Fields not sent keep their values.
    if (args.isMember("user_name")) {
      if (arg("password") != account->password) {
        *body = Code(30302);
        return;
      }
      account->name = arg("user_name");
    }
    if (args.isMember("nick_name"))
      account->nick_name = arg("nick_name");
    if (args.isMember("sex"))
      account->sex = atoi(arg("sex").c_str());
    if (args.isMember("birthday"))
      account->birthday = arg("birthday");
    *body = Code(1);
  } else if (method == "loginbind") {
    // The tuid comparison lets an account bind again under the name it already has.
    for (const Account& other : accounts_) {
      if (other.name == arg("user_name") && other.tuid != account->tuid) {
        *body = Code(30307);
        return;
      }
    }
    account->name = arg("user_name");
    account->password = arg("password");
    *body = Code(1);
  } else if (method == "alter_pwd") {
    if (arg("old_password") != account->password) {
      *body = Code(30302);
      return;
    }
    // Tokens are left as they are, so existing logins go on working after the change.
    account->password = arg("password");
    *body = Code(1);
  } else {
    *body = Code(30306);
  }
}

void UserServices::AnswerAvatar(RecordedRequest* record,
                                int* status,
                                std::string* body,
                                std::string* content_type) {
  std::string json;
  std::string image;
  for (const FormPart& part : record->parts) {
    if (part.name == "json_data")
      json = part.content;
    else if (part.name == "image")
      image = part.content;
  }
  Json::Value root;
  // A form without "json_data" ends here too, as empty text doesn't parse.
  if (!ReadJsonObject(json, &root) || root["method"].asString() != "avatar" ||
      image.empty()) {
    *body = Code(30306);
    return;
  }
  std::string path;
  {
    std::lock_guard<std::mutex> hold(lock_);
    Account* account = AccountOfToken(root["access_token"].asString());
    if (!account) {
      *body = Code(30305);
      return;
    }
    // The counter is shared by all accounts and gives each upload an address of its own: if it
    // reaches 3 with account 7, the path is "/head/7_3.jpg". The "_set" paths of SetHeadPicture
    // can't clash with these.
    path = "/head/" + std::to_string(account->tuid) + "_" +
           std::to_string(++uploads_) + ".jpg";
    account->pic = kPictureHost + path;
    last_upload_ = image;
  }
  // The file is in place before the answer with its address goes out, so the client can fetch it
  // at once.
  standin_->AddFile(path, image);
  Json::Value out(Json::objectValue);
  out["code"] = 1;
  out["msg"] = "";
  out["url"] = kPictureHost + path;
  *body = WriteJson(out);
}

}  // namespace service_standin
