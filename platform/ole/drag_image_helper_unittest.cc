// The drag-image object drop targets create: it exists, takes every call
// and answers nothing but its own interface.

#include "gtest/gtest.h"
#include "platform/com.h"
#include "platform/drag_image.h"

namespace {

TEST(DragImageHelperTest, AcceptsEveryCallOfADrag) {
  // CoCreateInstance needs COM initialized on this thread. The matching CoUninitialize comes last,
  // after the object is released.
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  IDropTargetHelper* helper = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DragDropHelper, nullptr,
                                   CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                                   reinterpret_cast<void**>(&helper)));
  POINT point = {10, 20};
  EXPECT_EQ(S_OK, helper->DragEnter(nullptr, nullptr, &point, 1));
  EXPECT_EQ(S_OK, helper->DragOver(&point, 1));
  EXPECT_EQ(S_OK, helper->Show(TRUE));
  EXPECT_EQ(S_OK, helper->Drop(nullptr, &point, 1));
  EXPECT_EQ(S_OK, helper->DragLeave());
  // Starts non-null, so that the check for nullptr below proves the failing QueryInterface cleared
  // the pointer.
  IUnknown* other = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(E_NOINTERFACE,
            helper->QueryInterface(IID_IDropTarget,
                                   reinterpret_cast<void**>(&other)));
  EXPECT_EQ(nullptr, other);
  // Creation left exactly one reference and the refused QueryInterface added none, so this Release
  // must reach 0.
  EXPECT_EQ(0u, helper->Release());
  CoUninitialize();
}

}  // namespace
