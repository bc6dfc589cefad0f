/*
 * Builds the address and the signed form body of one feedback message. The constructor only keeps
 * the wide texts and sets the method; conversion, cutting and signing wait until GetPostData is
 * called.
 */
#include "app/feedback_request.h"

#include <map>

#include "HttpClient/CURLWraper/http_data.h"
#include "app/app_info.h"
#include "common/code_page_util.h"
#include "common/system_info.h"
#include "network/request_params.h"
#include "network/service_list.h"

namespace {

// The mini-services entry of the service list serves feedback.
const int kFeedbackServiceKind = 7;
const char kFeedbackPath[] = "feedback/post";
const char kTerminalUserId[] = "1000";
const int32_t kMethodPost = 1;

}  // namespace

FeedbackRequest::FeedbackRequest(const std::wstring& contact,
                                 const std::wstring& message)
    : contact_(contact), message_(message) {
  method = kMethodPost;
}

void FeedbackRequest::GetUrl(std::string* full_url) {
  *full_url =
      ServiceList::GetInstance()->GetServiceUrl(kFeedbackServiceKind, 0) +
      kFeedbackPath;
}

void FeedbackRequest::GetPostData(
    std::shared_ptr<Qirvo_Net::HttpData>* post_data) {
  ClientSystemInfo system = GetClientSystemInfo();
  const std::string contact = WideToAnsi(contact_);
  SigningMap fields;
  fields["fContent"] = CutAnsiText(WideToAnsi(message_), kMaxContentBytes);
  // The one contact text fills both fEmail and fQq; an empty one leaves both present but empty.
  fields["fEmail"] = contact;
  fields["fOsN"] = WideToAnsi(system.system_name);
  fields["fOsV"] = WideToAnsi(system.system_version);
  fields["fQq"] = contact;
  fields["fSoftV"] = std::to_string(GetAppVersionNumber());
  fields["fTuid"] = kTerminalUserId;

  std::shared_ptr<Qirvo_Net::HttpPostData> form =
      Qirvo_Net::CreateHttpPostData();
  for (const auto& field : fields)
    form->AddField(field.first, field.second, 0);
  // Signed over the same map that filled the form, so the signature covers the message as cut.
  form->AddField("sign", SignSortedParams(fields, kSignKeyFeedback), 0);
  *post_data = form;
}

// static
std::string FeedbackRequest::CutAnsiText(const std::string& ansi,
                                         size_t max_bytes) {
  if (ansi.size() <= max_bytes)
    return ansi;
  // In the double-byte code page a byte from 0x81 up starts a two-byte
  // character.
  size_t end = 0;
  // The text is longer than the limit here, so the loop ends by the break. With "ab", a two-byte
  // character and a limit of 3, end stops at 2 because 2 + 2 > 3.
  while (end < ansi.size()) {
    // Where char is signed, a lead byte would compare as negative without the cast and count as
    // one byte.
    size_t width = static_cast<unsigned char>(ansi[end]) >= 0x81 ? 2 : 1;
    if (end + width > max_bytes)
      break;
    end += width;
  }
  return ansi.substr(0, end);
}
