/*
 * Gives each new response its own body object, so body starts non-null.
 */
#include "network/http_response_base.h"

HttpResponseBase::HttpResponseBase()
    : body(std::make_shared<HttpResponseBody>()) {}

HttpResponseBase::~HttpResponseBase() = default;
