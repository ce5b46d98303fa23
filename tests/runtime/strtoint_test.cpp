/*
 * Runs StrToInt over tables of texts: those it must accept, with their values, and those it must
 * refuse with an EConvertError that quotes the text unchanged. Together they fix the grammar:
 * leading spaces, one optional sign, then decimal digits, or hexadecimal ones after $, x or 0x,
 * and nothing behind them.
 */
#include "platform/runtime/strtoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/runtime/exceptions.h"

namespace {

struct TAccepted {
  std::string Text;
  std::int32_t Value;
};

// Quotes the text so that leading spaces show in a failure.
std::ostream& operator<<(std::ostream& out, const TAccepted& c) { return out << '"' << c.Text << '"'; }

class StrToIntAccepts : public testing::TestWithParam<TAccepted> {};

TEST_P(StrToIntAccepts, GivesValue) { EXPECT_EQ(StrToInt(GetParam().Text), GetParam().Value); }

// Leading zeros do not count towards the size, so a long text can still fit, and the negative
// limit reaches one further than the positive.
INSTANTIATE_TEST_SUITE_P(
    Decimal, StrToIntAccepts,
    testing::Values(TAccepted{"0", 0}, TAccepted{"5", 5}, TAccepted{"12", 12}, TAccepted{"00012", 12},
                    TAccepted{"+7", 7}, TAccepted{"-7", -7}, TAccepted{"-0", 0}, TAccepted{" 12", 12},
                    TAccepted{"   -12", -12}, TAccepted{"  +0", 0}, TAccepted{"2147483647", 2147483647},
                    TAccepted{"-2147483648", INT32_MIN}, TAccepted{"+2147483647", 2147483647},
                    TAccepted{"0000000000000000000002147483647", 2147483647}));

// Hexadecimal digits give a 32-bit pattern, so $FFFFFFFF is -1 rather than too large. A minus then
// negates that value: -$FFFFFFFF is 1, and -$80000000 wraps back to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, StrToIntAccepts,
    testing::Values(TAccepted{"$A", 10}, TAccepted{"$a", 10}, TAccepted{"xff", 255}, TAccepted{"XfF", 255},
                    TAccepted{"0x1f", 31}, TAccepted{"0X1F", 31}, TAccepted{"$0", 0}, TAccepted{"0x0", 0},
                    TAccepted{" $10", 16}, TAccepted{"-$A", -10}, TAccepted{"+0xA", 10}, TAccepted{"-x10", -16},
                    TAccepted{"$7FFFFFFF", 2147483647}, TAccepted{"$80000000", INT32_MIN},
                    TAccepted{"$FFFFFFFF", -1}, TAccepted{"0xffffffff", -1},
                    TAccepted{"$00000000FFFFFFFF", -1}, TAccepted{"-$80000000", INT32_MIN},
                    TAccepted{"-$FFFFFFFF", 1}, TAccepted{"-$7FFFFFFF", -2147483647},
                    TAccepted{"$01234567", 0x01234567},
                    TAccepted{"$89abcdef", static_cast<std::int32_t>(0x89abcdefu)},
                    TAccepted{"0XDeadBeef", static_cast<std::int32_t>(0xdeadbeefu)}));

class StrToIntRefuses : public testing::TestWithParam<std::string> {};

TEST_P(StrToIntRefuses, NamesTextAsTyped) {
  const std::string& text = GetParam();
  try {
    StrToInt(text);
    // Reached only if no exception came. Another exception type passes the handler below and fails
    // the test too.
    FAIL() << "accepted \"" << text << '"';
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'" + text + "' is not a valid integer value");
    EXPECT_STREQ(e.what(), e.Message.c_str());
  }
}

// Only spaces may lead, so a tab or line break is refused, and nothing may trail, not even a
// space. The literal with the NUL is split because "\02" would be read as a single octal escape.
// The last two rows go past 32 bits: $100000000 needs 33.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntRefuses,
    testing::Values("", " ", "   ", "12 ", "1 2", "abc", "12a", "+", "-", "+-1", "--1", "- 1", "+ 1",
                    "\t12", "12\t", "\n12", "$", "x", "X", "0x", "0X", "-$", "$ A", "$-1", "0x-1", "$G",
                    "0xg", "1.5", "1e3", "0$1", "00x1", "12\r\n", std::string("1\0" "2", 3),
                    "\xef\xbc\x91",  // a full-width digit
                    "2147483648", "-2147483649", "99999999999999999999", "-99999999999999999999",
                    "$100000000", "0x1FFFFFFFF", "-$100000000", "$FFFFFFFFFFFFFFFFFFFF"));

// The literal wording matters: it is what the user reads in the error box.
TEST(StrToIntMessage, QuotesTheTextExactly) {
  try {
    StrToInt(" 12 ");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "' 12 ' is not a valid integer value");
  }
}

}  // namespace
