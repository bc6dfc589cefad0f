/*
 * Presents a web page as COM objects whose calls become JavaScript, run in the page and read back
 * as JSON. NewPageDocument makes the document, which hands out the script object and the body;
 * each holds the page weakly, so a host that keeps one does not keep the page alive. They reach
 * the page through EvaluateInPage, which starts an evaluation and dispatches GLib until
 * EvaluationFinished has stored the answer. On the script object a name must be looked up before
 * it can be invoked, because Invoke accepts only ids that object gave out.
 */
#include "page_document.h"

#include <atomic>
#include <vector>

#include <webkit2/webkit2.h>

#include "glib_pump.h"
#include "page_view.h"

namespace webbrowser {
namespace {

// A page that takes longer than this to run a call is taken as hung.
const int kScriptMilliseconds = 5000;

// The state of one script call, shared by the waiting caller and the callback. It lives on the
// heap because the answer may come after the caller gave up: the caller deletes it when the answer
// is in time, the callback when abandoned is set.
struct Evaluation {
  bool done = false;
  bool ok = false;
  bool abandoned = false;
  std::string json;
};

void EvaluationFinished(GObject* view, GAsyncResult* result, gpointer data) {
  auto* evaluation = static_cast<Evaluation*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(
      WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    evaluation->ok = true;
    // Undefined has no JSON form, so json stays empty while ok is true; EvaluateInPage turns that
    // pair into a null value.
    if (!jsc_value_is_undefined(value)) {
      char* json = jsc_value_to_json(value, 0);
      if (json)
        evaluation->json = json;
      g_free(json);
    }
    g_object_unref(value);
  }
  if (error)
    g_error_free(error);
  evaluation->done = true;
  // No lock is needed: the callback is dispatched either inside RunUntil, before abandoned can be
  // set, or after the caller has left.
  if (evaluation->abandoned)
    delete evaluation;
}

// Reference counting and the IDispatch members the page objects share.
template <typename Interface>
class PageObject : public Interface {
 public:
  explicit PageObject(std::weak_ptr<PageView> page) : page_(std::move(page)) {}

  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the object may be gone by the time it is returned.
    ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count)
      return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Invoke(DISPID,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS*,
                      VARIANT*,
                      EXCEPINFO*,
                      UINT*) override {
    return E_NOTIMPL;
  }

 protected:
  // Protected, so that holders end an object's life through Release and not with delete.
  virtual ~PageObject() = default;
  // Answers |riid| when it is one of |ids|.
  HRESULT Answer(REFIID riid,
                 std::initializer_list<const IID*> ids,
                 void** object) {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    for (const IID* id : ids) {
      if (*id == riid) {
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
      }
    }
    return E_NOINTERFACE;
  }

  std::weak_ptr<PageView> page_;

 private:
  // Starts at one for the creator, so a new object is handed out without AddRef and the receiver's
  // Release balances it.
  std::atomic<ULONG> references_{1};
};

// The page's global functions, by the ids GetIDsOfNames gave out.
class PageScript final : public PageObject<IDispatch> {
 public:
  using PageObject::PageObject;

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return Answer(riid, {&IID_IUnknown, &IID_IDispatch}, object);
  }
  STDMETHODIMP GetIDsOfNames(REFIID,
                             LPOLESTR* names,
                             UINT count,
                             LCID,
                             DISPID* ids) override {
    if (!names || !ids)
      return E_POINTER;
    HRESULT hr = S_OK;
    // For the names "f" and "x", where f is a function of the page, ids becomes {id of f,
    // DISPID_UNKNOWN} and the result is DISP_E_UNKNOWNNAME: the first id is usable although the
    // call reports failure.
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      // Functions take no named arguments.
      if (i > 0 || !names[0]) {
        hr = DISP_E_UNKNOWNNAME;
        continue;
      }
      std::string name = WideToUtf8(names[0]);
      Json::Value is_function;
      // Written as a JSON string, the name stays a plain key whatever quotes it contains. A
      // missing member gives false instead of throwing, and a page that does not answer counts as
      // not having the function.
      if (!EvaluateInPage(
              page_, "typeof window[" + WriteJson(name) + "] === \"function\"",
              &is_function) ||
          !is_function.isBool() || !is_function.asBool()) {
        hr = DISP_E_UNKNOWNNAME;
        continue;
      }
      ids[0] = IdOf(name);
    }
    return hr;
  }
  STDMETHODIMP Invoke(DISPID id,
                      REFIID,
                      LCID,
                      WORD flags,
                      DISPPARAMS* params,
                      VARIANT* result,
                      EXCEPINFO*,
                      UINT*) override {
    // Ids count from 1, so id 1 is names_[0]. A plain property read, without DISPATCH_METHOD, is
    // refused too.
    if (id < 1 || static_cast<size_t>(id) > names_.size() ||
        !(flags & DISPATCH_METHOD)) {
      return DISP_E_MEMBERNOTFOUND;
    }
    Json::Value arguments(Json::arrayValue);
    if (params) {
      // For f(a, b), rgvarg holds b at 0 and a at 1; counting down from cArgs = 2 reads index 1,
      // then 0, and restores the page's order.
      for (UINT i = params->cArgs; i > 0; --i)  // Last argument first.
        arguments.append(VariantToJson(params->rgvarg[i - 1]));
    }
    // Gives text such as window["f"].apply(window, ["a",2]), with window as this, as in a plain
    // call of a global function.
    std::string script = "window[" + WriteJson(names_[id - 1]) +
                         "].apply(window, " + WriteJson(arguments) + ")";
    Json::Value value;
    if (!EvaluateInPage(page_, script, &value))
      return DISP_E_EXCEPTION;
    if (result)
      JsonToVariant(value, result);
    return S_OK;
  }

 private:
  // A name looked up again keeps its id, and names are not removed, so an id holds as long as this
  // object. Each get_Script makes a new object with its own numbering: ids must not be carried
  // from one to another.
  DISPID IdOf(const std::string& name) {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name)
        return static_cast<DISPID>(i + 1);
    }
    names_.push_back(name);
    return static_cast<DISPID>(names_.size());
  }

  std::vector<std::string> names_;
};

class PageBody final : public PageObject<IHTMLBodyElement> {
 public:
  using PageObject::PageObject;

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IHTMLElement) {
      // The element and the body are one object here.
      return Answer(IID_IHTMLBodyElement, {&IID_IHTMLBodyElement}, object);
    }
    return Answer(riid, {&IID_IUnknown, &IID_IDispatch, &IID_IHTMLBodyElement},
                  object);
  }
  STDMETHODIMP put_scroll(BSTR value) override {
    std::string scroll =
        value ? WideToUtf8(std::wstring(value, SysStringLen(value))) : "";
    // Values other than "no" and "yes", a null string among them, clear the inline style and leave
    // the scroll bars to the page's own rules. The comparison is case-sensitive.
    const char* overflow = scroll == "no"    ? "hidden"
                           : scroll == "yes" ? "scroll"
                                             : "";
    Json::Value ignored;
    return EvaluateInPage(page_,
                          std::string("document.body && (document.body.style."
                                      "overflow = \"") +
                              overflow + "\")",
                          &ignored)
               ? S_OK
               : E_FAIL;
  }
};

class PageDocument final : public PageObject<IHTMLDocument2> {
 public:
  using PageObject::PageObject;

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return Answer(riid,
                  {&IID_IUnknown, &IID_IDispatch, &IID_IHTMLDocument,
                   &IID_IHTMLDocument2},
                  object);
  }
  STDMETHODIMP get_Script(IDispatch** script) override {
    if (!script)
      return E_POINTER;
    *script = new PageScript(page_);
    return S_OK;
  }
  STDMETHODIMP get_body(IHTMLElement** body) override {
    if (!body)
      return E_POINTER;
    *body = nullptr;
    // A page without a body, or one that does not answer, still gives S_OK with a null body, so
    // callers must check the pointer as well as the result.
    Json::Value has_body;
    if (EvaluateInPage(page_, "!!document.body", &has_body) &&
        has_body.isBool() && has_body.asBool()) {
      *body = reinterpret_cast<IHTMLElement*>(
          static_cast<IHTMLBodyElement*>(new PageBody(page_)));
    }
    return S_OK;
  }
};

}  // namespace

bool EvaluateInPage(const std::weak_ptr<PageView>& page,
                    const std::string& script,
                    Json::Value* result) {
  // The strong reference is held through the wait, because RunUntil dispatches other events and
  // these may drop the page's other owners.
  std::shared_ptr<PageView> view = page.lock();
  if (!view || !view->view() || view->in_external_call() || !GlibPump::Get())
    return false;
  auto* evaluation = new Evaluation();
  webkit_web_view_evaluate_javascript(view->view(), script.c_str(), -1, nullptr,
                                      nullptr, nullptr, &EvaluationFinished,
                                      evaluation);
  if (!GlibPump::Get()->RunUntil(&evaluation->done, kScriptMilliseconds)) {
    evaluation->abandoned = true;  // Freed when the answer comes after all.
    return false;
  }
  // Copied out before the delete, since the answer lives in the evaluation.
  bool ok = evaluation->ok;
  std::string json = evaluation->json;
  delete evaluation;
  *result = Json::Value();
  // The script 1+1 leaves "2" and gives the number 2; undefined leaves an empty string and gives
  // null with true; a throw gives false, with the result already reset to null. On the earlier
  // returns the result is left untouched.
  return ok && (json.empty() || ReadJson(json, result));
}

IHTMLDocument2* NewPageDocument(std::weak_ptr<PageView> page) {
  return new PageDocument(std::move(page));
}

}  // namespace webbrowser
