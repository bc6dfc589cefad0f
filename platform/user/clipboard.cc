// The clipboard: one per process, shared with other programs through the
// window backend (on a display, the CLIPBOARD selection). Blocks set here
// belong to the clipboard until it is emptied; blocks made from another
// program's offer live until the clipboard is closed.

#include <string.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/window_backend.h"
#include "platform/clipboard.h"
#include "platform/kernel.h"
#include "platform/user/drop_files.h"
#include "platform/user/user_internal.h"

namespace {

// Keeps the process's clipboard in one mutex-guarded state and trades text and file lists with
// other programs through the window backend. A thread opens it, empties it before setting blocks,
// and closes it, which is when changed contents are offered to others. Reads take the opener's own
// changes first, then another program's offer, then the blocks kept from earlier openings. The
// backend is called with the mutex let go.
struct ClipboardState {
  std::mutex mutex;
  uint32_t open_tid = 0;  // 0: closed.
  HWND open_window = nullptr;
  HWND owner = nullptr;
  bool emptied = false;  // By the current opener.
  // Set by emptying and by setting a block; it makes CloseClipboard offer the contents and keeps
  // reads off other programs' offers.
  bool changed = false;
  DWORD sequence = 1;
  std::map<UINT, HGLOBAL> data;
  // Another program's offer, read once per opening.
  bool fetched = false;
  // Means something only once fetched is true.
  bool foreign = false;
  platform::backend::ClipboardOffer offer;
  std::map<UINT, HGLOBAL> foreign_blocks;
};

ClipboardState& State() {
  // Lives for the process, as the clipboard does.
  static ClipboardState* state = new ClipboardState();
  return *state;
}

// The caller holds the mutex. A closed clipboard fails here too, as no thread has the id 0.
bool OpenedHere(const ClipboardState& s) {
  if (s.open_tid != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
  }
  return true;
}

// Handles that GetClipboardData gave out from this map are dead afterwards; clearing the map keeps
// them from being freed twice.
void FreeBlocks(std::map<UINT, HGLOBAL>* blocks) {
  for (auto& entry : *blocks)
    GlobalFree(entry.second);
  blocks->clear();
}

// Text crosses to other programs with the desktop's line ends (LF) and
// comes back with the clipboard format's (CR LF).
std::wstring DesktopLines(const wchar_t* text, size_t length) {
  std::wstring out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    // Only a CR right before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR stays.
    if (text[i] == L'\r' && i + 1 < length && text[i + 1] == L'\n')
      continue;
    out.push_back(text[i]);
  }
  return out;
}

std::wstring ClipboardLines(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An LF that already follows a CR gets no second one, so "a\nb" and "a\r\nb" both come out as
    // "a\r\nb".
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
      out.push_back(L'\r');
    out.push_back(text[i]);
  }
  return out;
}

HGLOBAL TextBlock(const std::wstring& text) {
  // One more character for the terminating null, which c_str() supplies to the copy.
  size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (block) {
    memcpy(GlobalLock(block), text.c_str(), bytes);
    GlobalUnlock(block);
  }
  return block;
}

// Under the state's mutex: asks the backend once per opening what another
// program holds (the mutex is let go meanwhile).
bool FetchForeign(ClipboardState& s, std::unique_lock<std::mutex>* hold) {
  if (s.changed)
    return false;  // The opener's own data wins.
  if (!s.fetched) {
    // Filled as a local because the shared state may not be touched while the mutex is free; it is
    // copied over once the lock is back.
    platform::backend::ClipboardOffer offer;
    hold->unlock();
    bool foreign =
        platform::backend::CurrentWindowBackend().ClipboardOfOthers(&offer);
    hold->lock();
    s.fetched = true;
    s.foreign = foreign;
    s.offer = offer;
  }
  return s.foreign;
}

}  // namespace

extern "C" {

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.mutex);
  uint32_t tid = GetCurrentThreadId();
  // Only another thread is turned away.
  if (s.open_tid && s.open_tid != tid) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.open_tid = tid;
  s.open_window = hWndNewOwner;
  s.emptied = false;
  s.changed = false;
  s.fetched = false;
  return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
  ClipboardState& s = State();
  platform::backend::ClipboardOffer offer;
  bool changed;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    if (!OpenedHere(s))
      return FALSE;
    // The blocks in data stay for later openings; only those made from a foreign offer go.
    s.open_tid = 0;
    s.open_window = nullptr;
    FreeBlocks(&s.foreign_blocks);
    s.fetched = false;
    changed = s.changed;
    // An opening that only read offers nothing. One that emptied and set nothing still sends an
    // empty offer.
    if (changed) {
      auto text = s.data.find(CF_UNICODETEXT);
      if (text != s.data.end()) {
        const auto* chars = static_cast<const WCHAR*>(GlobalLock(text->second));
        // Bounds the search for the null, as a program's block need not hold one: three characters
        // without it give a text of three.
        size_t count = GlobalSize(text->second) / sizeof(WCHAR);
        offer.has_text = true;
        offer.text = DesktopLines(chars, wcsnlen(chars, count));
        GlobalUnlock(text->second);
      }
      auto drop = s.data.find(CF_HDROP);
      if (drop != s.data.end())
        platform::user::ReadDropFiles(drop->second, &offer.files);
    }
  }
  if (changed)
    platform::backend::CurrentWindowBackend().ClipboardOffered(offer);
  return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.mutex);
  if (!OpenedHere(s))
    return FALSE;
  FreeBlocks(&s.data);
  FreeBlocks(&s.foreign_blocks);
  // The owner is the window named at opening, so opening with null leaves no owner.
  s.owner = s.open_window;
  s.emptied = true;
  s.changed = true;
  ++s.sequence;
  return TRUE;
}

// On success the block belongs to the clipboard and the caller must not free it; on failure it
// remains the caller's.
HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.mutex);
  if (!OpenedHere(s))
    return nullptr;
  if (!s.emptied || !hMem || !GlobalSize(hMem)) {
    // Delayed rendering (no block) is not provided.
    SetLastError(s.emptied ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto it = s.data.find(uFormat);
  // Setting the same handle again must not free the block that is about to be stored.
  if (it != s.data.end() && it->second != hMem)
    GlobalFree(it->second);
  s.data[uFormat] = hMem;
  s.changed = true;
  ++s.sequence;
  return hMem;
}

HANDLE WINAPI GetClipboardData(UINT uFormat) {
  ClipboardState& s = State();
  std::unique_lock<std::mutex> hold(s.mutex);
  if (!OpenedHere(s))
    return nullptr;
  // While another program holds the clipboard, our own older blocks are not looked at, even for a
  // format it lacks.
  if (FetchForeign(s, &hold)) {
    // Repeated reads in one opening get the same handle, which the clipboard frees.
    auto cached = s.foreign_blocks.find(uFormat);
    if (cached != s.foreign_blocks.end())
      return cached->second;
    HGLOBAL block = nullptr;
    if (uFormat == CF_UNICODETEXT && s.offer.has_text)
      block = TextBlock(ClipboardLines(s.offer.text));
    else if (uFormat == CF_HDROP && !s.offer.files.empty())
      block = platform::user::MakeDropFiles(s.offer.files);
    if (block)
      s.foreign_blocks[uFormat] = block;
    else
      SetLastError(ERROR_NOT_FOUND);
    return block;
  }
  auto it = s.data.find(uFormat);
  if (it == s.data.end()) {
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
  }
  return it->second;
}

// Needs no opening. It asks the backend afresh each time and leaves the opening's cached offer
// alone.
BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  platform::backend::ClipboardOffer offer;
  {
    ClipboardState& s = State();
    std::lock_guard<std::mutex> hold(s.mutex);
    if (s.open_tid == GetCurrentThreadId() && s.changed)
      return s.data.count(format) ? TRUE : FALSE;
  }
  if (platform::backend::CurrentWindowBackend().ClipboardOfOthers(&offer)) {
    return (format == CF_UNICODETEXT && offer.has_text) ||
           (format == CF_HDROP && !offer.files.empty());
  }
  ClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.data.count(format) ? TRUE : FALSE;
}

HWND WINAPI GetClipboardOwner(void) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.owner;
}

// Counts changes made in this process: from 1, one EmptyClipboard and one SetClipboardData lead to
// 3.
DWORD WINAPI GetClipboardSequenceNumber(void) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.sequence;
}

UINT WINAPI RegisterClipboardFormatW(LPCWSTR lpszFormat) {
  if (!lpszFormat || !*lpszFormat) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return platform::user::AddNameAtom(lpszFormat);
}

UINT WINAPI DragQueryFileW(HANDLE hDrop,
                           UINT iFile,
                           LPWSTR lpszFile,
                           UINT cch) {
  std::vector<std::wstring> files;
  if (!platform::user::ReadDropFiles(hDrop, &files))
    return 0;
  // This index asks for the number of files instead of a name.
  if (iFile == 0xFFFFFFFFu)
    return static_cast<UINT>(files.size());
  if (iFile >= files.size())
    return 0;
  const std::wstring& name = files[iFile];
  // Without a buffer the answer is the length without the null, so the caller needs room for one
  // more.
  if (!lpszFile)
    return static_cast<UINT>(name.size());
  if (!cch)
    return 0;
  // cch includes the null: "/music/a.mp3" with cch 4 gives "/mu" and returns 3. A cch of 0 has
  // returned already, since the subtraction would wrap.
  size_t copied = std::min<size_t>(name.size(), cch - 1);
  wmemcpy(lpszFile, name.data(), copied);
  lpszFile[copied] = L'\0';
  return static_cast<UINT>(copied);
}

}  // extern "C"
