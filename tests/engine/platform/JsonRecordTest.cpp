/*
 * Checks the reading and writing of plain structs as JSON. A record lists its members once in
 * Fields(), and json::Read(), json::Write() and json::ToJson() work through that list. Reading
 * checks types strictly, goes down into nested records and lists, and changes the target only when
 * the whole text is good. The last test is about ParseInput(), which turns errors raised while
 * parsing into a false result with a message.
 */
#include "engine/platform/JsonRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

struct Page {
    std::string name;
    int number = 0;
    // f is called with the JSON name and the member itself; a member left out here would be
    // neither read nor written.
    void Fields(auto& f) {
        f("name", name);
        f("number", number);
    }
    bool operator==(const Page&) const = default;
};

// Has a member for each kind of value the tests read: flag, text, both integer widths, both
// floating types, lists, a nested record and a list of records. A new member also belongs in
// Fields() and in the count of ten in the writing test.
struct Card {
    bool visible = false;
    std::string caption;
    std::int32_t kind = 0;
    std::int64_t serial = 0;
    float scale = 0;
    double ratio = 0;
    std::vector<std::string> tags;
    std::vector<int> counts;
    Page cover;
    std::vector<Page> pages;

    void Fields(auto& f) {
        f("visible", visible);
        f("caption", caption);
        f("kind", kind);
        f("serial", serial);
        f("scale", scale);
        f("ratio", ratio);
        f("tags", tags);
        f("counts", counts);
        f("cover", cover);
        f("pages", pages);
    }
    bool operator==(const Card&) const = default;
};

TEST(JsonRecordTest, ReadsEveryKindOfMember) {
    Card card;
    std::string error;
    ASSERT_TRUE(json::Read(R"({
        "visible": true, "caption": "こんにちは \"world\"", "kind": -7, "serial": 9007199254740993,
        "scale": 0.5, "ratio": 2, "tags": ["a", "b"], "counts": [], "cover": {"name": "c", "number": 3},
        "pages": [{"name": "p1"}, {"number": 2}]
    })",
                           card, &error))
        << error;
    EXPECT_TRUE(card.visible);
    EXPECT_EQ(card.caption, "こんにちは \"world\"");
    EXPECT_EQ(card.kind, -7);
    // This is 2^53 + 1, the first positive integer a double cannot hold: read by way of a double
    // it would come out as 9007199254740992.
    EXPECT_EQ(card.serial, 9007199254740993LL);
    EXPECT_EQ(card.scale, 0.5f);
    EXPECT_EQ(card.ratio, 2.0);
    EXPECT_EQ(card.tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(card.counts.empty());
    EXPECT_EQ(card.cover, (Page{"c", 3}));
    // List elements start from a fresh Page, so what an element leaves out has its default: 0 for
    // the number, empty for the name.
    EXPECT_EQ(card.pages, (std::vector<Page>{{"p1", 0}, {"", 2}}));
    EXPECT_EQ(error, "");
}

TEST(JsonRecordTest, MissingMembersKeepTheirValuesAndUnknownOnesAreIgnored) {
    Card card;
    card.caption = "kept";
    card.kind = 4;
    card.cover = {"kept cover", 9};
    ASSERT_TRUE(json::Read(
        R"({"visible": true, "unknown": [1, {"x": null}], "cover": {"extra": 1}})", card));
    EXPECT_TRUE(card.visible);
    EXPECT_EQ(card.caption, "kept");
    EXPECT_EQ(card.kind, 4);
    // The text does have a cover object, but without known members, so the nested record keeps its
    // values instead of being replaced by a new one.
    EXPECT_EQ(card.cover, (Page{"kept cover", 9}));

    Card empty;
    ASSERT_TRUE(json::Read("{}", empty));
    EXPECT_EQ(empty, Card{});
}

TEST(JsonRecordTest, TheLastOfARepeatedMemberCounts) {
    Card card;
    ASSERT_TRUE(json::Read(R"({"kind": 1, "kind": 2})", card));
    EXPECT_EQ(card.kind, 2);
}

TEST(JsonRecordTest, ValuesAtTheEdgesOfTheirTypesAreRead) {
    struct Case {
        const char* text;
        Card expected;
    };
    // Builds the expected record from a default Card and the given change, so each row also checks
    // that the other members stay untouched.
    auto with = [](auto set) {
        Card c;
        set(c);
        return c;
    };
    // The integer rows sit exactly on the limits of 32 and 64 bits; 3.4e38 lies just under the
    // largest float, about 3.403e38.
    const Case cases[] = {
        {R"({"kind": 2147483647})", with([](Card& c) { c.kind = 2147483647; })},
        {R"({"kind": -2147483648})", with([](Card& c) { c.kind = INT32_MIN; })},
        {R"({"serial": 9223372036854775807})", with([](Card& c) { c.serial = INT64_MAX; })},
        {R"({"serial": -9223372036854775808})", with([](Card& c) { c.serial = INT64_MIN; })},
        // An integer is a number: floats and doubles take it.
        {R"({"scale": 3, "ratio": -1})", with([](Card& c) {
             c.scale = 3;
             c.ratio = -1;
         })},
        {R"({"ratio": 1e300})", with([](Card& c) { c.ratio = 1e300; })},
        {R"({"scale": 3.4e38})", with([](Card& c) { c.scale = 3.4e38f; })},
        {R"({"counts": [1, -2, 3]})", with([](Card& c) {
             c.counts = {1, -2, 3};
         })},
        {" \n{\"visible\": false}\t ", Card{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Card card;
        std::string error;
        EXPECT_TRUE(json::Read(c.text, card, &error)) << error;
        EXPECT_EQ(card, c.expected);
    }
}

TEST(JsonRecordTest, AWrongTypeOrBadTextFailsAndLeavesTheRecordAlone) {
    struct Case {
        const char* text;
        const char* messageStart;  // the member's path, or what was wrong with the text
    };
    // Where a number fails depends on its size: 1e400 is beyond a double, so the text itself is
    // refused, even inside an unknown member, while 1e39 fits a double and fails only at the float
    // member. 2.0 is refused for an integer because of how it is written, though its value is
    // whole. Paths join names with dots and count list positions from zero, as in pages[1].name.
    const Case cases[] = {
        {"not json", "not valid JSON"},
        {"", "not valid JSON"},
        {R"({"visible": true} trailing)", "not valid JSON"},
        {R"({"visible": true, /* note */ "kind": 1})", "not valid JSON"},
        {R"({"scale": 1e400})", "not valid JSON"},
        {R"({"ignored": [-1e400]})", "not valid JSON"},
        {"[1, 2]", "expected a JSON object, found an array"},
        {R"("text")", "expected a JSON object, found a string"},
        {"null", "expected a JSON object, found null"},
        {R"({"visible": 1})", "visible: expected true or false, found an integer"},
        {R"({"visible": "true"})", "visible: expected true or false, found a string"},
        {R"({"caption": 5})", "caption: expected a string"},
        {R"({"caption": null})", "caption: expected a string, found null"},
        {R"({"kind": 2.0})", "kind: expected an integer, found a number with a fraction"},
        {R"({"kind": "2"})", "kind: expected an integer, found a string"},
        {R"({"kind": 2147483648})", "kind: 2147483648 does not fit"},
        {R"({"kind": -2147483649})", "kind: -2147483649 does not fit"},
        {R"({"serial": 9223372036854775808})", "serial: 9223372036854775808 does not fit"},
        {R"({"scale": "1"})", "scale: expected a number"},
        {R"({"scale": 1e39})", "scale: 1e+39 is too large for a float"},
        {R"({"ratio": true})", "ratio: expected a number, found a boolean"},
        {R"({"tags": "a"})", "tags: expected an array"},
        {R"({"tags": ["a", 1]})", "tags[1]: expected a string"},
        {R"({"counts": [1, 2.5]})", "counts[1]: expected an integer"},
        {R"({"cover": []})", "cover: expected an object, found an array"},
        {R"({"cover": {"name": 3}})", "cover.name: expected a string"},
        {R"({"pages": [{"name": "a"}, {"name": false}]})", "pages[1].name: expected a string"},
        // A good member read before the bad one does not stick either.
        {R"({"visible": true, "caption": "new", "kind": "x"})", "kind: expected an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Card card;
        // Starts away from the defaults, so that a record reset by a failed read would differ from
        // one left alone.
        card.caption = "before";
        card.pages = {{"page", 1}};
        const Card before = card;
        std::string error;
        EXPECT_FALSE(json::Read(c.text, card, &error));
        // rfind() from position 0 can match only at the start, so this means "begins with".
        EXPECT_EQ(error.rfind(c.messageStart, 0), 0u) << error;
        EXPECT_EQ(card, before);
        // The message is optional.
        EXPECT_FALSE(json::Read(c.text, card));
    }
}

TEST(JsonRecordTest, WriteGivesEveryMemberAndReadsBack) {
    Card card;
    card.visible = true;
    card.caption = "a \"quoted\" line\n";
    card.kind = -3;
    card.serial = INT64_MAX;
    // As a double, 0.1f is about 0.100000001490116, so writing the widened value would give a
    // longer number.
    card.scale = 0.1f;
    card.ratio = 0.1;
    card.tags = {"x"};
    card.counts = {1, 2};
    card.cover = {"cover", 1};
    card.pages = {{"p", 2}};

    const std::string text = json::Write(card);
    // Floats are written as their own shortest text, not as the double they widen to.
    EXPECT_NE(text.find("\"scale\":0.1,"), std::string::npos) << text;
    Card back;
    std::string error;
    ASSERT_TRUE(json::Read(text, back, &error)) << error;
    EXPECT_EQ(back, card);

    const nlohmann::json value = json::ToJson(Card{});
    EXPECT_EQ(value.size(), 10u);
    EXPECT_EQ(value["cover"], (nlohmann::json{{"name", ""}, {"number", 0}}));
}

}  // namespace
TEST(JsonParseInput, AnyErrorOfTheLibraryIsBadInputNeverAnException) {
    nlohmann::json value;
    std::string error;
    EXPECT_TRUE(engine::json::ParseInput(R"({"a": [1, 2]})", value, error));
    EXPECT_EQ(value["a"][1], 2);
    struct Case {
        const char* text;
        nlohmann::json::parser_callback_t callback;
    };
    // The last two rows throw from the callback, one an exception object and one a bare int, so
    // catching std::exception alone would not be enough.
    const Case cases[] = {
        {"{\"a\": ", nullptr},  // cut short
        {"1e999", nullptr},     // beyond a double
        {"\"\xff\"", nullptr},  // not UTF-8
        {"{\"a\": 1}",
         [](int, nlohmann::json::parse_event_t, nlohmann::json&) -> bool {
             throw std::runtime_error("the watcher gave up");
         }},
        {"[1]", [](int, nlohmann::json::parse_event_t, nlohmann::json&) -> bool { throw 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared so that a message left by the case before cannot pass for one from this call.
        error.clear();
        EXPECT_FALSE(engine::json::ParseInput(c.text, value, error, c.callback));
        EXPECT_FALSE(error.empty());
    }
    nlohmann::ordered_json ordered;
    EXPECT_TRUE(engine::json::ParseInput(R"({"z": 1, "a": 2})", ordered, error));
    // An ordered value keeps the order of the text; a sorted one would put "a" first.
    EXPECT_EQ(ordered.begin().key(), "z");
}

}  // namespace engine
