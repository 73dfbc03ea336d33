/*
 * Pins down which texts a ConfigValue converts to a boolean, an integer or a double, and which it
 * refuses. Each table goes through the Try form, which answers with an empty optional, and through
 * the throwing form of the same conversion. The later tests tie in the two places where texts come
 * from: DefaultText turns typed defaults into text, and ParseDocument does the same for the
 * scalars of a JSON document.
 */
#include "services/remoteconfig/ConfigValue.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "services/remoteconfig/ConfigDocument.h"

namespace services::remoteconfig {
namespace {

TEST(ConfigValueTest, BooleanTable) {
    struct Case {
        const char* text;
        std::optional<bool> expected;
    };
    // Case does not matter, but the whole text must match: a space on either side makes it
    // unreadable. The empty text counts as false, while a number other than 0 and 1 is no boolean
    // at all.
    const Case cases[] = {
        {"true", true},
        {"TRUE", true},
        {"True", true},
        {"1", true},
        {"yes", true},
        {"Yes", true},
        {"on", true},
        {"ON", true},
        {"false", false},
        {"FALSE", false},
        {"0", false},
        {"no", false},
        {"off", false},
        {"", false},
        {"2", std::nullopt},
        {"tru", std::nullopt},
        {" true", std::nullopt},
        {"true ", std::nullopt},
        {"y", std::nullopt},
        {"-1", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const ConfigValue value("key", c.text, ValueSource::Remote);
        EXPECT_EQ(value.TryBoolean(), c.expected);
        if (c.expected) {
            EXPECT_EQ(value.BooleanValue(), *c.expected);
        } else {
            EXPECT_THROW(value.BooleanValue(), ConversionError);
        }
    }
}

TEST(ConfigValueTest, LongTable) {
    struct Case {
        const char* text;
        std::optional<int64_t> expected;
    };
    // The texts around the limits of int64_t show that overflow is refused, not clamped:
    // 9223372036854775807 is read, and one more is not. Leading zeros do not mean octal, so "0042"
    // is 42. Unlike in the boolean table, the empty text has no value here.
    const Case cases[] = {
        {"3", 3},
        {"-12", -12},
        {"+7", 7},
        {"0042", 42},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"3.0", std::nullopt},
        {"0x10", std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1e3", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const ConfigValue value("key", c.text, ValueSource::Remote);
        EXPECT_EQ(value.TryLong(), c.expected);
        if (c.expected) {
            EXPECT_EQ(value.LongValue(), *c.expected);
        } else {
            EXPECT_THROW(value.LongValue(), ConversionError);
        }
    }
}

TEST(ConfigValueTest, DoubleTable) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Only finite decimal numbers pass. "1e999" is beyond the range of a double and is refused
    // instead of becoming infinity.
    const Case cases[] = {
        {"2.5", 2.5},
        {"-1e3", -1000.0},
        {"50", 50.0},
        {".5", 0.5},
        {"NaN", std::nullopt},
        {"Infinity", std::nullopt},
        {"1e999", std::nullopt},
        {"", std::nullopt},
        {"2,5", std::nullopt},
        {"0x1p3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const ConfigValue value("key", c.text, ValueSource::Default);
        // Comparing doubles exactly is fine here, because 2.5, -1000, 50 and 0.5 all have exact
        // binary forms.
        EXPECT_EQ(value.TryDouble(), c.expected);
        if (!c.expected) {
            EXPECT_THROW(value.DoubleValue(), ConversionError);
        }
    }
}

TEST(ConfigValueTest, AConversionErrorNamesTheKeyAndTheText) {
    const ConfigValue value("ReviewRequest_startCount", "soon", ValueSource::Remote);
    try {
        (void)value.LongValue();
        FAIL() << "expected a ConversionError";
    } catch (const RemoteConfigError& e) {
        // The handler catches the base type, so a caller that knows only RemoteConfigError still
        // learns which key and which text were at fault.
        const std::string what = e.what();
        EXPECT_NE(what.find("ReviewRequest_startCount"), std::string::npos) << what;
        EXPECT_NE(what.find("soon"), std::string::npos) << what;
    }
}

// An empty remote text throws when read as an integer, yet a default-constructed value gives 0.
// The source makes the difference, so a key that nobody defined can be read as any type without a
// throw.
TEST(ConfigValueTest, AStaticValueReadsAsZeroOfEveryType) {
    const ConfigValue value;
    EXPECT_EQ(value.source(), ValueSource::Static);
    EXPECT_EQ(value.StringValue(), "");
    EXPECT_FALSE(value.BooleanValue());
    EXPECT_EQ(value.LongValue(), 0);
    EXPECT_EQ(value.DoubleValue(), 0.0);
}

TEST(ConfigValueTest, DefaultsReadBackThroughTheTable) {
    EXPECT_TRUE(ConfigValue("k", DefaultText(true), ValueSource::Default).BooleanValue());
    EXPECT_FALSE(ConfigValue("k", DefaultText(false), ValueSource::Default).BooleanValue());
    EXPECT_EQ(ConfigValue("k", DefaultText(int64_t{-2880}), ValueSource::Default).LongValue(),
              -2880);
    // The text of 0.1 must carry enough digits to give back the same double, since the comparison
    // is exact.
    EXPECT_EQ(ConfigValue("k", DefaultText(0.1), ValueSource::Default).DoubleValue(), 0.1);
    EXPECT_EQ(DefaultText(std::string(R"({"isDisplay": false})")), R"({"isDisplay": false})");
}

TEST(ConfigDocumentTest, ScalarsBecomeTheTextsTheTableReads) {
    // The "version" member stands beside "parameters" and must not turn up among the values.
    const DocumentResult result = ParseDocument(R"({"version": 2, "parameters": {
        "b": true, "f": false, "i": 3, "n": -12, "d": 2.5, "d0": 3.0, "s": "text",
        "j": "{\"isDisplay\": false}"}})");
    ASSERT_TRUE(result.parameters.has_value()) << result.error;
    const Parameters expected = {
        {"b", "true"}, {"f", "false"}, {"i", "3"},    {"n", "-12"},
        {"d", "2.5"},  {"d0", "3.0"},  {"s", "text"}, {"j", R"({"isDisplay": false})"}};
    EXPECT_EQ(*result.parameters, expected);
    // A JSON number keeps its fraction in the text, so 3.0 becomes "3.0", which the integer
    // conversion refuses even though the value is whole.
    EXPECT_FALSE(ConfigValue("d0", "3.0", ValueSource::Remote).TryLong().has_value());
}

TEST(ConfigDocumentTest, InvalidDocumentsAreRejectedWhole) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Each reason is only a fragment of the expected error text. The third text lacks its last
    // brace and the final one has words after the document, so both fail as JSON before their
    // members matter. A repeated name is an error too: neither 1 nor 2 wins for "a".
    const Case cases[] = {
        {"", "not JSON"},
        {"<html></html>", "not JSON"},
        {R"({"parameters": {"a": 1})", "not JSON"},
        {R"([1, 2])", "not a JSON object"},
        {R"("parameters")", "not a JSON object"},
        {R"({"Banner_on": true})", "no \"parameters\""},
        {R"({"parameters": [1]})", "is not an object"},
        {R"({"parameters": {"a": null}})", "\"a\""},
        {R"({"parameters": {"a": [true]}})", "\"a\""},
        {R"({"parameters": {"a": {"v": 1}}})", "\"a\""},
        {R"({"parameters": {"": 1}})", "empty name"},
        {R"({"parameters": {"a": 1, "a": 2}})", "twice"},
        {R"({"parameters": {}} trailing)", "not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DocumentResult result = ParseDocument(c.text);
        EXPECT_FALSE(result.parameters.has_value());
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

}  // namespace
}  // namespace services::remoteconfig
