// The framework's private window messages, sent or posted only between its
// own windows and controls.

#ifndef UI_FRAMEWORK_CORE_BASE_UI_MESSAGES_H_
#define UI_FRAMEWORK_CORE_BASE_UI_MESSAGES_H_

#define UIM_MOUSEENTER 0x1401       // lParam: x low, y high (control)
#define UIM_MOUSELEAVE 0x1402       //
#define UIM_APPLYSKIN 0x1403        // wParam: layout, lParam: SkinItem*
#define UIM_WINDOWACTIVATED 0x1404  // wParam: the WindowContainer
// To each click listener but the window itself: a mouse button went down
// in, or the user activated, another framework window.
#define UIM_OTHERWINDOWCLICKED 0x1405  // wParam: that window's HWND
#define UIM_APPDEACTIVATED 0x1406      //
#define UIM_WINDOWCREATED 0x1407       //
#define UIM_WINDOWDESTROYED 0x1408     //
#define UIM_REFITHOSTED 0x1409         //
#define UIM_ENDPOPUPLOOP 0x140D        // ends a running pop-up or menu loop
#define UIM_MOVE 0x1414                // lParam: x low, y high (signed)
#define UIM_GETLAYER 0x1415            // result: the window's layer
// To a form: its window state changed (wParam: 0 restored, 1 maximized,
// 2 minimized).
#define UIM_WINDOWSTATE 0x1417
#define UIM_REFRESHFRAME 0x1418   // to a form: refresh its glass frame
#define UIM_DEFERREDPAINT 0x1419  // wParam 0
#define UIM_SKINCHANGED 0x141A    //

#endif  // UI_FRAMEWORK_CORE_BASE_UI_MESSAGES_H_
