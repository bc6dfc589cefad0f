/*
 * Wraps each message in a request of its own and hands it to the shared network client, with one
 * callback reused for every send.
 */
#include "app/feedback.h"

#include "app/feedback_request.h"
#include "network/network_client.h"

Feedback::Feedback() : callback_(std::make_shared<FeedbackHttpCallback>()) {}

Feedback::~Feedback() {}

void Feedback::Send(const std::wstring& contact, const std::wstring& message) {
  auto request = std::make_shared<FeedbackRequest>(contact, message);
  NetworkClient::GetInstance()->CommunicateHttpServer(request, nullptr,
                                                      callback_);
}
