// Str and StrView: the engine's texts behave as the standard strings they stand in for.
#include "syntax/str.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qv {
namespace {

// Runs growth, self-overlapping edits, searches and conversions, and checks each result against a
// literal or against std::string or std::string_view given the same input. The tests share no
// state, but in the editing tests each call works on the text the previous one left, so changing
// one step shifts the later expectations.
TEST(Str, GrowsKeepingItsTextAndItsNul) {
  Str s;
  EXPECT_EQ(s.size(), 0u);
  s.resize(0);  // nothing allocated yet
  s.clear();
  EXPECT_STREQ(s.c_str(), "");
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    s += c;
    s.append("xy");
    expected += c;
    expected += "xy";
  }
  EXPECT_EQ(s, expected);
  EXPECT_EQ(s.c_str()[s.size()], '\0');
  // The text repeats in threes, "axy" then "bxy", so its first five characters are "axybx".
  s.resize(5);
  EXPECT_EQ(s, "axybx");
  s.resize(7, '-');
  EXPECT_EQ(s, "axybx--");
  s.clear();
  EXPECT_TRUE(s.empty());
  EXPECT_STREQ(s.c_str(), "");
}

TEST(Str, AppendingOrAssigningAPartOfItself) {
  // The part lies in the block that growing frees.
  Str s("0123456789");
  s.append(s.view());
  EXPECT_EQ(s, "01234567890123456789");
  Str big(std::string(100, 'z') + "end");
  // The 103 characters from 97 on are "zzzend", so the appended copy doubles that tail.
  big.append(big.substr(97));
  EXPECT_EQ(big.substr(97), "zzzendzzzend");
  s = s.substr(3, 4);
  EXPECT_EQ(s, "3456");
}

TEST(Str, EditsInTheMiddle) {
  Str s("world");
  s.insert(0, "hello ");
  EXPECT_EQ(s, "hello world");
  s.insert(5, 1, ',');
  EXPECT_EQ(s, "hello, world");
  // The inserted comma moved "world" from 6 to 7.
  s.replace(7, 5, "there");
  EXPECT_EQ(s, "hello, there");
  s.pop_back();
  EXPECT_EQ(s.back(), 'r');
}

TEST(StrView, SearchesAsStringViewDoes) {
  const std::string_view samples[] = {"", "a", "abcabc", "  x ", "aaa"};
  const std::string_view needles[] = {"", "a", "bc", "abcabcd", " ", "aa"};
  for (std::string_view text : samples) {
    const StrView ours(text);
    for (std::string_view needle : needles) {
      SCOPED_TRACE(std::string(text) + " / " + std::string(needle));
      // 4 lies past the end of the shorter samples; npos makes rfind search from the end.
      for (std::size_t pos : {std::size_t{0}, std::size_t{1}, std::size_t{4}, StrView::npos}) {
        if (pos != StrView::npos) {
          EXPECT_EQ(ours.find(needle, pos), text.find(needle, pos));
        }
        EXPECT_EQ(ours.rfind(needle, pos), text.rfind(needle, pos));
        // An empty needle has no first character to read, so 'a' is searched for instead.
        EXPECT_EQ(ours.rfind(needle.empty() ? 'a' : needle[0], pos), text.rfind(needle.empty() ? 'a' : needle[0], pos));
      }
      EXPECT_EQ(ours.find_first_of(needle), text.find_first_of(needle));
      EXPECT_EQ(ours.find_first_not_of(needle), text.find_first_not_of(needle));
      EXPECT_EQ(ours.starts_with(needle), text.starts_with(needle));
      EXPECT_EQ(ours.ends_with(needle), text.ends_with(needle));
      // Only the sign of compare is specified, so the results are not compared as numbers.
      EXPECT_EQ(ours.compare(needle) < 0, text.compare(needle) < 0);
      EXPECT_EQ(ours.compare(needle) == 0, text.compare(needle) == 0);
      EXPECT_EQ(ours == StrView(needle), text == needle);
    }
  }
}

TEST(Str, MeetsTheStandardStringsAtTheBoundary) {
  const Str ours("\xC3\xA9t\xC3\xA9");  // bytes above 0x7F sort after ASCII, as in std::string
  const std::string theirs = ours;
  EXPECT_EQ(theirs, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(std::string("<") + ours, "<\xC3\xA9t\xC3\xA9");
  // 'z' is 0x7A and the first byte of ours is 0xC3; compared as signed chars, 0xC3 would be
  // negative and sort first.
  EXPECT_LT(StrView("z"), ours);
  EXPECT_EQ(Str(theirs), ours);
  EXPECT_EQ(decimal(0), "0");
  // The largest 64-bit unsigned value, which takes 20 digits.
  EXPECT_EQ(decimal(18446744073709551615ull), "18446744073709551615");
}

}  // namespace
}  // namespace qv
