/*
 * Tests the opening of web addresses from end to end, with a shell script named xdg-open placed
 * first on PATH instead of the desktop's own opener. The fixture writes that script into a scratch
 * folder, and the script records its arguments in a file that OpenerArguments waits for and reads
 * back. Accepted addresses are judged by that record, refused ones by the return value, the
 * captured log and the absence of the file. PATH, the log and Application are state of the whole
 * process, so SetUp changes them and TearDown puts them back.
 */
#include "engine/platform/OpenUrl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The processes whose parent is this one, zombies included.
int ChildProcessCount() {
    int count = 0;
    const std::string self = std::to_string(::getpid());
    // With an error code, a /proc that cannot be opened gives an empty range and so a count of 0,
    // not an exception.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        // Entries that are not processes have no stat file, and a process may end between the
        // listing and the read; both are skipped.
        if (!std::getline(stat, text)) continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        // For "12 (a) b) Z 7 ..." the last parenthesis leaves " Z 7 ...", so state is "Z" and
        // parent is "7".
        std::istringstream rest(text.substr(close + 1));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self) ++count;
    }
    return count;
}

// A fake opener first on PATH that writes the number of its arguments, then each argument on
// a line of its own, to a file (through a rename, so a reader never sees half of it).
class OpenUrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Application::ResetToDefaults();
        Log::SetEnabled(true);
        Log::ClearSinks();
        Log::AddSink(log_);

        temp_.emplace("open-url");
        ASSERT_TRUE(temp_->ok());
        dir_ = temp_->path();
        out_ = dir_ / "argv";
        const fs::path script = dir_ / "xdg-open";
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before anything can run it.
        std::ofstream(script)
            << "#!/bin/sh\n"
            << "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
            << out_.string() << ".tmp'\n"
            << "mv '" << out_.string() << ".tmp' '" << out_.string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);

        // Copied into a string before setenv, which may invalidate the pointer. The old value
        // stays behind the scratch folder, so the script still finds mv.
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        ::setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
    }

    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        temp_.reset();
        Log::ClearSinks();
        Log::SetEnabled(false);
        Application::ResetToDefaults();
    }

    // The lines the fake opener wrote; empty when it did not run within a few seconds.
    std::vector<std::string> OpenerArguments() {
        // Seeing the file is enough to read it, because the script's rename makes it appear
        // complete.
        for (int i = 0; i < 5000 && !fs::exists(out_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<std::string> lines;
        std::ifstream in(out_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::shared_ptr<CaptureSink> log_ = std::make_shared<CaptureSink>();
    std::optional<testing_support::TempFolder> temp_;
    fs::path dir_;
    fs::path out_;
    std::string oldPath_;
};

TEST_F(OpenUrlTest, AHostileAddressArrivesAsOneArgumentAndRunsNothing) {
    // The quotes, semicolons, backquotes, substitution and redirection below would each matter to
    // a shell; if one took effect, this file would appear.
    const std::string marker = (dir_ / "executed").string();
    const std::string url = "https://example.com/a b;touch " + marker +
                            "; 'single' \"double\" $(touch " + marker + ") `touch " + marker +
                            "` | cat > " + marker + " & $HOME *";
    ASSERT_TRUE(OpenUrlWithSystem(url));
    // The leading "1" is the argument count: an address split at its spaces would give a larger
    // number.
    EXPECT_EQ(OpenerArguments(), (std::vector<std::string>{"1", url}));
    // Checked after OpenerArguments has waited, so the opener has had its chance to run.
    EXPECT_FALSE(fs::exists(marker));
    // The opener has ended; it must not stay behind as a zombie.
    for (int i = 0; i < 5000 && ChildProcessCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ChildProcessCount(), 0);
}

TEST_F(OpenUrlTest, TheInstalledOpenerServesApplicationOpenUrl) {
    InstallSystemUrlOpener();
    Application::OpenURL("https://example.com/page?x=1&y=2");
    // The installed opener is an addition: Application still records the address in its own list.
    EXPECT_EQ(Application::openedUrls(),
              (std::vector<std::string>{"https://example.com/page?x=1&y=2"}));
    EXPECT_EQ(OpenerArguments(),
              (std::vector<std::string>{"1", "https://example.com/page?x=1&y=2"}));
}

TEST_F(OpenUrlTest, OnlyWebStoreAndMailAddressesAreOpened) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.com/", true},
        {"HTTP://example.com", true},
        {"market://details?id=a.b", true},
        {"itms-apps://apps.apple.com/app/id1", true},
        {"mailto:someone@example.com", true},
        {"", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://x#Intent;end", false},
        {"data:text/html,hi", false},
        {"https:", false},
        {"https:///path", false},
        {"example.com", false},
        {"https://example.com/\n/x", false},
        {"mailto:", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableAddress(c.url), c.opened) << c.url;
    EXPECT_FALSE(OpenUrlWithSystem(""));
    EXPECT_FALSE(OpenUrlWithSystem("file:///etc/passwd"));
    EXPECT_TRUE(log_->Contains(LogLevel::Warning, "not a web, store or mail address"));
    // Refused before anything was started.
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(OpenUrlTest, AnAddressTheOpenerWouldTakeForAnOptionIsRefused) {
    EXPECT_FALSE(OpenUrlWithSystem("--help"));
    EXPECT_TRUE(log_->Contains(LogLevel::Warning, "begins with '-'"));
    // Refused before anything was started.
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(OpenUrlTest, AMissingOpenerIsAWarning) {
    const fs::path empty = dir_ / "empty";
    // PATH becomes this one empty folder, which also hides the fake opener from SetUp.
    fs::create_directory(empty);
    ::setenv("PATH", empty.c_str(), 1);
    // The failed start must reach the caller as false, not only the log.
    EXPECT_FALSE(OpenUrlWithSystem("https://example.com/"));
    EXPECT_TRUE(log_->Contains(LogLevel::Warning, "could not start xdg-open"));
    EXPECT_TRUE(log_->Contains(LogLevel::Warning, "https://example.com/"));
}

}  // namespace
}  // namespace engine
