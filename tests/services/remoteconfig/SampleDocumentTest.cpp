/*
 * Checks that the operator's sample and the key table in this test agree in both directions. The
 * JSON is read from the source tree, parsed into a map of texts by ParseDocument, and each text is
 * then wrapped in a ConfigValue and put through the Try conversion that fits its type. The fatal
 * assertions guard what follows them: without a readable file or a parsed map, the later lookups
 * would have nothing to work on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "services/remoteconfig/ConfigDocument.h"
#include "services/remoteconfig/ConfigValue.h"

namespace services::remoteconfig {
namespace {

// The sample in docs/ is what an operator copies: it must parse, hold every key the game
// reads, and give each a value of the key's type.
TEST(SampleDocumentTest, TheSampleHoldsEveryKeyWithAValueOfItsType) {
    std::ifstream in(std::string(FYNDLE_SOURCE_DIR) + "/docs/remote-config.sample.json");
    ASSERT_TRUE(in) << "docs/remote-config.sample.json is missing";
    std::stringstream text;
    text << in.rdbuf();
    const DocumentResult document = ParseDocument(text.str());
    ASSERT_TRUE(document.parameters.has_value()) << document.error;

    enum class Type { Bool, Long, String };
    const std::pair<const char*, Type> keys[] = {
        {"Banner_on", Type::Bool},
        {"Banner_adaptive", Type::Bool},
        {"Banner_useTestId", Type::Bool},
        {"Interstitial_on", Type::Bool},
        {"Interstitial_startCount", Type::Long},
        {"Interstitial_retryInterval", Type::Long},
        {"Interstitial_useTestId", Type::Bool},
        {"ReviewRequest_on", Type::Bool},
        {"ReviewRequest_iosUseApi", Type::Bool},
        {"ReviewRequest_retryInterval", Type::Long},
        {"ReviewRequest_startCount", Type::Long},
        {"ReviewRequest_endCount", Type::Long},
        {"CommonDialog_contents", Type::String},
        {"TrackingPermissionDialog_on", Type::Bool},
        {"TrackingPermissionDialog_type", Type::Long},
        {"TrackingPermissionDialog_startCount", Type::Long},
    };
    // With the lookup of each row below, equal sizes rule out extra keys, so a key added to the
    // sample needs a row here too.
    EXPECT_EQ(document.parameters->size(), std::size(keys));
    for (const auto& [key, type] : keys) {
        SCOPED_TRACE(key);
        const auto found = document.parameters->find(key);
        ASSERT_NE(found, document.parameters->end());
        const ConfigValue value(key, found->second, ValueSource::Remote);
        // A String row has no conversion that could fail; finding its key is enough.
        const bool converts = type == Type::Bool   ? value.TryBoolean().has_value()
                              : type == Type::Long ? value.TryLong().has_value()
                                                   : true;
        EXPECT_TRUE(converts) << found->second;
    }
    // The value is itself JSON kept as text, so it is compared character by character, inner space
    // included.
    EXPECT_EQ(document.parameters->at("CommonDialog_contents"), R"({"isDisplay": false})");
}

}  // namespace
}  // namespace services::remoteconfig
