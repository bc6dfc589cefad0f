// A page's calls of the script bridge: any method number with arguments of
// any variant type and value, checked by the bridge and, when it takes
// them, handed to actions that read every text as the program's actions
// do (the payload readers) and answer texts the page gets back.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "AppUI/ContentPanel/web_interface.h"
#include "AppUI/ContentPanel/web_payloads.h"
#include "fuzz_input.h"
#include "platform/oleauto.h"

namespace {

// Parsed results are dropped, apart from the 0 or 1 that Collect() returns. A text that fails to
// parse is let go without a trap, since any text is valid input here.
class ReadingActions : public WebPageActions {
 public:
  void Play(const std::wstring& songs) override { Songs(songs); }
  void Download(const std::wstring& songs) override { Songs(songs); }
  std::wstring AskLocalLists() override {
    // One list with id 1 takes the input's text as its name, so the JSON writer has to cope with
    // arbitrary characters.
    return BuildLocalListsJson({{1, answer_}});
  }
  void AddToList(LONG, const std::wstring& songs) override { Songs(songs); }
  // Kind 1 reads the item as a playlist; every other kind, negative ones included, reads it as a
  // channel.
  LONG Collect(LONG kind, const std::wstring& item) override {
    if (kind == 1) {
      SharePlaylistPayload list;
      return DecodeSharePlaylistPayload(item, &list) ? 1 : 0;
    }
    ChannelEntry channel;
    return ParseChannelPayload(item, &channel) ? 1 : 0;
  }
  void Share(LONG kind, const std::wstring& item) override {
    ShareSongPayload song;
    ShareChannelPayload channel;
    ShareChannelSongPayload channel_song;
    if (kind == 0)
      DecodeShareSongPayload(item, &song);
    else if (kind == 2)
      DecodeShareChannelPayload(item, &channel);
    else if (kind == 3)
      DecodeShareChannelSongPayload(item, &channel_song);
    // Runs for every kind, so the text is also read as a playlist even when a decoder above has
    // had it. The argument must stay 1, as any other value would parse a channel instead.
    Collect(1, item);
  }
  void PlayChannel(const std::wstring& channel,
                   const std::wstring& song) override {
    ChannelEntry entry;
    ParseChannelPayload(channel, &entry);
    ChannelSongEntry channel_song;
    ParseChannelSongPayload(song, &channel_song);
  }
  std::wstring GetUserInfo(LONG) override { return answer_; }
  void WebNotifyClient(LONG, const std::wstring& text) override {
    LibraryNavigation navigation;
    ParseLibraryNavigation(text, &navigation);
  }

  void set_answer(const std::wstring& answer) { answer_ = answer; }

 private:
  void Songs(const std::wstring& text) {
    ParsedSongList songs;
    ParseSongListPayload(text, &songs);
  }
  std::wstring answer_;
};

// A variant of a type the page may pass, with its value from the input.
VARIANT TakeVariant(FuzzInput* in) {
  VARIANT value;
  VariantInit(&value);
  static const VARTYPE kTypes[] = {VT_EMPTY, VT_NULL, VT_I2,   VT_I4,
                                   VT_R8,    VT_BSTR, VT_BOOL, VT_UI4,
                                   VT_I8,    VT_INT,  VT_UI1};
  // The modulo keeps the index inside the table's 11 entries: a byte of 16 gives 16 % 11 = 5,
  // which is VT_BSTR.
  value.vt = kTypes[in->Take<uint8_t>() % (sizeof(kTypes) / sizeof(*kTypes))];
  if (value.vt == VT_BSTR) {
    const std::string bytes = in->TakeBytes(400);
    std::wstring text;
    // Pairs bytes low byte first and drops an odd one at the end: 41 00 42 gives the single unit
    // 0x0041.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      text.push_back(
          static_cast<wchar_t>(static_cast<uint8_t>(bytes[i]) |
                               static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    // The explicit length keeps embedded nulls in the string. The allocation belongs to the
    // variant until VariantClear() frees it.
    value.bstrVal =
        SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  } else if (value.vt != VT_EMPTY && value.vt != VT_NULL) {
    // Fills eight bytes of the union whatever the type; a narrower type reads just part of them,
    // so a VT_BOOL can hold values other than 0 and -1.
    value.llVal = in->Take<int64_t>();
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  // The order of the takes fixes the input's layout: method number (0 to 15), argument count (0 to
  // 4), the arguments, then the answer text. Changing it gives saved inputs another meaning.
  const DISPID id = in.Take<uint8_t>() % 16;
  const size_t count = in.Take<uint8_t>() % 5;
  std::vector<VARIANT> arguments;
  for (size_t i = 0; i < count; ++i)
    arguments.push_back(TakeVariant(&in));
  ReadingActions actions;
  std::wstring answer;
  const std::string rest = in.TakeRest();
  // Each byte becomes one wide character; no UTF-8 is decoded.
  answer.assign(rest.begin(), rest.end());
  actions.set_answer(answer);

  WebInterface bridge;
  bridge.SetActions(&actions);
  // Points into the vector without copying it, so the vector must not grow before the call is
  // done.
  DISPPARAMS params = {arguments.data(), nullptr,
                       static_cast<UINT>(arguments.size()), 0};
  VARIANT result;
  VariantInit(&result);
  const long answered = bridge.OnExternalCall(id, &params, &result);
  if (answered != 0 && answered != 1)
    __builtin_trap();
  // A refused call leaves the result alone.
  if (answered == 1 && result.vt != VT_EMPTY)
    __builtin_trap();
  VariantClear(&result);
  for (VARIANT& argument : arguments)
    VariantClear(&argument);
  return 0;
}
