// The page as the host reaches it: the document (IHTMLDocument2), its body
// (IHTMLBodyElement: scroll bars off) and its script object, an IDispatch
// over the page's global functions. Each call runs script in the page and
// waits for its answer; a page that is itself waiting on window.external
// cannot answer, and the call fails instead of waiting on it.

#ifndef PLATFORM_WEBBROWSER_PAGE_DOCUMENT_H_
#define PLATFORM_WEBBROWSER_PAGE_DOCUMENT_H_

#include <memory>
#include <string>

#include "platform/html_document.h"
#include "variant_json.h"

namespace webbrowser {

class PageView;

// Runs |script| in the page; true with the JSON of its value (null for
// undefined), false when the page threw, is gone or does not answer.
bool EvaluateInPage(const std::weak_ptr<PageView>& page,
                    const std::string& script,
                    Json::Value* result);

// A new document of |page| with one reference.
IHTMLDocument2* NewPageDocument(std::weak_ptr<PageView> page);

}  // namespace webbrowser

#endif  // PLATFORM_WEBBROWSER_PAGE_DOCUMENT_H_
