// The text document face of text services (text_services.h): the story,
// ranges of it and the selection, the subset of the text object model the
// program calls, each method in the documented order. Declarations are
// ours, from the public documentation.
//
// Character positions count UTF-32 characters from the story's start. The
// story is the text as it stands (GetStoryLength is its length); a range
// keeps covering the same text while edits happen around it. Units:
// tomCharacter, tomWord, tomLine (a displayed line; a single-line view is
// one line), tomStory; others answer E_NOTIMPL. Edits through a range fail
// with E_ACCESSDENIED on read-only services; Cut and Copy, and Paste of
// another program's text, go through the clipboard as Unicode text, and
// password services never put their text there (E_ACCESSDENIED). The
// IDispatch face answers E_NOTIMPL.

#ifndef PLATFORM_TEXT_DOCUMENT_H_
#define PLATFORM_TEXT_DOCUMENT_H_

#include "platform/com.h"
#include "platform/oleauto.h"

// clang-format off
DEFINE_GUID(IID_ITextDocument, 0x8CC497C0, 0xA1DF, 0x11CE, 0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D);
DEFINE_GUID(IID_ITextSelection, 0x8CC497C1, 0xA1DF, 0x11CE, 0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D);
DEFINE_GUID(IID_ITextRange, 0x8CC497C2, 0xA1DF, 0x11CE, 0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D);
// clang-format on

typedef enum tagTomConstants {
  tomFalse = 0,
  tomTrue = -1,
  tomEnd = 0,
  tomStart = 32,
  tomCharacter = 1,
  tomWord = 2,
  tomSentence = 3,
  tomParagraph = 4,
  tomLine = 5,
  tomStory = 6,
  // ITextSelection::GetType.
  tomNoSelection = 0,
  tomSelectionIP = 1,
  tomSelectionNormal = 2,
} tomConstants;

struct ITextRange : public IDispatch {
  STDMETHOD(GetText)(BSTR* pbstr) PURE;
  STDMETHOD(SetText)(BSTR bstr) PURE;
  STDMETHOD(GetStart)(LONG* pcpFirst) PURE;
  STDMETHOD(GetEnd)(LONG* pcpLim) PURE;
  STDMETHOD(GetStoryLength)(LONG* pCount) PURE;
  STDMETHOD(Collapse)(LONG bStart) PURE;
  STDMETHOD(Expand)(LONG Unit, LONG* pDelta) PURE;
  STDMETHOD(SetRange)(LONG cpAnchor, LONG cpActive) PURE;
  STDMETHOD(Select)() PURE;
  STDMETHOD(Move)(LONG Unit, LONG Count, LONG* pDelta) PURE;
  STDMETHOD(MoveStart)(LONG Unit, LONG Count, LONG* pDelta) PURE;
  STDMETHOD(MoveEnd)(LONG Unit, LONG Count, LONG* pDelta) PURE;
  STDMETHOD(Delete)(LONG Unit, LONG Count, LONG* pDelta) PURE;
  STDMETHOD(Cut)(VARIANT* pVar) PURE;
  STDMETHOD(Copy)(VARIANT* pVar) PURE;
  STDMETHOD(Paste)(VARIANT* pVar, LONG Format) PURE;
  STDMETHOD(CanPaste)(VARIANT* pVar, LONG Format, LONG* pValue) PURE;
  STDMETHOD(CanEdit)(LONG* pValue) PURE;
};

// The selection: a range that is what the view shows selected, moved and
// edited by the person as well.
struct ITextSelection : public ITextRange {
  STDMETHOD(GetType)(LONG* pType) PURE;
};

struct ITextDocument : public IDispatch {
  STDMETHOD(GetSelection)(ITextSelection** ppSel) PURE;
  // A range from min(cp1, cp2) to max(cp1, cp2), clamped to the story.
  STDMETHOD(Range)(LONG cp1, LONG cp2, ITextRange** ppRange) PURE;
};

#endif  // PLATFORM_TEXT_DOCUMENT_H_
