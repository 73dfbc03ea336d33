/*
 * Checks that JsonLine writes an ordered JSON value as one compact line: members keep the order
 * they were inserted in, and bytes that are not UTF-8 are replaced instead of raising an error.
 */
#include "engine/trace/JsonLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::automation::JsonLine;
using nlohmann::ordered_json;

TEST(JsonLine, IsCompactAndKeepsTheMembersInTheirOrder) {
    ordered_json line = ordered_json::object();
    line["zeta"] = 1;
    line["alpha"] = ordered_json::array({"x", 2.5, nullptr});
    EXPECT_EQ(JsonLine(line), R"({"zeta":1,"alpha":["x",2.5,null]})");
}

TEST(JsonLine, EveryByteThatIsNotUtf8BecomesOneReplacementCharacterWhereverItStands) {
    // The literal is split because a hex escape takes in every hex digit that follows, so \xfe
    // directly before b would be read as one oversized escape.
    const std::string broken =
        "a\xff\xfe"
        "b";
    const std::string repaired =
        "a\xef\xbf\xbd\xef\xbf\xbd"
        "b";
    ordered_json line = ordered_json::object();
    line[broken] = broken;
    line["nested"] = {{"list", ordered_json::array({broken})}, {broken, 1}};
    std::string text;
    ASSERT_NO_THROW(text = JsonLine(line));
    EXPECT_EQ(text, "{\"" + repaired + "\":\"" + repaired + "\",\"nested\":{\"list\":[\"" +
                        repaired + "\"],\"" + repaired + "\":1}}");
    // Valid text, multi-byte characters included, is written as it came.
    EXPECT_EQ(JsonLine(ordered_json("\xe3\x81\x82")), "\"\xe3\x81\x82\"");
}

}  // namespace
