/*
 * Carries calls both ways between the script of the browser pages and the program. A page's call
 * enters at OnExternalCall with a DISPID, is matched against kSignatures and goes through Dispatch
 * to actions_, whose answer lands in the caller's VARIANT. In the other direction CallPage looks
 * up a script function by name and invokes it for the controls held in pages_. Browser events go
 * on to the observer list with their arguments unchanged. A control must have passed through
 * RegisterMethods before its pages can find the names.
 */
#include "AppUI/ContentPanel/web_interface.h"

#include <algorithm>

#include "AppUI/ContentPanel/web_browser_control.h"
#include "platform/com.h"
#include "platform/dispatch.h"

// The position is the DISPID and must agree with Method below: entry 5 is "Collect" and kCollect
// is 5. Moving a name here alone would make pages reach a different method.
const wchar_t* const WebInterface::kMethodNames[14] = {L"GetClientVersion",
                                                       L"Play",
                                                       L"Download",
                                                       L"AskLocalLists",
                                                       L"AddToList",
                                                       L"Collect",
                                                       L"IsCollected",
                                                       L"CancelCollected",
                                                       L"Share",
                                                       L"PlayChannel",
                                                       L"GetUserInfo",
                                                       L"PlayControl",
                                                       L"SongDetail",
                                                       L"WebNotifyClient"};

namespace {

// Starts at 1 because entry 0 of kMethodNames is not registered; the values after it follow the
// order of that array.
enum Method {
  kPlay = 1,
  kDownload,
  kAskLocalLists,
  kAddToList,
  kCollect,
  kIsCollected,
  kCancelCollected,
  kShare,
  kPlayChannel,
  kGetUserInfo,
  kPlayControl,
  kSongDetail,
  kWebNotifyClient,
};

// The accepted argument types of a method, the page's first argument first;
// kVaries: the method reads its arguments itself.
const VARTYPE kVaries = 0xFFFF;
// Types are compared exactly and nothing is converted, so Dispatch can read lVal or bstrVal
// directly once a call is accepted.
struct Signature {
  Method method;
  std::vector<VARTYPE> types;
};
// A method needs a row here as well as a case in Dispatch: without the row OnExternalCall refuses
// it before Dispatch is reached.
const Signature kSignatures[] = {
    {kPlay, {VT_BSTR}},
    {kDownload, {VT_BSTR}},
    {kAskLocalLists, {kVaries}},
    {kAddToList, {VT_I4, VT_BSTR}},
    {kCollect, {VT_I4, VT_BSTR}},
    {kIsCollected, {VT_I4, VT_I4}},
    {kCancelCollected, {VT_I4, VT_I4}},
    {kShare, {VT_I4, VT_BSTR}},
    {kPlayChannel, {kVaries}},
    {kGetUserInfo, {VT_I4}},
    {kPlayControl, {VT_I4}},
    {kSongDetail, {VT_BSTR}},
    {kWebNotifyClient, {kVaries}},
};

// The page's |i|th argument (DISPPARAMS hold the last one first).
const VARIANT& Arg(const DISPPARAMS& params, UINT i) {
  // Needs i < cArgs, as the subtraction is unsigned and would wrap. With three arguments, i = 0
  // reads rgvarg[2] and i = 2 reads rgvarg[0].
  return params.rgvarg[params.cArgs - 1 - i];
}

// The caller must have checked for VT_BSTR. A null BSTR is a valid empty string, and taking the
// length from SysStringLen keeps text after an embedded null character.
std::wstring Text(const VARIANT& value) {
  return value.bstrVal
             ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal))
             : std::wstring();
}

bool Accepts(const Signature& signature, const DISPPARAMS& params) {
  if (signature.types.size() == 1 && signature.types[0] == kVaries)
    return true;
  // The count is compared first so that Arg stays inside rgvarg and types in the loop below.
  if (params.cArgs != signature.types.size())
    return false;
  for (UINT i = 0; i < params.cArgs; ++i) {
    // A number sent as VT_R8, or a value passed by reference, differs from VT_I4 and is refused.
    if (Arg(params, i).vt != signature.types[i])
      return false;
  }
  return true;
}

void SetNumber(VARIANT* result, LONG value) {
  // A caller that wants no return value may pass null; the action has already run by then.
  if (!result)
    return;
  // VariantInit frees nothing, so the VARIANT must not own a value on entry.
  VariantInit(result);
  result->vt = VT_I4;
  result->lVal = value;
}

void SetText(VARIANT* result, const std::wstring& text) {
  if (!result)
    return;
  VariantInit(result);
  result->vt = VT_BSTR;
  // Ownership of the new string passes to the caller, who frees it with VariantClear.
  result->bstrVal =
      SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

}  // namespace

// actions_ points at the built-in object from the start and is never null, so Dispatch calls it
// without a check.
WebInterface::WebInterface() : actions_(&no_actions_) {}

WebInterface::~WebInterface() = default;

void WebInterface::RegisterMethods(WebBrowserControl* control) {
  if (!control)
    return;
  // Registering a control again only rewrites the same map entries; the page list is what needs
  // the duplicate check below, or the page would be called twice per notification.
  for (DISPID id = 1; id <= 13; ++id)
    control->dispatcher()->AddName(kMethodNames[id], id);
  if (std::find(pages_.begin(), pages_.end(), control) == pages_.end())
    pages_.push_back(control);
}

void WebInterface::UnregisterPage(WebBrowserControl* control) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), control),
               pages_.end());
}

void WebInterface::SetActions(WebPageActions* actions) {
  // The pointer is not owned. Whoever set it must set null before destroying the object.
  actions_ = actions ? actions : &no_actions_;
}

void WebInterface::SetSearchKeyword(const std::wstring& keyword) {
  // Stored before the call so that SearchStarted can already read the new keyword through
  // search_keyword().
  search_keyword_ = keyword;
  actions_->SearchStarted();
}

// The arguments must be in DISPPARAMS order, the last one first, and stay owned by the caller.
// False means that the name lookup failed; a page without a script gives true.
bool WebInterface::CallPage(WebBrowserControl* page,
                            const wchar_t* function,
                            std::vector<VARIANT>* arguments) {
  IDispatch* script = page->GetScript();
  if (!script)
    return true;  // No page shown: skipped, not ended.
  // GetIDsOfNames takes non-const strings, so the name is copied into a writable buffer.
  std::wstring name = function;
  LPOLESTR names[] = {&name[0]};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT,
                                   &id))) {
    // The script reference is given back on this early return too, as it is after the call.
    script->Release();
    return false;
  }
  DISPPARAMS params = {arguments->data(), nullptr,
                       static_cast<UINT>(arguments->size()), 0};
  // An error the page raises is its own: ignored, the next page served.
  script->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params,
                 nullptr, nullptr, nullptr);
  script->Release();
  return true;
}

void WebInterface::CallOnPause() {
  std::vector<WebBrowserControl*> pages = pages_;
  for (WebBrowserControl* page : pages) {
    std::vector<VARIANT> none;
    // Pages are called in the order they registered. If the first has a script without onPause,
    // the second is not called.
    if (!CallPage(page, L"onPause", &none))
      return;
  }
}

void WebInterface::NotifyWeb(int kind, const std::wstring& text) {
  std::vector<WebBrowserControl*> pages = pages_;
  for (WebBrowserControl* page : pages) {
    // (kind, text), the last first.
    std::vector<VARIANT> arguments(2);
    // The arguments are built afresh for each page because they are cleared at the end of each
    // turn.
    VariantInit(&arguments[0]);
    VariantInit(&arguments[1]);
    arguments[0].vt = VT_BSTR;
    arguments[0].bstrVal =
        SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // The number goes out as VT_INT, although numbers coming from pages must be VT_I4.
    arguments[1].vt = VT_INT;
    arguments[1].intVal = kind;
    // The answer is dropped on purpose: unlike in CallOnPause, a page lacking the function must
    // not stop the others.
    CallPage(page, L"ClientNotifyWeb", &arguments);
    // Only the string owns memory; the number in the other VARIANT needs no clearing.
    VariantClear(&arguments[0]);
  }
}

void WebInterface::NotifyWebActions(int code, const std::wstring& text) {
  FOR_EACH_OBSERVER(WebAction, web_actions_, OnWebNotify(code, text));
}

void WebInterface::AddWebAction(WebAction* action) {
  web_actions_.AddObserver(action);
  if (browser_module_missing_)
    action->OnBrowserModuleMissing();
}

void WebInterface::NotifyBrowserModuleMissing() {
  // Never reset, so AddWebAction tells each action that joins later.
  browser_module_missing_ = true;
  FOR_EACH_OBSERVER(WebAction, web_actions_, OnBrowserModuleMissing());
}

long WebInterface::OnExternalCall(DISPID id,
                                  DISPPARAMS* params,
                                  VARIANT* result) {
  // Null params count as a call without arguments: Play is then refused, while WebNotifyClient
  // answers 0.
  DISPPARAMS none = {};
  const DISPPARAMS& arguments = params ? *params : none;
  for (const Signature& signature : kSignatures) {
    if (signature.method == id) {
      if (!Accepts(signature, arguments))
        return 1;
      return Dispatch(id, arguments, result);
    }
  }
  return 1;  // DISPID 0 and anything outside the table.
}

// Relies on the check in OnExternalCall: cases with fixed types read their arguments unchecked,
// and those marked kVaries must test count and types themselves.
long WebInterface::Dispatch(DISPID id,
                            const DISPPARAMS& params,
                            VARIANT* result) {
  switch (id) {
    case kPlay:
      actions_->Play(Text(Arg(params, 0)));
      return 0;
    case kDownload:
      actions_->Download(Text(Arg(params, 0)));
      return 0;
    case kAskLocalLists:
      SetText(result, actions_->AskLocalLists());
      return 0;
    case kAddToList:
      actions_->AddToList(Arg(params, 0).lVal, Text(Arg(params, 1)));
      return 0;
    case kCollect:
    case kIsCollected:
    case kCancelCollected: {
      LONG kind = Arg(params, 0).lVal;
      // Refused before any action runs or the result is written, so kind 3 has no effect.
      if (kind != 1 && kind != 2)
        return 1;
      LONG answer = id == kCollect
                        ? actions_->Collect(kind, Text(Arg(params, 1)))
                    : id == kIsCollected
                        ? actions_->IsCollected(kind, Arg(params, 1).lVal)
                        : actions_->CancelCollected(kind, Arg(params, 1).lVal);
      SetNumber(result, answer);
      return 0;
    }
    case kShare: {
      LONG kind = Arg(params, 0).lVal;
      // Pages count kinds from 1 and the action from 0, so 1 to 4 become 0 to 3. Any other kind is
      // ignored but still answers 0, unlike in the collect calls.
      if (kind >= 1 && kind <= 4)
        actions_->Share(kind - 1, Text(Arg(params, 1)));
      return 0;
    }
    case kPlayChannel:
      // One string is the channel alone and the second argument becomes empty; two strings are
      // passed in the page's order. Other counts or types are refused.
      if (params.cArgs == 1 && Arg(params, 0).vt == VT_BSTR) {
        actions_->PlayChannel(Text(Arg(params, 0)), std::wstring());
        return 0;
      }
      if (params.cArgs == 2 && Arg(params, 0).vt == VT_BSTR &&
          Arg(params, 1).vt == VT_BSTR) {
        actions_->PlayChannel(Text(Arg(params, 0)), Text(Arg(params, 1)));
        return 0;
      }
      return 1;
    case kGetUserInfo:
      SetText(result, actions_->GetUserInfo(Arg(params, 0).lVal));
      return 0;
    case kPlayControl:
      actions_->PlayControl(Arg(params, 0).lVal);
      return 0;
    // Accepted with one string, but it calls no action and leaves the result alone.
    case kSongDetail:
      return 0;
    case kWebNotifyClient: {
      // Must come before the lines below, which read rgvarg[0] or rgvarg[1].
      if (params.cArgs == 0)
        return 0;
      // The last two arguments: code and text.
      const VARIANT& code = params.rgvarg[params.cArgs == 1 ? 0 : 1];
      // For the page's call (9, 3, "t"), rgvarg holds "t", 3, 9: the code is 3, the text is "t"
      // and the leading 9 is ignored.
      if (code.vt != VT_I4)
        return 1;
      std::wstring text;
      if (params.cArgs >= 2) {
        // Checked before the action is called, so a wrong text type refuses the whole call.
        if (params.rgvarg[0].vt != VT_BSTR)
          return 1;
        text = Text(params.rgvarg[0]);
      }
      actions_->WebNotifyClient(code.lVal, text);
      return 0;
    }
    default:
      return 1;
  }
}

void WebInterface::OnBrowserWindowCreated() {
  FOR_EACH_OBSERVER(WebBrowserCallback, browser_observers_,
                    OnBrowserWindowCreated());
}

void WebInterface::OnBrowserWindowDestroyed() {
  FOR_EACH_OBSERVER(WebBrowserCallback, browser_observers_,
                    OnBrowserWindowDestroyed());
}

// The observers share one cancel pointer, so a value written by one can be overwritten by the
// next.
void WebInterface::OnBeforeNavigate(IDispatch* page,
                                    VARIANT* url,
                                    VARIANT* flags,
                                    VARIANT* target_frame,
                                    VARIANT* post_data,
                                    VARIANT* headers,
                                    VARIANT_BOOL* cancel) {
  FOR_EACH_OBSERVER(WebBrowserCallback, browser_observers_,
                    OnBeforeNavigate(page, url, flags, target_frame, post_data,
                                     headers, cancel));
}

void WebInterface::OnDocumentComplete(IDispatch* page, VARIANT* url) {
  FOR_EACH_OBSERVER(WebBrowserCallback, browser_observers_,
                    OnDocumentComplete(page, url));
}

void WebInterface::OnNavigateError(IDispatch* page,
                                   VARIANT* url,
                                   VARIANT* frame,
                                   VARIANT* status_code,
                                   VARIANT_BOOL* cancel) {
  FOR_EACH_OBSERVER(WebBrowserCallback, browser_observers_,
                    OnNavigateError(page, url, frame, status_code, cancel));
}

void WebInterface::OnNavigateComplete(IDispatch* page, VARIANT* url) {
  FOR_EACH_OBSERVER(WebBrowserCallback, browser_observers_,
                    OnNavigateComplete(page, url));
}

void WebInterface::OnCommandStateChange(LONG command, VARIANT_BOOL enable) {
  FOR_EACH_OBSERVER(WebBrowserCallback, browser_observers_,
                    OnCommandStateChange(command, enable));
}
