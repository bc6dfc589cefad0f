// Rich edit structures, messages, notifications and styles: what a text host
// and the layer's text services (text_services.h) exchange. Declarations
// are ours, from the public documentation; only what the program uses.

#ifndef PLATFORM_RICHEDIT_H_
#define PLATFORM_RICHEDIT_H_

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/user.h"

#ifdef __cplusplus
extern "C" {
#endif

// A character range: cpMin to cpMax (cpMax -1 means the end of the text).
typedef struct _charrange {
  LONG cpMin;
  LONG cpMax;
} CHARRANGE;

// Character format. WCHAR is 4 bytes here, so the structure is 180 bytes
// (116 where WCHAR is 2); cbSize is always sizeof(CHARFORMAT2W).
typedef struct _charformat2w {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  LONG yHeight;  // twips
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  WCHAR szFaceName[LF_FACESIZE];
  WORD wWeight;
  SHORT sSpacing;
  COLORREF crBackColor;
  LCID lcid;
  union {
    DWORD dwReserved;
    DWORD dwCookie;
  };
  SHORT sStyle;
  WORD wKerning;
  BYTE bUnderlineType;
  BYTE bAnimation;
  BYTE bRevAuthor;
  BYTE bUnderlineColor;
} CHARFORMAT2W;

#define MAX_TAB_STOPS 32

// Paragraph format (188 bytes: no WCHAR in it).
typedef struct _paraformat2 {
  UINT cbSize;
  DWORD dwMask;
  WORD wNumbering;
  union {
    WORD wReserved;
    WORD wEffects;
  };
  LONG dxStartIndent;
  LONG dxRightIndent;
  LONG dxOffset;
  WORD wAlignment;
  SHORT cTabCount;
  LONG rgxTabs[MAX_TAB_STOPS];
  LONG dySpaceBefore;
  LONG dySpaceAfter;
  LONG dyLineSpacing;
  SHORT sStyle;
  BYTE bLineSpacingRule;
  BYTE bOutlineLevel;
  WORD wShadingWeight;
  WORD wShadingStyle;
  WORD wNumberingStart;
  WORD wNumberingStyle;
  WORD wNumberingTab;
  WORD wBorderSpace;
  WORD wBorderWidth;
  WORD wBorders;
} PARAFORMAT2;

// Character format mask bits.
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
#define CFM_LINK 0x00000020
#define CFM_BACKCOLOR 0x04000000
#define CFM_CHARSET 0x08000000
#define CFM_OFFSET 0x10000000
#define CFM_FACE 0x20000000
#define CFM_COLOR 0x40000000
#define CFM_SIZE 0x80000000

// Character effects.
#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_STRIKEOUT 0x00000008
#define CFE_PROTECTED 0x00000010
#define CFE_LINK 0x00000020
#define CFE_AUTOBACKCOLOR CFM_BACKCOLOR
#define CFE_AUTOCOLOR CFM_COLOR

// Messages the text services answer through TxSendMessage.
#define EM_EXGETSEL (WM_USER + 52)  // lParam: CHARRANGE*
#define EM_EXSETSEL (WM_USER + 55)  // lParam: CHARRANGE*; the new end
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_SETEVENTMASK (WM_USER + 69)   // lParam: ENM_ bits; the old mask
#define EM_GETSCROLLPOS (WM_USER + 221)  // lParam: POINT*
#define EM_SETSCROLLPOS (WM_USER + 222)  // lParam: POINT*

// Notification codes (ITextHost::TxNotify).
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300  // data: CHANGENOTIFY*
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501  // data: none
#define EN_MSGFILTER 0x0700
#define EN_SELCHANGE 0x0702  // data: SELCHANGE*

// Event mask bits (EM_SETEVENTMASK).
#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_SCROLL 0x00000004
#define ENM_SCROLLEVENTS 0x00000008
#define ENM_DRAGDROPDONE 0x00000010
#define ENM_KEYEVENTS 0x00010000
#define ENM_MOUSEEVENTS 0x00020000
#define ENM_REQUESTRESIZE 0x00040000
#define ENM_SELCHANGE 0x00080000
#define ENM_DROPFILES 0x00100000
#define ENM_PROTECTED 0x00200000
#define ENM_CORRECTTEXT 0x00400000
#define ENM_IMECHANGE 0x00800000
#define ENM_LANGCHANGE 0x01000000
#define ENM_OBJECTPOSITIONS 0x02000000
#define ENM_LINK 0x04000000

// Edit styles, as ITextHost::TxGetScrollBars answers them (with WS_VSCROLL
// and WS_HSCROLL).
#define ES_LEFT 0x0000
#define ES_MULTILINE 0x0004
#define ES_PASSWORD 0x0020
#define ES_AUTOVSCROLL 0x0040
#define ES_AUTOHSCROLL 0x0080
#define ES_NOHIDESEL 0x0100
#define ES_READONLY 0x0800
#define ES_DISABLENOSCROLL 0x2000

// SELCHANGE's seltyp.
#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
#define SEL_MULTICHAR 0x0004

typedef struct _selchange {
  NMHDR nmhdr;
  CHARRANGE chrg;
  WORD seltyp;
} SELCHANGE;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_RICHEDIT_H_
