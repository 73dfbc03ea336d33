/*
 * Checks how component fields become named JSON values, and how components are matched and found
 * by class name. The fixture exposes Lid's fields and creates one object; a test then adds a
 * component to it and queries that component through FieldRegistry or FindComponent. Registrations
 * live outside any one test, so the fixture clears them on both sides of each test. Tests that
 * need another type or field list register it themselves before reading.
 */
#include "engine/automation/FieldRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "EngineFixture.h"
#include "engine/automation/Inspect.h"

namespace {

using engine::automation::FieldRegistry;
using nlohmann::json;

namespace game {
// Its fields cover a bool, an int, a vector and a weak handle, which convert to JSON differently.
// The default values are part of the expected results below.
class Lid : public engine::Component {
  public:
    bool isOpen = false;
    int pairId = 3;
    engine::Vec2 offset{1, 2};
    engine::Ref<engine::SceneObject> partner;
};
class GoldLid : public Lid {
  public:
    int shine = 7;
};
class Plain : public engine::Component {};
}  // namespace game

class FieldRegistryTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        FieldRegistry::Clear();
        // List order matters, because FieldNames is later compared against it. isOpen uses a
        // handwritten getter and the rest use Member, so both ways of exposing a field are
        // covered.
        engine::automation::ExposeFields<game::Lid>(
            "Lid", {
                       {"isOpen", [](const game::Lid& l) { return json(l.isOpen); }},
                       engine::automation::Member("pairId", &game::Lid::pairId),
                       engine::automation::Member("offset", &game::Lid::offset),
                       engine::automation::Member("partner", &game::Lid::partner),
                   });
        object = &main->CreateObject("Box (Clone)");
    }
    void TearDown() override {
        FieldRegistry::Clear();
        EngineTest::TearDown();
    }
    engine::SceneObject* object = nullptr;
};

TEST_F(FieldRegistryTest, ReadsRegisteredFieldsWithTheirCurrentValues) {
    auto& lid = object->AddComponent<game::Lid>();
    json value;
    ASSERT_TRUE(FieldRegistry::Read(lid, "isOpen", value));
    EXPECT_EQ(value, false);
    // The getter runs on each Read, so the change shows without registering again.
    lid.isOpen = true;
    ASSERT_TRUE(FieldRegistry::Read(lid, "isOpen", value));
    EXPECT_EQ(value, true);
    // "enabled" is not in the fixture's list; the registry adds it. The unset partner reads as
    // null instead of being left out.
    EXPECT_EQ(FieldRegistry::ReadAll(lid), (json{{"enabled", true},
                                                 {"isOpen", true},
                                                 {"pairId", 3},
                                                 {"offset", {{"x", 1.0}, {"y", 2.0}}},
                                                 {"partner", nullptr}}));
    EXPECT_FALSE(FieldRegistry::Read(lid, "nonsense", value));
}

TEST_F(FieldRegistryTest, WeakHandlesReadAsTheTargetsNameUntilItDies) {
    auto& lid = object->AddComponent<game::Lid>();
    auto& other = main->CreateObject("Box 2");
    lid.partner = &other;
    json value;
    ASSERT_TRUE(FieldRegistry::Read(lid, "partner", value));
    EXPECT_EQ(value, "Box 2");
    engine::Destroy(other);
    Step();
    // The field still exists once its target is gone, so Read returns true and only the value
    // turns null.
    ASSERT_TRUE(FieldRegistry::Read(lid, "partner", value));
    EXPECT_TRUE(value.is_null());
}

TEST_F(FieldRegistryTest, DerivedTypesShowBaseFieldsAndAnswerToEveryName) {
    engine::automation::ExposeFields<game::GoldLid>(
        "GoldLid", {engine::automation::Member("shine", &game::GoldLid::shine)});
    auto& gold = object->AddComponent<game::GoldLid>();
    EXPECT_TRUE(FieldRegistry::Matches(gold, "GoldLid"));
    EXPECT_TRUE(FieldRegistry::Matches(gold, "Lid"));
    EXPECT_FALSE(FieldRegistry::Matches(gold, "Plain"));
    json all = FieldRegistry::ReadAll(gold);
    EXPECT_EQ(all["shine"], 7);
    EXPECT_EQ(all["pairId"], 3);
    // The vector comparison fixes the order: the built-in "enabled", then the base type's fields,
    // then the derived type's own.
    EXPECT_EQ(
        FieldRegistry::FieldNames(gold),
        (std::vector<std::string>{"enabled", "isOpen", "pairId", "offset", "partner", "shine"}));
}

TEST_F(FieldRegistryTest, ClassNamesMatchWithAndWithoutNamespaces) {
    auto& plain = object->AddComponent<game::Plain>();
    EXPECT_EQ(FieldRegistry::DisplayName(plain), "Plain");
    EXPECT_TRUE(FieldRegistry::Matches(plain, "Plain"));
    EXPECT_TRUE(FieldRegistry::Matches(plain, plain.typeName()));
    EXPECT_FALSE(FieldRegistry::Matches(plain, "Lid"));
    // An unregistered component still shows whether it is enabled.
    EXPECT_EQ(FieldRegistry::ReadAll(plain), (json{{"enabled", true}}));
}

TEST_F(FieldRegistryTest, RegisteringANameAgainReplacesItsFields) {
    // The new list replaces the fixture's four entries instead of merging with them, so isOpen
    // becomes unknown while pairId still reads.
    engine::automation::ExposeFields<game::Lid>(
        "Lid", {engine::automation::Member("pairId", &game::Lid::pairId)});
    auto& lid = object->AddComponent<game::Lid>();
    json value;
    EXPECT_FALSE(FieldRegistry::Read(lid, "isOpen", value));
    EXPECT_TRUE(FieldRegistry::Read(lid, "pairId", value));
}

TEST_F(FieldRegistryTest, AThrowingGetterGivesAnErrorValueNotAnException) {
    engine::automation::ExposeFields<game::Plain>(
        "Plain",
        {{"broken", [](const game::Plain&) -> json { throw std::runtime_error("no value yet"); }}});
    auto& plain = object->AddComponent<game::Plain>();
    json value;
    // A getter that throws still counts as a known field: Read returns true and the exception's
    // text arrives as data.
    ASSERT_TRUE(FieldRegistry::Read(plain, "broken", value));
    EXPECT_EQ(value, (json{{"error", "no value yet"}}));
}

TEST_F(FieldRegistryTest, FindComponentCountsMatchesByIndex) {
    auto& first = object->AddComponent<game::Lid>();
    auto& second = object->AddComponent<game::GoldLid>();
    EXPECT_EQ(engine::automation::FindComponent(*object, "Lid", 0), &first);
    // The index counts matches from zero, and a GoldLid also matches "Lid", so it is number 1
    // here. Asked for as "GoldLid", the plain Lid is skipped and the same component is number 0.
    EXPECT_EQ(engine::automation::FindComponent(*object, "Lid", 1), &second);
    EXPECT_EQ(engine::automation::FindComponent(*object, "Lid", 2), nullptr);
    EXPECT_EQ(engine::automation::FindComponent(*object, "GoldLid", 0), &second);
}

}  // namespace
