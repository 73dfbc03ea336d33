/*
 * Pins down the text forms of numbers and booleans in both directions. The Format functions give a
 * short display form with a fixed number of significant digits, and the Parse functions accept a
 * whole string or return nullopt, with no trimming and no partial result. Most tests are tables of
 * input and expected output, with the odd cases next to the limit they probe. The last checks for
 * floating-point numbers and booleans feed formatted text back into the parsers.
 */
#include "engine/core/TextForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace engine {
namespace {

constexpr float kFloatInf = std::numeric_limits<float>::infinity();
constexpr double kDoubleInf = std::numeric_limits<double>::infinity();

// Seven significant digits, with trailing zeros dropped. Plain notation runs from 0.0001 up to
// 9999999; 10000000 needs an eighth digit and becomes 1E+07, and 0.00001 becomes 1E-05. The
// exponent has a sign and at least two digits, and negative zero loses its sign.
TEST(TextFormsTest, FloatsInGeneralFormatWithSevenDigits) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {1080.0f / 2340.0f, "0.4615385"},
        {1.0f, "1"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {-1.5f, "-1.5"},
        {2.625f, "2.625"},
        {100.0f, "100"},
        {1.0f / 3.0f, "0.3333333"},
        {2.0f / 3.0f, "0.6666667"},
        {16.0f / 9.0f, "1.777778"},
        {1234567.0f, "1234567"},
        {9999999.0f, "9999999"},
        {12345678.0f, "1.234568E+07"},
        {10000000.0f, "1E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1e-7f, "1E-07"},
        {std::numeric_limits<float>::max(), "3.402823E+38"},
        {std::numeric_limits<float>::min(), "1.175494E-38"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {kFloatInf, "Infinity"},
        {-kFloatInf, "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text);
}

// The same rules with fifteen digits: 123456789012345 has fifteen and stays plain, while 1e15 has
// sixteen and switches to an exponent. Rounding also hides the binary error of 0.1 + 0.2, about
// 0.30000000000000004, which prints as 0.3.
TEST(TextFormsTest, DoublesInGeneralFormatWithFifteenDigits) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {59.9, "59.9"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1e-5, "1E-05"},
        {-2.5e-300, "-2.5E-300"},
        {-0.0, "0"},
        {kDoubleInf, "Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDouble(c.value), c.text);
}

TEST(TextFormsTest, BooleansAndIntegers) {
    EXPECT_EQ(FormatBool(true), "True");
    EXPECT_EQ(FormatBool(false), "False");
    EXPECT_EQ(FormatInt(0), "0");
    EXPECT_EQ(FormatInt(-42), "-42");
    // The magnitude of the smallest value is one more than the largest int64_t, so negating it
    // before printing would overflow.
    EXPECT_EQ(FormatInt(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(FormatInt(5'250'082'658'427'387'904), "5250082658427387904");
}

// One optional sign, then ASCII digits up to the end of the text. The limits are tested on both
// sides: 2147483647 is accepted and 2147483648 is not. The twenty-digit row exceeds 64 bits as
// well, so gathering the digits in a wider integer does not avoid the overflow check.
TEST(TextFormsTest, ParseIntIsStrict) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+5", 5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1a", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"1,000", std::nullopt},
        {"+-1", std::nullopt},
        {"-+1", std::nullopt},
        {"--1", std::nullopt},
        {"\xd9\xa1", std::nullopt},  // an Arabic-Indic digit one
    };
    for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextFormsTest, ParseInt64TakesTheWholeRange) {
    EXPECT_EQ(ParseInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ParseInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ParseInt64("5250082658427387904"), 5'250'082'658'427'387'904);
    // One past the largest value gives nullopt; it neither wraps to a negative number nor stops at
    // the limit.
    EXPECT_EQ(ParseInt64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(ParseInt64("12 "), std::nullopt);
    EXPECT_EQ(ParseInt64(""), std::nullopt);
}

// Digits may be missing on one side of the point but not on both, and an exponent needs at least
// one digit. Out of range fails in both directions: 1e39 is too large and 1e-50 would round to
// zero, yet 1e-40 is accepted as a subnormal. Infinity is taken in any case, but only as the full
// word.
TEST(TextFormsTest, ParseFloatIsStrict) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"0.4615385", 0.4615385f},
        {"1", 1.0f},
        {"1E-07", 1e-7f},
        {"1e5", 1e5f},
        {"1.234568E+07", 12345680.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"-2.5", -2.5f},
        {"+2.5", 2.5f},
        {"0", 0.0f},
        {"Infinity", kFloatInf},
        {"-infinity", -kFloatInf},
        {"+INFINITY", kFloatInf},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"1e-40", 1e-40f},
        {"1e39", std::nullopt},
        {"1e-50", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"--1", std::nullopt},
        {"0x1p3", std::nullopt},
        {"inf", std::nullopt},
        {"1f", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFloat(c.text), c.value) << '"' << c.text << '"';

    // NaN is unequal to itself, so it cannot be a row in the table above, where the comparison
    // would fail even on a correct result.
    const auto nan = ParseFloat("NaN");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
    const auto negativeZero = ParseFloat("-0");
    ASSERT_TRUE(negativeZero);
    // -0.0 == 0.0 holds, so only the sign bit shows that the parser kept the minus. FormatFloat,
    // in contrast, drops it.
    EXPECT_TRUE(std::signbit(*negativeZero));
}

TEST(TextFormsTest, ParseDoubleIsStrict) {
    EXPECT_EQ(ParseDouble("0.1"), 0.1);
    EXPECT_EQ(ParseDouble("0.333333333333333"), 0.333333333333333);
    EXPECT_EQ(ParseDouble("1e308"), 1e308);
    // Too large for a float but fine for a double, so the text must not pass through float on the
    // way.
    EXPECT_EQ(ParseDouble("1e39"), 1e39);
    EXPECT_EQ(ParseDouble("1e309"), std::nullopt);
    EXPECT_EQ(ParseDouble("1e-400"), std::nullopt);
    // The digits are zero, so the result is exactly zero. This is not the underflow that makes
    // 1e-400 fail.
    EXPECT_EQ(ParseDouble("0e-400"), 0.0);
    EXPECT_EQ(ParseDouble("-Infinity"), -kDoubleInf);
    EXPECT_EQ(ParseDouble("12abc"), std::nullopt);
    EXPECT_EQ(ParseDouble("\t1"), std::nullopt);
}

TEST(TextFormsTest, FormattedNumbersReadBackToSevenDigits) {
    // Seven digits do not name every float (1080 / 2340 reads back one step off); the text is
    // a display form, not a storage form.
    const float floats[] = {1080.0f / 2340.0f, 0.5f, -123.25f, 1e-7f, 3e30f};
    for (float value : floats) {
        const auto back = ParseFloat(FormatFloat(value));
        ASSERT_TRUE(back) << FormatFloat(value);
        // This comparison allows a difference of 4 representable steps, which covers what rounding
        // to seven digits loses for these values.
        EXPECT_FLOAT_EQ(*back, value);
    }
    const double doubles[] = {0.1, 59.9, -1e-300, 2.0 / 3.0};
    for (double value : doubles) {
        const auto back = ParseDouble(FormatDouble(value));
        ASSERT_TRUE(back) << FormatDouble(value);
        // Rounding to fifteen digits changes a value by at most 5e-15 of its size, so 1e-14 is
        // enough. The absolute value keeps the tolerance positive for the negative entry.
        EXPECT_NEAR(*back, value, std::fabs(value) * 1e-14);
    }
}

// Letter case is ignored but length is not: "Tru" and "Truee" both fail. The digits 1 and 0 are
// not booleans here, and surrounding spaces are not trimmed.
TEST(TextFormsTest, ParseBoolTakesTrueOrFalseInAnyCase) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    const Case cases[] = {
        {"True", true},        {"true", true},          {"TRUE", true},
        {"False", false},      {"false", false},        {"fAlSe", false},
        {"", std::nullopt},    {"yes", std::nullopt},   {"1", std::nullopt},
        {"0", std::nullopt},   {" True", std::nullopt}, {"True ", std::nullopt},
        {"Tru", std::nullopt}, {"Truee", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseBool(c.text), c.value) << '"' << c.text << '"';
    // The capitalised words that FormatBool writes are accepted back, so the two functions form a
    // round trip for both values.
    EXPECT_EQ(ParseBool(FormatBool(true)), true);
    EXPECT_EQ(ParseBool(FormatBool(false)), false);
}

}  // namespace
}  // namespace engine
