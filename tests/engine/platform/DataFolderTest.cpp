/*
 * Checks how the data folder is chosen: an explicit folder wins, then an absolute XDG_DATA_HOME,
 * then .local/share under HOME, with the application name appended to the last two. Both the
 * environment and DataFolder's own state belong to the whole process, so the fixture points them
 * at a scratch folder and undoes that after each test.
 */
#include "engine/platform/DataFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "TempFolder.h"
#include "engine/core/Assert.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

// Points HOME and XDG_DATA_HOME at a scratch folder and puts them back afterwards.
class DataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        temp_.emplace("data-folder-test");
        root_ = temp_->path();
        // Both values must be remembered before they are overwritten below.
        Remember("HOME", home_);
        Remember("XDG_DATA_HOME", xdg_);
        setenv("HOME", (root_ / "home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        DataFolder::Reset();
    }
    void TearDown() override {
        Restore("HOME", home_);
        Restore("XDG_DATA_HOME", xdg_);
        // DataFolder lets go of its folder before the scratch folder is released.
        DataFolder::Reset();
        temp_.reset();
    }

    std::optional<testing_support::TempFolder> temp_;
    fs::path root_;

  private:
    // An unset variable leaves the slot empty, so Restore can tell it from one set to an empty
    // string. The value is copied because a later setenv may invalidate the pointer.
    static void Remember(const char* name, std::optional<std::string>& slot) {
        if (const char* value = std::getenv(name)) slot = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            setenv(name, slot->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> home_;
    std::optional<std::string> xdg_;
};

TEST_F(DataFolderTest, ResolvesInOrderAndCreatesTheFolder) {
    struct Case {
        const char* name;
        const char* xdg;  // null: unset
        bool explicitFolder;
        fs::path expected;
    };
    const Case cases[] = {
        {"home fallback", nullptr, false, root_ / "home/.local/share/game"},
        {"empty xdg is ignored", "", false, root_ / "home/.local/share/game"},
        {"relative xdg is ignored", "relative/data", false, root_ / "home/.local/share/game"},
        {"xdg data home", "/placeholder", false, root_ / "xdg/game"},
        {"explicit folder wins over xdg", "/placeholder", true, root_ / "chosen/by/flag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset also drops the application name, so the name has to be set after it.
        DataFolder::Reset();
        DataFolder::SetApplicationName("game");
        if (!c.xdg) {
            unsetenv("XDG_DATA_HOME");
        } else if (std::string_view(c.xdg) == "/placeholder") {
            // This case needs an absolute path under the scratch folder, known only at run time,
            // so it is built here.
            setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
        } else {
            setenv("XDG_DATA_HOME", c.xdg, 1);
        }
        if (c.explicitFolder) DataFolder::Set(root_ / "chosen/by/flag");
        EXPECT_EQ(DataFolder::Path(), c.expected);
        // Path creates the folder, so it must be called first.
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
}

TEST_F(DataFolderTest, ClearingTheExplicitFolderReturnsToTheEnvironment) {
    DataFolder::SetApplicationName("game");
    DataFolder::Set(root_ / "chosen");
    // An empty path means no explicit folder.
    DataFolder::Set({});
    EXPECT_EQ(DataFolder::Path(), root_ / "home/.local/share/game");
}

// The explicit folder is used as given, with no name appended.
TEST_F(DataFolderTest, ExplicitFolderNeedsNoApplicationName) {
    DataFolder::Set(root_ / "chosen");
    EXPECT_EQ(DataFolder::Path(), root_ / "chosen");
}

TEST_F(DataFolderTest, MisuseAsserts) {
    ThrowOnAssert throwing;
    EXPECT_THROW(DataFolder::Path(), AssertionError);  // no name, no folder
    // A name must be one plain path component. Joining "/abs" to a base, for example, would
    // discard the base.
    for (const char* bad : {"", ".", "..", "a/b", "/abs"}) {
        EXPECT_THROW(DataFolder::SetApplicationName(bad), AssertionError) << bad;
    }
}

}  // namespace
}  // namespace engine
