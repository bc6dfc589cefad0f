// What the edit box does with its services' reports: typed text is cleaned by
// the character filters (written back with the caret at its distance from
// the end), a box without selections collapses every selection, and the
// owner hears of changes, filtered characters and the maximum length.

#include <algorithm>
#include <locale>

#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/edit/tx_notify_handler.h"

namespace velk_ui {

namespace {

// Removes the characters |drop| answers true for; true when any went.
template <typename Predicate>
bool RemoveIf(std::wstring* text, Predicate drop) {
  const size_t before = text->size();
  text->erase(std::remove_if(text->begin(), text->end(), drop), text->end());
  return text->size() != before;
}

}  // namespace

HRESULT EditBox::TxNotify(DWORD code, void*) {
  switch (code) {
    case EN_CHANGE:
      OnTextChangeNotified();
      break;
    case EN_SELCHANGE:
      if (no_selection_)
        CollapseSelection();
      break;
    case EN_MAXTEXT:
      if (handler_)
        handler_->OnMaxText(this);
      break;
    default:
      break;
  }
  return S_OK;
}

void EditBox::OnTextChangeNotified() {
  const std::wstring before = GetText();
  std::wstring text = before;
  if (!filters_off_) {
    const std::ctype<wchar_t>& ctype =
        std::use_facet<std::ctype<wchar_t>>(std::locale());
    if (letters_and_digits_only_) {
      RemoveIf(&text, [&ctype](wchar_t c) {
        return !ctype.is(std::ctype_base::alnum, c);
      });
    }
    if (digits_only_) {
      RemoveIf(&text, [&ctype](wchar_t c) {
        return !ctype.is(std::ctype_base::digit, c);
      });
    }
    if (!forbidden_chars_.empty()) {
      const std::wstring& forbidden = forbidden_chars_;
      bool removed = RemoveIf(&text, [&forbidden](wchar_t c) {
        return forbidden.find(c) != std::wstring::npos;
      });
      if (removed && handler_)
        handler_->OnTextFiltered(this);
    }
    if (upper_case_) {
      for (wchar_t& c : text)
        c = ctype.toupper(c);
    }
    if (text != before && services_) {
      LONG end = -1;
      LONG length = -1;
      ITextSelection* selection = GetSelection();
      if (selection) {
        selection->GetEnd(&end);
        selection->GetStoryLength(&length);
      }
      // Reports its own EN_CHANGE, which finds the text clean and tells the
      // owner; what the owner then wrote is the text from here on.
      services_->TxSetText(text.c_str());
      text = GetText();
      if (selection && end >= 0 && length >= 0) {
        LONG delta = 0;
        selection->Move(tomLine, 1, &delta);
        selection->Move(tomCharacter, end - length, &delta);
        selection->Select();
      }
      if (selection)
        selection->Release();
    }
  }
  if (text != last_notified_text_) {
    last_notified_text_ = text;
    if (handler_ && !in_handler_) {
      in_handler_ = true;
      handler_->OnTextChanged(this);
      in_handler_ = false;
    }
  }
}

void EditBox::CollapseSelection() {
  ITextSelection* selection = GetSelection();
  if (!selection)
    return;
  LONG delta = 0;
  selection->MoveStart(tomLine, -1, &delta);
  selection->Collapse(tomStart);
  selection->Select();
  selection->Release();
}

}  // namespace velk_ui
