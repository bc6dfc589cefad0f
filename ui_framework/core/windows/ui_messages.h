// The framework's private window messages, sent or posted only between its
// own windows and controls.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_UI_MESSAGES_H_
#define UI_FRAMEWORK_CORE_WINDOWS_UI_MESSAGES_H_

#define UIM_MOUSEENTER 0x1401       // lParam: x low, y high (control)
#define UIM_MOUSELEAVE 0x1402       //
#define UIM_APPLYSKIN 0x1403        // wParam: layout, lParam: SkinItem*
#define UIM_WINDOWACTIVATED 0x1404  // wParam: the WindowContainer
#define UIM_APPDEACTIVATED 0x1406   //
#define UIM_WINDOWCREATED 0x1407    //
#define UIM_WINDOWDESTROYED 0x1408  //
#define UIM_REFITHOSTED 0x1409      //
#define UIM_MOVE 0x1414             // lParam: x low, y high (signed)
#define UIM_GETLAYER 0x1415         // result: the window's layer
#define UIM_DEFERREDPAINT 0x1419    // wParam 0
#define UIM_SKINCHANGED 0x141A      //

#endif  // UI_FRAMEWORK_CORE_WINDOWS_UI_MESSAGES_H_
