// What the skin manager asks of a control it binds to an element of the
// skin and skins: the names it is found by, its place in the tree, and its
// messages. Every control is one; the face keeps the skin below the
// controls that read it. UI thread only.

#ifndef UI_FRAMEWORK_CORE_SKIN_SKIN_TARGET_H_
#define UI_FRAMEWORK_CORE_SKIN_SKIN_TARGET_H_

#include <vector>

#include "platform/user.h"

namespace velk_ui {

class SkinTarget {
 public:
  // The element's name (not owned); null for none.
  virtual const char* GetSkinElementName() const = 0;
  // The class element's name in the skin's "Common" part.
  virtual const char* GetTypeName() const = 0;
  virtual SkinTarget* GetSkinParent() = 0;
  virtual std::vector<SkinTarget*> GetSkinChildren() = 0;
  virtual LRESULT SendSkinMessage(UINT message,
                                  WPARAM wparam,
                                  LPARAM lparam) = 0;

 protected:
  virtual ~SkinTarget() = default;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_SKIN_SKIN_TARGET_H_
