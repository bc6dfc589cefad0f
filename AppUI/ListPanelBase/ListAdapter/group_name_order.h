// The order of the groups of the grouped local list: names with letters
// and digits first, compared letter by letter with A-Z folded to a-z;
// where two names reach ideographs at the same place (or one ends where
// the other goes on), their forms in the ANSI code page decide, compared
// bytewise with single-byte letters folded, which puts Chinese names in
// the code page's order (pinyin order for the common characters of code
// page 936). The empty name comes last.
//
// A name's ANSI form is made once, with the name, since sorting compares
// ideographic names through it many times.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_GROUP_NAME_ORDER_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_GROUP_NAME_ORDER_H_

#include <string>

class GroupName {
 public:
  explicit GroupName(const std::wstring& name);

  const std::wstring& name() const { return name_; }
  const std::string& ansi_form() const { return ansi_form_; }

 private:
  std::wstring name_;
  std::string ansi_form_;
};

// Below 0 when |a| sorts first, 0 for names of one group, above 0 else.
int CompareGroupNames(const GroupName& a, const GroupName& b);

struct GroupNameLess {
  bool operator()(const GroupName& a, const GroupName& b) const {
    return CompareGroupNames(a, b) < 0;
  }
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_GROUP_NAME_ORDER_H_
