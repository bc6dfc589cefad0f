// Everything the skinned interface reads from its skin: the definition
// "SkinResDef.xml" (from a skin package or a skin folder) with its root,
// "Common" (per control class) and "Forms" (per window) parts, the decoded
// pictures, the main background picture and colour, and the default font.
// Controls never open skin files; they read typed values through the
// SkinItem they are handed. One manager per process, UI thread only.

#ifndef UI_FRAMEWORK_CORE_SKIN_SKIN_MANAGER_H_
#define UI_FRAMEWORK_CORE_SKIN_SKIN_MANAGER_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/threading/thread_checker.h"
#include "common/xml_node.h"
#include "platform/user.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/skin/skin_attribute_set.h"
#include "ui_framework/core/skin/skin_target.h"

namespace velk_ui {

class Canvas;
class SkinItem;
class SkinPackage;
class Typeface;

// Case-insensitive order of wide names (picture names); a name is looked
// up as it is, without a copy.
struct WideNoCaseLess {
  using is_transparent = void;
  bool operator()(const std::wstring& a, const std::wstring& b) const;
  bool operator()(const wchar_t* a, const std::wstring& b) const;
  bool operator()(const std::wstring& a, const wchar_t* b) const;
};

class SkinManager {
 public:
  // The definition's file (and package entry) name.
  static const wchar_t kDefinitionName[];

  SkinManager();
  ~SkinManager();

  SkinManager(const SkinManager&) = delete;
  SkinManager& operator=(const SkinManager&) = delete;

  // The process's manager, set by the application before loading.
  static SkinManager* global();
  static void SetGlobal(SkinManager* manager);
  // Moves whenever any manager of the process frees its pictures (a load,
  // a manager gone): whoever keeps a picture reads it again once it moved.
  static int generation();

  // A skin's definition read and parsed, ready for a manager to take.
  struct Definition {
    Definition();
    ~Definition();
    std::wstring name;
    std::unique_ptr<SkinPackage> package;
    std::wstring folder;  // without a package; ends in a separator
    XmlNode document;
    std::unique_ptr<SkinAttributeSet> root_set;
    std::unique_ptr<SkinAttributeSet> common_set;
    std::unique_ptr<SkinAttributeSet> forms_set;
  };
  // Reads and parses |name| as Load does, on any thread: a start reads its
  // skin while it opens its database.
  static std::unique_ptr<Definition> ReadDefinition(const std::wstring& name);

  // A package when |name| is the absolute path of an existing file,
  // otherwise a skin folder. A missing or damaged skin leaves an empty
  // definition (controls keep their defaults); the manager counts as
  // loaded either way. Registered windows are skinned again, with layout.
  void Load(const std::wstring& name);
  // Load with |definition| read ahead; one of another name is read again.
  void Load(const std::wstring& name, std::unique_ptr<Definition> definition);
  bool loaded() const { return loaded_; }

  SkinAttributeSet* root_set() const { return root_set_.get(); }
  SkinAttributeSet* common_set() const { return common_set_.get(); }
  SkinAttributeSet* forms_set() const { return forms_set_.get(); }
  // The "Common" element of a control class; never for "NotUsed".
  SkinAttributeSet* FindClassNode(const std::string& type_name) const;

  // The decoded picture (owned by the cache until the skin is cleared);
  // null for an empty name and for a picture that cannot be read, which is
  // then not tried again.
  const Bitmap* GetPicture(const wchar_t* name);

  // Windows announce themselves when their native window is made and
  // goes; a registered window is bound to its element of "Forms" and, with
  // |apply| on a loaded skin, skinned.
  void RegisterWindow(HWND hwnd, SkinTarget* window, bool apply);
  void UnregisterWindow(HWND hwnd);
  const std::vector<HWND>& registered_windows() const { return windows_; }
  // Binds |control| (and its subtree, by element names) to |node|.
  void BindControl(SkinTarget* control, SkinAttributeSet* node);
  void UnbindControl(SkinTarget* control);
  // The element a control is bound to; null when none or unbound.
  SkinAttributeSet* BoundNode(SkinTarget* control) const;
  // Binds a control added after its window was made, and skins it.
  void ApplySkinToControl(SkinTarget* control, bool apply);
  // Skins one control, or every registered window when |control| is null.
  void ApplySkin(SkinTarget* control, bool layout);
  // Null when the control has neither its own element nor a class element.
  std::shared_ptr<SkinItem> CreateSkinItem(SkinTarget* control);
  // UIM_SKINCHANGED to the root of every registered window.
  void NotifySkinChanged();

  // What the root of the definition says for every window: the background
  // ("MainBack", "MainColor", through SetBackground) and the default face
  // ("DefaultFace", taken when that face is installed) and text size
  // ("DefaultTextSize"). A malformed value counts as absent.
  void ApplyRootAttributes();
  void SetBackground(const Bitmap* picture, uint32_t color);
  const Bitmap* background() const { return background_; }
  uint32_t main_color() const { return main_color_; }
  // |color| with the main colour's hue; unchanged without a main colour.
  uint32_t TintColor(uint32_t color) const;
  // Black on light main colours, white on dark ones.
  static uint32_t GetTextColor();
  // The background picture at |alpha| (composed once per alpha), or the
  // main colour over the whole canvas without a picture.
  void DrawBackground(uint8_t alpha, Canvas* canvas);
  std::shared_ptr<Typeface> GetDefaultTypeface();

  const std::wstring& default_face() const { return default_face_; }
  int default_text_size() const { return default_text_size_; }
  uint8_t skin_alpha() const { return skin_alpha_; }
  void set_skin_alpha(uint8_t alpha) { skin_alpha_ = alpha; }
  bool translucent() const { return translucent_; }
  void set_translucent(bool translucent) { translucent_ = translucent; }

 private:
  void Clear();
  void ReskinWindows();
  // The registered window of |hwnd| while the native window lives.
  SkinTarget* ObjectOf(HWND hwnd) const;
  static void ReadPackage(const std::wstring& path, Definition* definition);
  static void ReadFolder(const std::wstring& folder, Definition* definition);
  static void BuildSets(Definition* definition);
  bool DecodePicture(const std::wstring& name, Bitmap* bitmap);

  bool loaded_ = false;
  std::vector<HWND> windows_;
  std::map<SkinTarget*, SkinAttributeSet*> bindings_;
  std::map<HWND, SkinTarget*> targets_;
  uint8_t skin_alpha_ = 255;
  bool translucent_ = false;
  const Bitmap* background_ = nullptr;
  uint32_t main_color_ = 0;
  std::shared_ptr<Typeface> default_typeface_;
  std::unique_ptr<Bitmap> background_copy_;
  uint8_t background_copy_alpha_ = 0;
  std::unique_ptr<SkinAttributeSet> root_set_;
  std::unique_ptr<SkinAttributeSet> common_set_;
  std::unique_ptr<SkinAttributeSet> forms_set_;
  std::map<std::wstring, std::unique_ptr<Bitmap>, WideNoCaseLess> pictures_;
  XmlNode document_;
  std::wstring skin_folder_;  // ends in a separator
  std::unique_ptr<SkinPackage> package_;
  std::wstring default_face_;
  int default_text_size_ = 12;

  base::ThreadChecker thread_checker_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_SKIN_SKIN_MANAGER_H_
