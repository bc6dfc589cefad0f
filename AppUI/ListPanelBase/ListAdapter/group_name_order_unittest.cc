#include "AppUI/ListPanelBase/ListAdapter/group_name_order.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::vector<GroupName> keys;
  for (const std::wstring& name : names)
    keys.emplace_back(name);
  std::stable_sort(keys.begin(), keys.end(), GroupNameLess());
  std::vector<std::wstring> sorted;
  for (const GroupName& key : keys)
    sorted.push_back(key.name());
  return sorted;
}

TEST(GroupNameOrderTest, LettersBeforeIdeographsAndTheEmptyNameLast) {
  const std::vector<std::wstring> order = {L"abc", L"Abd", L"张三", L""};
  EXPECT_EQ(order, Sorted({L"", L"张三", L"Abd", L"abc"}));
  EXPECT_EQ(order, Sorted({L"Abd", L"", L"abc", L"张三"}));
}

TEST(GroupNameOrderTest, ThreeWayComparisons) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  } cases[] = {
      {L"abc", L"ABC", 0},  // One group: case is folded.
      {L"", L"", 0},
      {L"ab", L"abc", -1},  // A name that ends first.
      {L"a张", L"ab", 1},   // At the first difference the letter leads.
      {L"Zed", L"阿", -1},
      // Ideographs by the code page: pinyin order a, bai, chen, li, zhang.
      {L"阿", L"白", -1},
      {L"白", L"陈", -1},
      {L"李四", L"张三", -1},
      {L"张三", L"张三丰", -1},
      // From the first ideograph on, the whole names' code-page forms.
      {L"x李", L"x张", -1},
      {L"_", L"a", -1},
  };
  for (const Case& test : cases) {
    const int result = CompareGroupNames(GroupName(test.a), GroupName(test.b));
    EXPECT_EQ(test.sign, (result > 0) - (result < 0))
        << testing::PrintToString(std::wstring(test.a)) << " against "
        << testing::PrintToString(std::wstring(test.b));
    const int reverse = CompareGroupNames(GroupName(test.b), GroupName(test.a));
    EXPECT_EQ(-test.sign, (reverse > 0) - (reverse < 0));
  }
}

}  // namespace
