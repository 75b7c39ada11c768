/*
 * Pins down which texts count as whole numbers and what value each one gives. A table drives the
 * 32-bit parser one text at a time, and the separate tests cover the 64-bit range and the variant
 * with a default.
 */
#include "common/text_to_int.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
  const char* text;
  std::optional<std::int32_t> expected;
};

class ParseInt32 : public testing::TestWithParam<Case> {};

TEST_P(ParseInt32, FollowsTheOneRule) {
  EXPECT_EQ(common::Parse_Int32(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// The decimal rows sit on both sides of 2147483647 and -2147483648. Hexadecimal rows are bounded
// by digits instead: 0xFFFFFFFF is accepted as -1, 0x100000000 has nine significant digits and is
// refused, and 0x000000001 passes because leading zeros do not count.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseInt32,
    testing::Values(
        Case{"10", 10}, Case{"   10", 10}, Case{"+7", 7}, Case{"-1", -1}, Case{"0", 0}, Case{"007", 7},
        Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN},
        Case{"2147483648", std::nullopt}, Case{"-2147483649", std::nullopt},
        Case{"0x7D", 125}, Case{"0X7d", 125}, Case{"$1F", 31}, Case{"x10", 16}, Case{"X10", 16},
        Case{"0xFFFFFFFF", -1}, Case{"0x80000000", INT32_MIN}, Case{"0x000000001", 1},
        Case{"0x100000000", std::nullopt}, Case{"-0x10", -16}, Case{" +$10", 16},
        Case{"", std::nullopt}, Case{"   ", std::nullopt}, Case{"10 ", std::nullopt},
        Case{"\t10", std::nullopt}, Case{"1 0", std::nullopt}, Case{"0x", std::nullopt},
        Case{"$", std::nullopt}, Case{"-", std::nullopt}, Case{"+-1", std::nullopt},
        Case{"12abc", std::nullopt}, Case{"0x1G", std::nullopt}, Case{"1.5", std::nullopt},
        Case{"- 1", std::nullopt}, Case{"0b101", std::nullopt}, Case{"00x10", std::nullopt}));

TEST(ParseInt64, WiderRangeThenCallerTakesLowBits) {
  EXPECT_EQ(common::Parse_Int64("4294967296"), 4294967296LL);
  EXPECT_EQ(common::Parse_Int64("0xFFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(common::Parse_Int64("0x10000000000000000"), std::nullopt);
  EXPECT_EQ(common::Parse_Int64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(common::Parse_Int64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(common::Parse_Int64("9223372036854775808"), std::nullopt);
  // Too wide for the 32-bit parser, but the cast keeps the low 32 bits, which are 5.
  EXPECT_EQ(static_cast<std::uint32_t>(*common::Parse_Int64("0x100000005")), 5u);
}

TEST(TextToInt, DefaultOnlyWhenTheRuleBreaks) {
  EXPECT_EQ(common::Text_To_Int("abc", -1), -1);
  EXPECT_EQ(common::Text_To_Int("", 9), 9);
  // A parsed -1 must come back as itself and not be mistaken for a failure.
  EXPECT_EQ(common::Text_To_Int("-1", 9), -1);
}

}  // namespace
