// The account services' answers: any bytes as the Sina Weibo token answer,
// the QQ open-id answer (an object inside a script call), a share answer
// and the user service's JSON answer.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/user/sns_requests.h"
#include "core/user/user_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SinaUserTokenResponse token;
  token.ParseBody(text);
  QQUserOpenIdResponse openid;
  openid.ParseBody(text);
  ShareWithSNSResponse share;
  share.ParseBody(text);
  UserServiceResponse user;
  user.ParseBody(text);
  return 0;
}
