/*
 * Loads a skin definition from a package or folder and hands its values to the registered windows.
 * Load drops the old skin, takes over the attribute sets, binds windows and their child controls
 * to matching elements, and sends each window a SkinItem by message. Pictures are decoded on first
 * use and cached. Bindings, the background and the pointers given out refer into the sets and the
 * cache, so they end with Clear. ApplyRootAttributes is a separate step that needs a loaded skin.
 */
#include "ui_framework/core/skin/skin_manager.h"

#include <wchar.h>
#include <wctype.h>

#include <algorithm>

#include "base/file_path.h"
#include "common/code_page_util.h"
#include "common/decode_image.h"
#include "common/file_rw.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/sysinfo.h"
#include "platform/user.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/drawing/alpha_mask_filter.h"
#include "ui_framework/core/drawing/bitmap_util.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/color_hsv.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/drawing/typeface.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_package.h"

namespace velk_ui {

namespace {

const wchar_t kSongTi[] = L"宋体";
const wchar_t kYaHei[] = L"微软雅黑";

// Not owned; the manager's destructor takes itself out.
SkinManager* g_manager = nullptr;
int g_generation = 0;

// Two names are equal when neither sorts before the other, so this agrees with the order used for
// picture names.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  return !WideNoCaseLess()(a, b) && !WideNoCaseLess()(b, a);
}

int CALLBACK FindYaHei(const LOGFONTW* font,
                       const TEXTMETRICW*,
                       DWORD,
                       LPARAM found) {
  // Systems in other languages list the face by its English name.
  if (EqualsNoCase(font->lfFaceName, kYaHei) ||
      EqualsNoCase(font->lfFaceName, L"Microsoft YaHei")) {
    *reinterpret_cast<bool*>(found) = true;
  }
  return 1;  // the enumeration runs to the end
}

// Carries the wanted face into the enumeration callback and the answer out of it.
struct FaceSearch {
  const wchar_t* face;
  bool found;
};

int CALLBACK FindFace(const LOGFONTW* font,
                      const TEXTMETRICW*,
                      DWORD,
                      LPARAM search) {
  auto* wanted = reinterpret_cast<FaceSearch*>(search);
  if (EqualsNoCase(font->lfFaceName, wanted->face))
    wanted->found = true;
  return 1;
}

bool FaceInstalled(const wchar_t* face) {
  HDC desktop = GetDC(GetDesktopWindow());
  LOGFONTW wanted = {};
  // With a character set and an empty face name the enumeration covers the faces that support
  // GB2312; a font without it counts as not installed.
  wanted.lfCharSet = GB2312_CHARSET;
  FaceSearch search = {face, false};
  EnumFontFamiliesExW(desktop, &wanted, &FindFace,
                      reinterpret_cast<LPARAM>(&search), 0);
  if (desktop)
    ReleaseDC(GetDesktopWindow(), desktop);
  return search.found;
}

}  // namespace

const wchar_t SkinManager::kDefinitionName[] = L"SkinResDef.xml";

namespace {

// Picture names are ASCII but for the odd one: those letters are folded
// here, the locale's table is asked only for the rest.
wint_t FoldPictureNameCase(wchar_t c) {
  if (c >= L'A' && c <= L'Z')
    return static_cast<wint_t>(c + (L'a' - L'A'));
  // wchar_t is signed on some platforms, hence the test against 0.
  if (c >= 0 && c < 0x80)
    return static_cast<wint_t>(c);
  return towlower(static_cast<wint_t>(c));
}

// Characters are folded only where they differ. If the common length is equal, the shorter name
// sorts first, so "back" comes before "Back2".
bool PictureNameLess(const wchar_t* a,
                     size_t a_size,
                     const wchar_t* b,
                     size_t b_size) {
  const size_t n = a_size < b_size ? a_size : b_size;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i])
      continue;
    const wint_t x = FoldPictureNameCase(a[i]);
    const wint_t y = FoldPictureNameCase(b[i]);
    if (x != y)
      return x < y;
  }
  return a_size < b_size;
}

}  // namespace

bool WideNoCaseLess::operator()(const std::wstring& a,
                                const std::wstring& b) const {
  return PictureNameLess(a.data(), a.size(), b.data(), b.size());
}

// The mixed overloads compare a plain string without building a std::wstring; it must not be null.
bool WideNoCaseLess::operator()(const wchar_t* a, const std::wstring& b) const {
  return PictureNameLess(a, wcslen(a), b.data(), b.size());
}

bool WideNoCaseLess::operator()(const std::wstring& a, const wchar_t* b) const {
  return PictureNameLess(a.data(), a.size(), b, wcslen(b));
}

SkinManager::SkinManager() : default_face_(kSongTi) {
  OSVERSIONINFOW version = {};
  // GetVersionExW fails unless the size is set beforehand.
  version.dwOSVersionInfoSize = sizeof(version);
  // Major version 6 is Windows Vista; from there on FreeType text is turned off.
  if (GetVersionExW(&version) && version.dwMajorVersion >= 6)
    SetUseFreeTypeText(false);

  HDC desktop = GetDC(GetDesktopWindow());
  LOGFONTW wanted = {};
  wanted.lfCharSet = GB2312_CHARSET;
  bool found = false;
  EnumFontFamiliesExW(desktop, &wanted, &FindYaHei,
                      reinterpret_cast<LPARAM>(&found), 0);
  if (desktop)
    ReleaseDC(GetDesktopWindow(), desktop);
  if (found)
    default_face_ = kYaHei;
  // The size changes only when the enumeration found the other face.
  if (!EqualsNoCase(default_face_, kSongTi))
    default_text_size_ = 15;
}

SkinManager::~SkinManager() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  Clear();
  // Another manager may have become the global one and must then stay.
  if (g_manager == this)
    SetGlobal(nullptr);
}

// static
SkinManager* SkinManager::global() {
  return g_manager;
}

// static
void SkinManager::SetGlobal(SkinManager* manager) {
  g_manager = manager;
  // The address of the manager's own string is passed on, which is why the destructor calls this
  // with null before the string goes.
  SetDefaultTextFace(manager ? &manager->default_face_ : nullptr);
}

// static
int SkinManager::generation() {
  return g_generation;
}

// Bindings point into the sets and background_ into the picture cache, so they are dropped
// together and the generation count moves on. Windows and targets stay registered for the next
// skin, and the default face, text size and main colour keep their values.
void SkinManager::Clear() {
  ++g_generation;
  pictures_.clear();
  bindings_.clear();
  background_ = nullptr;
  background_copy_.reset();
  root_set_.reset();
  common_set_.reset();
  forms_set_.reset();
}

SkinManager::Definition::Definition() = default;
SkinManager::Definition::~Definition() = default;

// static
std::unique_ptr<SkinManager::Definition> SkinManager::ReadDefinition(
    const std::wstring& name) {
  auto definition = std::make_unique<Definition>();
  definition->name = name;
  DWORD attributes = GetFileAttributesW(name.c_str());
  // Only an absolute path to an existing file is read as a package. Anything else, a relative file
  // name included, is treated as a folder.
  if (FilePath(name).IsAbsolute() && attributes != INVALID_FILE_ATTRIBUTES &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ReadPackage(name, definition.get());
  } else {
    ReadFolder(name, definition.get());
  }
  return definition;
}

void SkinManager::Load(const std::wstring& name) {
  Load(name, nullptr);
}

void SkinManager::Load(const std::wstring& name,
                       std::unique_ptr<Definition> definition) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  Clear();
  // A definition read in advance is used only if it was read for exactly this name; otherwise it
  // is read again here.
  if (!definition || definition->name != name)
    definition = ReadDefinition(name);
  package_ = std::move(definition->package);
  skin_folder_ = std::move(definition->folder);
  document_ = definition->document;
  root_set_ = std::move(definition->root_set);
  common_set_ = std::move(definition->common_set);
  forms_set_ = std::move(definition->forms_set);
  // Set even if the definition turned out empty. RegisterWindow and ApplySkinToControl send no
  // skin before this.
  loaded_ = true;
  ReskinWindows();
}

// static
void SkinManager::ReadPackage(const std::wstring& path,
                              Definition* definition) {
  definition->package = std::make_unique<SkinPackage>(path);
  std::vector<uint8_t> data;
  // The definition is UTF-8 behind a three-byte mark; anything shorter is
  // no definition.
  if (definition->package->ReadEntry(kDefinitionName, &data) &&
      data.size() > 3) {
    std::string utf8(data.begin() + 3, data.end());
    std::wstring text = Utf8ToWide(utf8);
    definition->document = XmlNode::ParseString(text.c_str(), L"SkinRoot");
  }
  BuildSets(definition);
}

// static
void SkinManager::ReadFolder(const std::wstring& folder,
                             Definition* definition) {
  FilePath path = FilePath(folder).Append(kDefinitionName);
  definition->document = XmlNode::ParseFile(path.value());
  std::wstring& skin_folder = definition->folder;
  skin_folder = path.DirName().value();
  // DecodePicture puts the picture name straight after this string, so it must end in a separator.
  if (skin_folder.empty() || skin_folder.back() != FilePath::kSeparator)
    skin_folder.push_back(FilePath::kSeparator);
  BuildSets(definition);
}

// static
void SkinManager::BuildSets(Definition* definition) {
  const XmlNode& document = definition->document;
  // Without a usable document the three sets stay null, which the lookups below treat as no skin.
  if (document.IsEmpty() || !document.GetName())
    return;
  // The root is taken without children because Common and Forms get recursive sets of their own.
  definition->root_set = std::make_unique<SkinAttributeSet>(document, false);
  XmlNode common = document.GetChildNode(L"Common");
  if (!common.IsEmpty())
    definition->common_set = std::make_unique<SkinAttributeSet>(common, true);
  XmlNode forms = document.GetChildNode(L"Forms");
  if (!forms.IsEmpty())
    definition->forms_set = std::make_unique<SkinAttributeSet>(forms, true);
}

SkinAttributeSet* SkinManager::FindClassNode(
    const std::string& type_name) const {
  // A control whose type name is "NotUsed" gets no class element, even if the skin has one by that
  // tag.
  if (!common_set_ || EqualsAsciiNoCase(type_name, "NotUsed"))
    return nullptr;
  return common_set_->FindChildByTag(type_name);
}

// Reads from the package if there is one, else from the skin folder; a name missing in the package
// is not looked for on disk.
bool SkinManager::DecodePicture(const std::wstring& name, Bitmap* bitmap) {
  std::vector<uint8_t> bytes;
  if (package_) {
    if (!package_->ReadEntry(name, &bytes))
      return false;
  } else {
    velk::FileRW file(skin_folder_ + name, true, false);
    int64_t size = file.GetSize();
    // Empty files and those over 1 GiB (1073741824 bytes) are refused before the buffer is
    // allocated.
    if (size <= 0 || size > (int64_t{1} << 30))
      return false;
    bytes.resize(static_cast<size_t>(size));
    if (file.Read(bytes.data(), size) != size)
      return false;
  }
  HBITMAP decoded = nullptr;
  if (!DecodeImageFromMemory(bytes.data(), bytes.size(), &decoded))
    return false;
  // The decoded section's pixels are kept where they are.
  *bitmap = Bitmap::AdoptHBitmap(decoded);
  return !bitmap->empty();
}

// The cache owns the picture; the pointer holds until Clear. Null means no name or a picture that
// could not be read.
const Bitmap* SkinManager::GetPicture(const wchar_t* name) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!name || !*name)
    return nullptr;
  auto found = pictures_.find(name);
  if (found != pictures_.end())
    return found->second.get();
  std::unique_ptr<Bitmap> bitmap = std::make_unique<Bitmap>();
  if (!DecodePicture(name, bitmap.get()))
    bitmap.reset();  // remembered, so a broken picture is read only once
  // Taken before the move, which leaves the local pointer null but the bitmap at its address.
  const Bitmap* result = bitmap.get();
  pictures_[name] = std::move(bitmap);
  return result;
}

void SkinManager::ApplyRootAttributes() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!root_set_)
    return;
  // There is no class element for the root, so a malformed value reads as absent.
  SkinItem root(root_set_.get(), nullptr, this);
  const wchar_t* face = root.GetString("DefaultFace");
  // A face that is not installed is ignored. The cached typeface is dropped with the old name so
  // that GetDefaultTypeface makes a new one.
  if (face && *face && !EqualsNoCase(face, default_face_) &&
      FaceInstalled(face)) {
    default_face_ = face;
    default_typeface_.reset();
  }
  if (const uint32_t* size = root.GetInt("DefaultTextSize"))
    default_text_size_ = static_cast<int>(*size);
  const uint32_t* color = root.GetColor("MainColor");
  // A missing MainColor becomes 0, which makes SetBackground average the picture instead.
  SetBackground(root.GetPicture("MainBack"), color ? *color : 0);
}

void SkinManager::SetBackground(const Bitmap* picture, uint32_t color) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (picture == background_) {
    // Without any picture the skin's own colour is all there is: take it
    // rather than leaving forms black.
    if (picture || color == 0 || (color | 0xFF000000u) == main_color_)
      return;
  }
  background_ = picture;
  // The faded copy was made from the previous picture.
  background_copy_.reset();
  // A given colour wins over the average. With neither picture nor colour the result is opaque
  // black, 0xFF000000.
  if (!picture || color != 0)
    main_color_ = color | 0xFF000000u;
  else
    main_color_ = AverageColor(*picture);
  // Sent with layout off: the windows get new values but wParam 0.
  ApplySkin(nullptr, false);
}

// Takes the hue of the main colour and keeps saturation, brightness and alpha: 0x80FF0000 under a
// blue main colour 0xFF0000FF becomes 0x800000FF.
uint32_t SkinManager::TintColor(uint32_t color) const {
  if (main_color_ == 0)
    return color;
  float hsv[3];
  float main[3];
  ColorToHSV(color, hsv);
  ColorToHSV(main_color_, main);
  hsv[0] = main[0];
  return HSVToColor(static_cast<uint8_t>(color >> 24), hsv);
}

// static
uint32_t SkinManager::GetTextColor() {
  if (!g_manager)
    return 0xFF000000u;
  uint32_t color = g_manager->main_color_;
  // The weights add up to 1024, so the shift brings the sum back to 0 to 255. For 0xFF3A7BD5 it is
  // 58*306 + 123*601 + 213*117 = 116592, giving 113 and so white text.
  uint32_t luminance = (((color >> 16) & 0xFF) * 306 +
                        ((color >> 8) & 0xFF) * 601 + (color & 0xFF) * 117) >>
                       10;
  return luminance > 190 ? 0xFF000000u : 0xFFFFFFFFu;
}

void SkinManager::DrawBackground(uint8_t alpha, Canvas* canvas) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // At full opacity the copy would be the picture itself: the picture is
  // drawn as it is, and no second picture of its size is made.
  if (background_ && alpha == 255) {
    background_copy_.reset();
    canvas->Save();
    canvas->DrawBitmap(*background_, 0, 0);
    canvas->Restore();
    return;
  }
  // The faded copy is kept between draws and made anew only when the alpha changes or it was
  // dropped.
  if (background_ && (!background_copy_ || background_copy_alpha_ != alpha)) {
    background_copy_ = std::make_unique<Bitmap>();
    if (background_copy_->Allocate(background_->width(),
                                   background_->height())) {
      Canvas copy(*background_copy_);
      if (alpha > 0) {
        copy.DrawBitmap(*background_, 0, 0,
                        SimpleAlphaMaskFilter(alpha).Coverage());
      }
    }
    // Recorded even if the allocation failed, so it is not retried on each draw at this alpha.
    background_copy_alpha_ = alpha;
  }
  canvas->Save();
  if (background_ && background_copy_) {
    canvas->DrawBitmap(*background_copy_, 0, 0);
  } else {
    // The main colour's own alpha is replaced: alpha 0x80 with 0xFF3A7BD5 draws 0x803A7BD5.
    canvas->DrawColor(static_cast<uint32_t>(alpha) << 24 |
                      (main_color_ & 0xFFFFFF));
  }
  canvas->Restore();
}

std::shared_ptr<Typeface> SkinManager::GetDefaultTypeface() {
  // Made on first use from the current face name; ApplyRootAttributes resets it when the face
  // changes.
  if (!default_typeface_) {
    default_typeface_ = Typeface::CreateFromName(WideToNarrow(default_face_),
                                                 Typeface::kNormal);
  }
  return default_typeface_;
}

namespace {

// Two missing names match, so an unnamed control takes the first unnamed element.
bool SameElementName(const char* a, const char* b) {
  if (!a || !b)
    return !a && !b;
  return EqualsAsciiNoCase(a, b);
}

}  // namespace

// Null for a handle that is not registered, was registered without a target, or whose window is
// already destroyed.
SkinTarget* SkinManager::ObjectOf(HWND hwnd) const {
  auto found = targets_.find(hwnd);
  return found != targets_.end() && IsWindow(hwnd) ? found->second : nullptr;
}

// A window without a target is listed but not bound. One registered before the first Load is bound
// to nothing here and gets its skin when Load runs ReskinWindows.
void SkinManager::RegisterWindow(HWND hwnd, SkinTarget* window, bool apply) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  windows_.push_back(hwnd);
  targets_[hwnd] = window;
  if (!window)
    return;
  SkinAttributeSet* node =
      forms_set_ ? forms_set_->FindChild(window->GetSkinElementName())
                 : nullptr;
  BindControl(window, node);
  if (apply && loaded_)
    ApplySkin(window, true);
}

void SkinManager::ReskinWindows() {
  // The windows an earlier skin skinned hold its pictures, freed by the
  // reload: each is bound to its element of this skin and laid out again,
  // taking this skin's pictures or none.
  std::vector<HWND> windows = windows_;
  for (HWND hwnd : windows) {
    if (SkinTarget* window = ObjectOf(hwnd)) {
      BindControl(window, forms_set_ ? forms_set_->FindChild(
                                           window->GetSkinElementName())
                                     : nullptr);
    }
  }
  // Runs after the loop so that the windows are bound to the new sets before the first message
  // goes out.
  ApplySkin(nullptr, true);
}

// Leaves bindings_ alone; a control's entries are removed by UnbindControl.
void SkinManager::UnregisterWindow(HWND hwnd) {
  auto found = std::find(windows_.begin(), windows_.end(), hwnd);
  if (found != windows_.end())
    windows_.erase(found);
  targets_.erase(hwnd);
}

// Records a node, or null, for the control and everything below it. Once a control has no element
// its descendants get null too, which overwrites pointers from an earlier binding. Siblings of the
// same name share the first matching element.
void SkinManager::BindControl(SkinTarget* control, SkinAttributeSet* node) {
  bindings_[control] = node;
  for (SkinTarget* child : control->GetSkinChildren()) {
    SkinAttributeSet* child_node = nullptr;
    if (node) {
      for (const auto& element : node->children()) {
        if (SameElementName(element->element_name(),
                            child->GetSkinElementName())) {
          child_node = element.get();
          break;
        }
      }
    }
    BindControl(child, child_node);
  }
}

// Stops at a control that is not bound, without looking below it. It walks the child list, so the
// control and its children must still exist.
void SkinManager::UnbindControl(SkinTarget* control) {
  auto found = bindings_.find(control);
  if (found == bindings_.end())
    return;
  bindings_.erase(found);
  for (SkinTarget* child : control->GetSkinChildren())
    UnbindControl(child);
}

SkinAttributeSet* SkinManager::BoundNode(SkinTarget* control) const {
  auto found = bindings_.find(control);
  return found == bindings_.end() ? nullptr : found->second;
}

void SkinManager::ApplySkinToControl(SkinTarget* control, bool apply) {
  if (!control)
    return;
  // The chain runs from the control up to its top-level parent, which is the last entry.
  std::vector<SkinTarget*> chain;
  for (SkinTarget* node = control; node; node = node->GetSkinParent())
    chain.push_back(node);
  if (!forms_set_)
    return;
  SkinAttributeSet* node =
      forms_set_->FindChild(chain.back()->GetSkinElementName());
  if (!node)
    return;
  // Walks down from below the top: for control, panel, window the index takes 1 (panel), then 0
  // (control). A chain of one skips the loop and keeps the top's element.
  for (size_t i = chain.size() - 1; i-- > 0;) {
    SkinAttributeSet* next = nullptr;
    for (const auto& element : node->children()) {
      if (SameElementName(element->element_name(),
                          chain[i]->GetSkinElementName())) {
        next = element.get();
        break;
      }
    }
    node = next;
    // A gap in the path leaves node null, so the control is bound to no element and can only draw
    // on its class.
    if (!node)
      break;
  }
  BindControl(control, node);
  if (apply && loaded_)
    ApplySkin(control, true);
}

std::shared_ptr<SkinItem> SkinManager::CreateSkinItem(SkinTarget* control) {
  SkinAttributeSet* instance = BoundNode(control);
  SkinAttributeSet* class_node = FindClassNode(control->GetTypeName());
  // With neither element there is no item, and the skin message then carries a null lParam.
  if (!instance && !class_node)
    return nullptr;
  return std::make_shared<SkinItem>(instance, class_node, this);
}

void SkinManager::ApplySkin(SkinTarget* control, bool layout) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (control) {
    std::shared_ptr<SkinItem> item = CreateSkinItem(control);
    // The message carries a raw pointer to the item, which this function holds only until the call
    // returns; a receiver must not keep that pointer. For a single control wParam is 1.
    control->SendSkinMessage(UIM_APPLYSKIN, 1,
                             reinterpret_cast<LPARAM>(item.get()));
    return;
  }
  // Works on a copy, since a handler may register or unregister windows; ObjectOf then skips those
  // that have gone.
  std::vector<HWND> windows = windows_;
  for (HWND hwnd : windows) {
    SkinTarget* window = ObjectOf(hwnd);
    if (!window)
      continue;
    std::shared_ptr<SkinItem> item = CreateSkinItem(window);
    window->SendSkinMessage(UIM_APPLYSKIN, layout ? 1 : 0,
                            reinterpret_cast<LPARAM>(item.get()));
  }
}

// Only tells the windows that the skin changed; no item goes along, and bindings stay as they are.
void SkinManager::NotifySkinChanged() {
  std::vector<HWND> windows = windows_;
  for (HWND hwnd : windows) {
    if (SkinTarget* window = ObjectOf(hwnd))
      window->SendSkinMessage(UIM_SKINCHANGED, 0, 0);
  }
}

}  // namespace velk_ui
