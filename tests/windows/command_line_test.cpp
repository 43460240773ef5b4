#include <gtest/gtest.h>

#include "host/windows/command_line.h"

namespace zovra::host {
namespace {

TEST(WideToUtf8, ConvertsValidTextAndGivesEmptyTextForWhatCannotBeConverted) {
  struct Case {
    const wchar_t* text;
    std::string utf8;
  };
  const Case cases[] = {
      {nullptr, ""},
      {L"", ""},
      {L"plain", "plain"},
      {L"with blank", "with blank"},
      {L"M\u00fcller \u2713 \u65e5\u672c", "M\xc3\xbcller \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac"},
      {L"\xd83d\xde00", "\xf0\x9f\x98\x80"},  // a surrogate pair: one character outside the BMP
      {L"a\xd800", ""},                       // a lone high surrogate
      {L"\xdc00z", ""},                       // a lone low surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUtf8(c.text), c.utf8) << "case with UTF-8 \"" << c.utf8 << "\"";
  }
}

}  // namespace
}  // namespace zovra::host
