/*
 * Checks the JSON line protocol from request to answer: parsing a request, reading its arguments,
 * targets, conditions and times, and writing the reply. ParseRequest reports bad input through an
 * error text beside whatever id it could read, whereas the argument, target and condition parsers
 * throw CommandError and ParseUtcText gives an empty result. Replies are built by OkAnswer or
 * ErrorAnswer and turned into text by ToLine. The tests share no state and feed literal input
 * straight to these calls, so their order does not matter.
 */
#include "engine/automation/Protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::automation::Args;
using engine::automation::CommandError;
using engine::automation::Condition;
using nlohmann::json;

TEST(ProtocolParse, ReadsIdCommandAndArguments) {
    auto r = engine::automation::ParseRequest(R"({"id":7,"cmd":"step","frames":3})");
    ASSERT_TRUE(r.request) << r.error;
    EXPECT_EQ(r.request->id, 7);
    EXPECT_EQ(r.request->command, "step");
    EXPECT_EQ(r.request->args["frames"], 3);
}

// A missing id becomes JSON null, and a string id is kept as it came, so a client may use its own
// tokens.
TEST(ProtocolParse, IdIsOptionalAndMayBeAnyValue) {
    auto none = engine::automation::ParseRequest(R"({"cmd":"time"})");
    ASSERT_TRUE(none.request);
    EXPECT_TRUE(none.request->id.is_null());
    auto text = engine::automation::ParseRequest(R"({"id":"a-1","cmd":"time"})");
    ASSERT_TRUE(text.request);
    EXPECT_EQ(text.request->id, "a-1");
}

TEST(ProtocolParse, RefusesMalformedRequestsKeepingWhatIdCouldBeRead) {
    struct Case {
        const char* line;
        const char* errorPart;
        json id;
    };
    // The rows fail at successive stages: not JSON, not an object, no command, then a command of
    // the wrong type or empty. Once the line is an object its id can be read, so {"id":4,"cmd":5}
    // is refused but still yields 4, and the error answer can be matched to its request.
    const Case cases[] = {
        {"", "not valid JSON", nullptr},
        {"{\"cmd\":", "not valid JSON", nullptr},
        {"[1,2]", "JSON object", nullptr},
        {"\"step\"", "JSON object", nullptr},
        {R"({"id":3})", "no 'cmd'", 3},
        {R"({"id":4,"cmd":5})", "non-empty string", 4},
        {R"({"id":5,"cmd":""})", "non-empty string", 5},
    };
    for (const Case& c : cases) {
        auto r = engine::automation::ParseRequest(c.line);
        EXPECT_FALSE(r.request) << c.line;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.line << " -> " << r.error;
        EXPECT_EQ(r.id, c.id) << c.line;
    }
}

TEST(ProtocolParse, ARequestNestedTooDeeplyIsRefusedWithoutRecursion) {
    // Deep enough that handling one level per recursive call could exhaust the stack, which would
    // end the whole test run instead of failing one check. The nesting sits in the id because a
    // refused request's id goes back in the answer.
    const std::size_t depth = 100000;
    const std::string deep =
        R"({"cmd":"time","id":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    auto r = engine::automation::ParseRequest(deep);
    EXPECT_FALSE(r.request);
    EXPECT_NE(r.error.find("nested deeper"), std::string::npos) << r.error;
    EXPECT_NO_THROW(engine::automation::ToLine(engine::automation::ErrorAnswer(r.id, r.error)));

    // Up to the limit a request reads as before.
    const int fits = engine::automation::kMaxRequestDepth - 1;
    const std::string nested =
        R"({"cmd":"time","id":)" + std::string(fits, '[') + std::string(fits, ']') + "}";
    EXPECT_TRUE(engine::automation::ParseRequest(nested).request);
}

TEST(ProtocolAnswer, AnIdThatIsNotUtf8IsEchoedReplaced) {
    // The byte 0xFF cannot occur in UTF-8, and nlohmann's dump throws on it by default. The answer
    // must still go out, so the byte is replaced by U+FFFD, which is EF BF BD in UTF-8.
    const json id = std::string("a\xff");
    std::string line;
    ASSERT_NO_THROW(line = engine::automation::ToLine(engine::automation::ErrorAnswer(id, "x")));
    EXPECT_EQ(json::parse(line)["id"], "a\xef\xbf\xbd");
}

TEST(ProtocolAnswer, StartsWithIdAndOkInThatOrder) {
    // Plain json sorts its keys, which would put alpha first. The ordered type keeps insertion
    // order, so zeta stays ahead and id and ok lead the line.
    engine::automation::OrderedJson fields = engine::automation::OrderedJson::object();
    fields["zeta"] = 1;
    fields["alpha"] = 2;
    EXPECT_EQ(engine::automation::ToLine(engine::automation::OkAnswer(9, fields)),
              R"({"id":9,"ok":true,"zeta":1,"alpha":2})");
    EXPECT_EQ(engine::automation::ToLine(engine::automation::ErrorAnswer(nullptr, "no such thing")),
              R"({"id":null,"ok":false,"error":"no such thing"})");
}

TEST(ProtocolAnswer, BrokenUtf8IsReplacedNotThrown) {
    engine::automation::OrderedJson fields = engine::automation::OrderedJson::object();
    // The literal is split because "b" is a hex digit: written together, \xffb would be read as
    // one escape.
    fields["text"] = std::string(
        "a\xff"
        "b");
    std::string line;
    EXPECT_NO_THROW(line = engine::automation::ToLine(engine::automation::OkAnswer(1, fields)));
    EXPECT_NE(line.find("\"text\""), std::string::npos);
}

TEST(ProtocolArgs, TypedGettersNameTheArgumentInTheirErrors) {
    // Each value breaks a different rule: a fraction, a number for a string, a string for a bool,
    // 12 against a maximum of 10, and a number far too large for an int.
    json request = {{"frames", 2.5}, {"name", 3}, {"wait", "yes"}, {"limit", 12}, {"big", 1e300}};
    Args args(request);
    // Returns the CommandError text, or "no error" if the call succeeds, so a missing throw fails
    // the search for the expected words. Other exception types are not caught and fail the test.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const CommandError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(
        message([&] { args.Int("frames", 0, 0, 10); }).find("'frames' must be a whole number"),
        std::string::npos);
    EXPECT_NE(message([&] { args.RequireString("name"); }).find("'name' must be a string"),
              std::string::npos);
    EXPECT_NE(message([&] { args.Bool("wait", false); }).find("'wait' must be true or false"),
              std::string::npos);
    EXPECT_NE(message([&] { args.Int("limit", 0, 0, 10); }).find("between 0 and 10"),
              std::string::npos);
    EXPECT_NE(message([&] { args.RequireString("missing"); }).find("missing argument 'missing'"),
              std::string::npos);
    // 1e300 has no fraction, so a whole-number check alone would let it through, and converting it
    // to an integer is undefined in C++. Only the argument's name is looked for, leaving open
    // which rule refuses it.
    EXPECT_NE(message([&] { args.Int("big", 0, 0, 10); }).find("'big'"), std::string::npos);
    // A missing argument gives the default, 4. The 12 refused above for 0 to 10 passes with 0 to
    // 20, since the bounds belong to the call.
    EXPECT_EQ(args.Int("absent", 4, 0, 10), 4);
    EXPECT_EQ(args.Int("limit", 0, 0, 20), 12);
}

TEST(ProtocolArgs, WholeNumbersWrittenAsFloatsAreAccepted) {
    json request = {{"frames", 3.0}};
    EXPECT_EQ(Args(request).Int("frames", 0, 0, 10), 3);
}

TEST(ProtocolTarget, ObjectOrPointButNotBoth) {
    auto object = engine::automation::ParsePointerTarget({{"object", "Canvas/Button"}});
    EXPECT_EQ(object.object, "Canvas/Button");
    auto point = engine::automation::ParsePointerTarget({{"x", 10}, {"y", 20.5}});
    // An empty object name is what marks a point target, so a request that spells out an empty
    // name is refused below.
    EXPECT_TRUE(point.object.empty());
    EXPECT_FLOAT_EQ(point.point.x, 10);
    EXPECT_FLOAT_EQ(point.point.y, 20.5f);
    // Refused in turn: both forms at once, half a point, neither form, an empty name and a
    // coordinate given as text.
    EXPECT_THROW(engine::automation::ParsePointerTarget({{"object", "A"}, {"x", 1}}), CommandError);
    EXPECT_THROW(engine::automation::ParsePointerTarget({{"x", 1}}), CommandError);
    EXPECT_THROW(engine::automation::ParsePointerTarget(json::object()), CommandError);
    EXPECT_THROW(engine::automation::ParsePointerTarget({{"object", ""}}), CommandError);
    EXPECT_THROW(engine::automation::ParsePointerTarget({{"x", "1"}, {"y", 2}}), CommandError);
}

TEST(ProtocolCondition, ReadsEveryKind) {
    struct Case {
        json until;
        Condition::Kind kind;
        const char* subject;
    };
    // For these kinds the key selects the Kind and its string becomes the subject.
    const Case cases[] = {
        {{{"active", "Title"}}, Condition::Kind::Active, "Title"},
        {{{"inactive", "Panel"}}, Condition::Kind::Inactive, "Panel"},
        {{{"exists", "A/B"}}, Condition::Kind::Exists, "A/B"},
        {{{"absent", "Ad"}}, Condition::Kind::Absent, "Ad"},
        {{{"sceneLoaded", "Title"}}, Condition::Kind::SceneLoaded, "Title"},
        {{{"sceneUnloaded", "Level2"}}, Condition::Kind::SceneUnloaded, "Level2"},
    };
    for (const Case& c : cases) {
        Condition parsed = engine::automation::ParseCondition(c.until);
        EXPECT_EQ(parsed.kind, c.kind) << c.until.dump();
        EXPECT_EQ(parsed.subject, c.subject);
    }
    Condition field = engine::automation::ParseCondition(
        {{"field",
          {{"object", "Button"}, {"component", "Counter"}, {"field", "taps"}, {"equals", 2}}}});
    EXPECT_EQ(field.kind, Condition::Kind::FieldEquals);
    EXPECT_EQ(field.component, "Counter");
    EXPECT_EQ(field.value, 2);
}

TEST(ProtocolCondition, RefusesWhatIsNotExactlyOneKnownCondition) {
    EXPECT_THROW(engine::automation::ParseCondition("Title"), CommandError);
    EXPECT_THROW(engine::automation::ParseCondition(json::object()), CommandError);
    EXPECT_THROW(engine::automation::ParseCondition({{"active", "A"}, {"absent", "B"}}),
                 CommandError);
    EXPECT_THROW(engine::automation::ParseCondition({{"visible", "A"}}), CommandError);
    EXPECT_THROW(engine::automation::ParseCondition({{"active", ""}}), CommandError);
    // Without "equals" there is nothing to compare the field with, so the condition is refused
    // instead of taking null as the wanted value.
    EXPECT_THROW(engine::automation::ParseCondition(
                     {{"field", {{"object", "A"}, {"component", "B"}, {"field", "c"}}}}),
                 CommandError);
}

TEST(ProtocolIndex, TargetsAndConditionsTakeAnObjectIndex) {
    using engine::automation::ParseCondition;
    using engine::automation::ParsePointerTarget;
    // A missing index stays empty and is not turned into 0, so a caller can tell "not given" from
    // "the first one".
    EXPECT_FALSE(ParsePointerTarget({{"object", "Card"}}).index);
    EXPECT_EQ(ParsePointerTarget({{"object", "Card"}, {"index", 3}}).index,
              std::optional<std::size_t>(3));
    EXPECT_THROW(ParsePointerTarget({{"object", "Card"}, {"index", -1}}), CommandError);
    EXPECT_THROW(ParsePointerTarget({{"object", "Card"}, {"index", 1.5}}), CommandError);
    EXPECT_THROW(ParsePointerTarget({{"x", 1}, {"y", 2}, {"index", 0}}), CommandError);

    EXPECT_FALSE(ParseCondition({{"active", "Card"}}).index);
    EXPECT_EQ(ParseCondition({{"active", "Card"}, {"index", 2}}).index,
              std::optional<std::size_t>(2));
    EXPECT_EQ(ParseCondition({{"exists", "A/B"}, {"index", 0}}).index,
              std::optional<std::size_t>(0));
    // For a field condition the index sits inside the nested object, next to the name it
    // qualifies; for the simple kinds it sits beside the condition's key.
    Condition field = ParseCondition(
        {{"field",
          {{"object", "Card"}, {"index", 5}, {"component", "C"}, {"field", "f"}, {"equals", 1}}}});
    EXPECT_EQ(field.kind, Condition::Kind::FieldEquals);
    EXPECT_EQ(field.index, std::optional<std::size_t>(5));
    // "absent" and "sceneLoaded" take no index. An index alone is not a condition, nor does it
    // make two conditions acceptable.
    EXPECT_THROW(ParseCondition({{"absent", "Card"}, {"index", 1}}), CommandError);
    EXPECT_THROW(ParseCondition({{"sceneLoaded", "Title"}, {"index", 1}}), CommandError);
    EXPECT_THROW(ParseCondition({{"index", 1}}), CommandError);
    EXPECT_THROW(ParseCondition({{"active", "A"}, {"index", 1}, {"exists", "B"}}), CommandError);
    EXPECT_THROW(ParseCondition({{"active", "A"}, {"index", "1"}}), CommandError);
}

TEST(ProtocolTime, ParsesStrictUtcTextAndFormatsItBack) {
    auto t = engine::automation::ParseUtcText("2024-02-29T23:59:58Z");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->year(), 2024);
    EXPECT_EQ(t->month(), 2);
    EXPECT_EQ(t->day(), 29);
    EXPECT_EQ(t->second(), 58);
    EXPECT_EQ(t->kind(), engine::DateTimeKind::Utc);
    EXPECT_EQ(engine::automation::FormatUtcText(*t), "2024-02-29T23:59:58Z");

    auto fraction = engine::automation::ParseUtcText("2024-05-01T09:30:00.25Z");
    ASSERT_TRUE(fraction);
    EXPECT_EQ(fraction->millisecond(), 250);
    // Trailing zeros are dropped: 250 milliseconds are written as .25, matching the input.
    EXPECT_EQ(engine::automation::FormatUtcText(*fraction), "2024-05-01T09:30:00.25Z");

    // In turn: a day missing from a non-leap year, no Z, a space for the T, a one-digit month,
    // hour 24, a dot without digits, eight fraction digits, trailing text and empty text.
    for (const char* bad : {"2023-02-29T00:00:00Z", "2024-05-01T09:30:00", "2024-05-01 09:30:00Z",
                            "2024-5-01T09:30:00Z", "2024-05-01T24:00:00Z", "2024-05-01T09:30:00.Z",
                            "2024-05-01T09:30:00.12345678Z", "2024-05-01T09:30:00Zx", ""})
        EXPECT_FALSE(engine::automation::ParseUtcText(bad)) << bad;
}

TEST(ProtocolValues, NearlyEqualForgivesFloatRoundingOnly) {
    // 0.3f widened to double is about 0.300000012, so an exact comparison with 0.3 would fail.
    EXPECT_TRUE(engine::automation::NearlyEqual(json(static_cast<double>(0.3f)), json(0.3)));
    EXPECT_TRUE(engine::automation::NearlyEqual(json(2), json(2.0)));
    EXPECT_FALSE(engine::automation::NearlyEqual(json(0.3), json(0.31)));
    // The tolerance also applies to numbers inside objects, but the keys must agree: a missing y
    // makes the values differ. A bool does not equal a number, even true and 1.
    EXPECT_TRUE(engine::automation::NearlyEqual(json{{"x", 1.0000001}, {"y", 2}},
                                                json{{"x", 1}, {"y", 2}}));
    EXPECT_FALSE(engine::automation::NearlyEqual(json{{"x", 1}}, json{{"x", 1}, {"y", 2}}));
    EXPECT_FALSE(engine::automation::NearlyEqual(json(true), json(1)));
    EXPECT_TRUE(engine::automation::NearlyEqual(json("a"), json("a")));
}

}  // namespace
