// The 2D graphics of the platform layer: device contexts, bitmaps and DIB
// sections, blits and alpha blending, brushes and pens, regions and paths,
// fonts and text, icons. Names, signatures, constants and documented
// behaviour are the platform's (platform/DESIGN.md); declarations and
// implementation are ours (platform/gdi/).
//
// Notes on this platform:
// - Devices: a memory device context draws into the bitmap selected into it
//   (a 1x1 monochrome stock bitmap until one is selected). GetDC(NULL) is
//   the desktop, a 32-bit surface of the screen's size; GetDC(hwnd) draws
//   into the window's own 32-bit surface of its size. Every device answers
//   96 for LOGPIXELSX/LOGPIXELSY.
// - 32-bit pixels are 0xAARRGGBB words with premultiplied alpha, the same
//   as Cairo's ARGB32, so a Cairo image surface can stand over a DIB
//   section's bits. As on the platform, drawing calls that are not alpha
//   aware (FillRect, Rectangle, LineTo, SetPixel, text) write the colour
//   with an alpha byte of 0; BitBlt SRCCOPY copies all four bytes;
//   AlphaBlend composes premultiplied pixels (source-over).
// - Text: glyphs come from FreeType and faces from fontconfig. The face
//   names of the platform ("Tahoma", "宋体", ...) map to installed fonts;
//   characters a face lacks are drawn from a fallback face that has them.
//   Anti-aliased text writes its colour blended by coverage over the
//   destination and leaves the alpha byte of every pixel it touches 0.
// - Regions are lists of rectangles (y-x bands, as on the platform).
// - Calls not listed here are not provided.

#ifndef PLATFORM_GDI_H_
#define PLATFORM_GDI_H_

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Colours and objects.

#define RGB(r, g, b)                                   \
  ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | \
              (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

#define PS_SOLID 0
#define PS_NULL 5

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

PLATFORM_EXPORT HGDIOBJ WINAPI GetStockObject(int i);
PLATFORM_EXPORT BOOL WINAPI DeleteObject(HGDIOBJ ho);
PLATFORM_EXPORT int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
PLATFORM_EXPORT DWORD WINAPI GetObjectType(HGDIOBJ h);
PLATFORM_EXPORT HBRUSH WINAPI CreateSolidBrush(COLORREF color);
PLATFORM_EXPORT HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
PLATFORM_EXPORT BOOL WINAPI GdiFlush(void);

// ---------------------------------------------------------------------------
// Device contexts.

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90

PLATFORM_EXPORT HDC WINAPI CreateCompatibleDC(HDC hdc);
PLATFORM_EXPORT BOOL WINAPI DeleteDC(HDC hdc);
PLATFORM_EXPORT HDC WINAPI GetDC(HWND hWnd);
PLATFORM_EXPORT HDC WINAPI GetWindowDC(HWND hWnd);
PLATFORM_EXPORT int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
PLATFORM_EXPORT HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
PLATFORM_EXPORT HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
PLATFORM_EXPORT int WINAPI GetDeviceCaps(HDC hdc, int index);
PLATFORM_EXPORT BOOL WINAPI SetViewportOrgEx(HDC hdc,
                                             int x,
                                             int y,
                                             LPPOINT lppt);
PLATFORM_EXPORT BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
PLATFORM_EXPORT BOOL WINAPI OffsetViewportOrgEx(HDC hdc,
                                                int x,
                                                int y,
                                                LPPOINT lppt);
PLATFORM_EXPORT BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
PLATFORM_EXPORT BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);

// ---------------------------------------------------------------------------
// Drawing.

PLATFORM_EXPORT int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
PLATFORM_EXPORT int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
PLATFORM_EXPORT BOOL WINAPI
Rectangle(HDC hdc, int left, int top, int right, int bottom);
PLATFORM_EXPORT BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
PLATFORM_EXPORT BOOL WINAPI LineTo(HDC hdc, int x, int y);
PLATFORM_EXPORT COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
PLATFORM_EXPORT COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

// ---------------------------------------------------------------------------
// Bitmaps, DIB sections and blits.

#define BI_RGB 0
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0

#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
#define DSTINVERT 0x00550009
#define PATCOPY 0x00F00021
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

typedef struct _BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

// hSection and offset are not supported: they must be NULL and 0.
PLATFORM_EXPORT HBITMAP WINAPI CreateDIBSection(HDC hdc,
                                                const BITMAPINFO* pbmi,
                                                UINT usage,
                                                void** ppvBits,
                                                HANDLE hSection,
                                                DWORD offset);
PLATFORM_EXPORT HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// 1 (masks) and 32 bits per pixel.
PLATFORM_EXPORT HBITMAP WINAPI CreateBitmap(int nWidth,
                                            int nHeight,
                                            UINT nPlanes,
                                            UINT nBitCount,
                                            const void* lpBits);
PLATFORM_EXPORT BOOL WINAPI BitBlt(HDC hdc,
                                   int x,
                                   int y,
                                   int cx,
                                   int cy,
                                   HDC hdcSrc,
                                   int x1,
                                   int y1,
                                   DWORD rop);
PLATFORM_EXPORT BOOL WINAPI StretchBlt(HDC hdcDest,
                                       int xDest,
                                       int yDest,
                                       int wDest,
                                       int hDest,
                                       HDC hdcSrc,
                                       int xSrc,
                                       int ySrc,
                                       int wSrc,
                                       int hSrc,
                                       DWORD rop);
PLATFORM_EXPORT int WINAPI SetStretchBltMode(HDC hdc, int mode);
PLATFORM_EXPORT int WINAPI GetStretchBltMode(HDC hdc);
PLATFORM_EXPORT BOOL WINAPI
PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
PLATFORM_EXPORT BOOL WINAPI AlphaBlend(HDC hdcDest,
                                       int xoriginDest,
                                       int yoriginDest,
                                       int wDest,
                                       int hDest,
                                       HDC hdcSrc,
                                       int xoriginSrc,
                                       int yoriginSrc,
                                       int wSrc,
                                       int hSrc,
                                       BLENDFUNCTION ftn);

// ---------------------------------------------------------------------------
// Regions and paths.

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

#define ALTERNATE 1
#define WINDING 2

#define RDH_RECTANGLES 1

typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;

typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

PLATFORM_EXPORT HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
PLATFORM_EXPORT HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
PLATFORM_EXPORT HRGN WINAPI CreatePolygonRgn(const POINT* pptl,
                                             int cPoint,
                                             int iMode);
PLATFORM_EXPORT BOOL WINAPI
SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
PLATFORM_EXPORT int WINAPI CombineRgn(HRGN hrgnDst,
                                      HRGN hrgnSrc1,
                                      HRGN hrgnSrc2,
                                      int iMode);
PLATFORM_EXPORT int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
PLATFORM_EXPORT int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
PLATFORM_EXPORT BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
PLATFORM_EXPORT BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect);
PLATFORM_EXPORT BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
PLATFORM_EXPORT DWORD WINAPI GetRegionData(HRGN hrgn,
                                           DWORD nCount,
                                           LPRGNDATA lpRgnData);
PLATFORM_EXPORT BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);

PLATFORM_EXPORT int WINAPI SetPolyFillMode(HDC hdc, int mode);
PLATFORM_EXPORT int WINAPI GetPolyFillMode(HDC hdc);
PLATFORM_EXPORT BOOL WINAPI BeginPath(HDC hdc);
PLATFORM_EXPORT BOOL WINAPI EndPath(HDC hdc);
PLATFORM_EXPORT BOOL WINAPI AbortPath(HDC hdc);
PLATFORM_EXPORT BOOL WINAPI CloseFigure(HDC hdc);
PLATFORM_EXPORT BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
PLATFORM_EXPORT BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt);
PLATFORM_EXPORT BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
PLATFORM_EXPORT HRGN WINAPI PathToRegion(HDC hdc);

// ---------------------------------------------------------------------------
// Fonts and text.

#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134

#define TRANSPARENT 1
#define OPAQUE 2

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_WORD_ELLIPSIS 0x00040000

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;

typedef struct tagNEWTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICW;

typedef struct tagFONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE;

typedef struct tagNEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXW;

typedef struct tagENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW, *LPENUMLOGFONTEXW;

typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW*,
                                     const TEXTMETRICW*,
                                     DWORD,
                                     LPARAM);

PLATFORM_EXPORT HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
// Calls the procedure once per family (lfFaceName empty) or once per style
// of the named family; the LOGFONTW is an ENUMLOGFONTEXW and the
// TEXTMETRICW a NEWTEXTMETRICEXW, as on the platform. Returns the last
// value the procedure returned (it stops at 0), or 0 when nothing matched.
PLATFORM_EXPORT int WINAPI EnumFontFamiliesExW(HDC hdc,
                                               LPLOGFONTW lpLogfont,
                                               FONTENUMPROCW lpProc,
                                               LPARAM lParam,
                                               DWORD dwFlags);
PLATFORM_EXPORT COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
PLATFORM_EXPORT COLORREF WINAPI GetTextColor(HDC hdc);
PLATFORM_EXPORT COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
PLATFORM_EXPORT COLORREF WINAPI GetBkColor(HDC hdc);
PLATFORM_EXPORT int WINAPI SetBkMode(HDC hdc, int mode);
PLATFORM_EXPORT int WINAPI GetBkMode(HDC hdc);
PLATFORM_EXPORT BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
PLATFORM_EXPORT int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
PLATFORM_EXPORT BOOL WINAPI GetTextExtentPoint32W(HDC hdc,
                                                  LPCWSTR lpString,
                                                  int c,
                                                  LPSIZE psizl);
PLATFORM_EXPORT BOOL WINAPI GetTextExtentPointW(HDC hdc,
                                                LPCWSTR lpString,
                                                int c,
                                                LPSIZE lpsz);
// The extent of |cchString| characters; |lpnDx| (when given) receives for
// each character the distance from the string's start to its end, and
// |lpnFit| (when given) how many characters fit in |nMaxExtent| pixels.
PLATFORM_EXPORT BOOL WINAPI GetTextExtentExPointW(HDC hdc,
                                                  LPCWSTR lpszString,
                                                  int cchString,
                                                  int nMaxExtent,
                                                  LPINT lpnFit,
                                                  LPINT lpnDx,
                                                  LPSIZE lpSize);
PLATFORM_EXPORT BOOL WINAPI
TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
PLATFORM_EXPORT BOOL WINAPI ExtTextOutW(HDC hdc,
                                        int x,
                                        int y,
                                        UINT options,
                                        const RECT* lprect,
                                        LPCWSTR lpString,
                                        UINT c,
                                        const INT* lpDx);
// Returns the height of the text drawn (or measured, with DT_CALCRECT).
PLATFORM_EXPORT int WINAPI
DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);

// ---------------------------------------------------------------------------
// Icons and cursors.

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_DEFAULTSIZE 0x0008

typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

// The colour bitmap is copied (32 bits: its alpha is used; otherwise the
// mask decides), as are the mask's bits; the caller keeps its bitmaps.
PLATFORM_EXPORT HICON WINAPI CreateIconIndirect(PICONINFO piconinfo);
PLATFORM_EXPORT BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);
PLATFORM_EXPORT BOOL WINAPI DestroyIcon(HICON hIcon);
PLATFORM_EXPORT BOOL WINAPI DestroyCursor(HCURSOR hCursor);
PLATFORM_EXPORT BOOL WINAPI DrawIconEx(HDC hdc,
                                       int xLeft,
                                       int yTop,
                                       HICON hIcon,
                                       int cxWidth,
                                       int cyWidth,
                                       UINT istepIfAniCur,
                                       HBRUSH hbrFlickerFreeDraw,
                                       UINT diFlags);

// ---------------------------------------------------------------------------
// Images (the layer's own calls: the decoders behind the drawing library).

// Decodes PNG or JPEG bytes into a new top-down 32-bit DIB section of
// premultiplied pixels. NULL (ERROR_INVALID_DATA) when the bytes are not an
// image the layer decodes or are damaged.
PLATFORM_EXPORT HBITMAP WINAPI DecodeImageToDIBSection(const void* bytes,
                                                       SIZE_T length);
// Makes an icon (fIcon TRUE) or cursor whose pixels are a decoded image.
PLATFORM_EXPORT HICON WINAPI CreateIconFromImageBytes(const void* bytes,
                                                      SIZE_T length,
                                                      BOOL fIcon,
                                                      DWORD xHotspot,
                                                      DWORD yHotspot);

// Encodes a bitmap's pixels as a baseline JPEG of |quality| 1..100: a
// 32-bit bitmap's premultiplied pixels laid over white (JPEG keeps no
// alpha), other depths as opaque. On success |*ppBytes| is a buffer of
// |*pcbBytes| bytes freed with LocalFree. FALSE with ERROR_INVALID_HANDLE
// for a handle that is no bitmap, ERROR_INVALID_PARAMETER for null outputs.
PLATFORM_EXPORT BOOL WINAPI EncodeBitmapToJpeg(HBITMAP hbm,
                                               int quality,
                                               BYTE** ppBytes,
                                               SIZE_T* pcbBytes);

PLATFORM_EXPORT int WINAPI MulDiv(int nNumber,
                                  int nNumerator,
                                  int nDenominator);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_GDI_H_
