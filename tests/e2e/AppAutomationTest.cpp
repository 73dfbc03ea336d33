// The built app, driven from outside through its automation protocol, headless: boot, find,
// step, tap, screenshot, quit; its command line; and that a run is reproducible from its seed
// and input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppRunFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every run here boots the sample scene (the app's first scene is the game's), driven.
class AppTest : public e2e::AppRunFixture {
  protected:
    // Hides the fixture's Start and calls it by its qualified name; an unqualified call would come
    // back here and recurse without end. The extra arguments follow the common ones.
    std::unique_ptr<e2e::AppProcess> Start(const std::string& run,
                                           std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--automation", "--scene", "Sample"};
        args.insert(args.end(), extra.begin(), extra.end());
        return AppRunFixture::Start(run, args);
    }
};

TEST_F(AppTest, FindsTheSampleSceneStepsAndReadsTheClocks) {
    auto app = Start("run");
    // No --seed was passed, so the seed of 1 expected below is the app's default.
    json info = app->Send({{"id", 1}, {"cmd", "info"}});
    ASSERT_EQ(info["ok"], true) << info.dump() << Stderr("run");
    EXPECT_EQ(info["seed"], 1);
    EXPECT_EQ(info["scene"], "Sample");
    EXPECT_EQ(info["headless"], true);
    EXPECT_EQ(info["screen"]["width"], 1080);

    json button = app->Send({{"id", 2}, {"cmd", "find"}, {"name", "Button"}});
    // The answer repeats the id of its request, which lets a driver match the two.
    EXPECT_EQ(button["id"], 2);
    EXPECT_EQ(button["exists"], true);
    EXPECT_EQ(button["active"], true);
    EXPECT_EQ(button["path"], "Canvas/Button");
    EXPECT_EQ(button["scene"], "Sample");
    EXPECT_NE(std::find(button["components"].begin(), button["components"].end(), "Button"),
              button["components"].end());
    EXPECT_GT(button["bounds"]["width"].get<double>(), 0);

    json step = app->Send({{"id", 3}, {"cmd", "step"}, {"frames", 30}});
    EXPECT_EQ(step["frames"], 30);
    json time = app->Send({{"id", 4}, {"cmd", "time"}});
    // 30 frames at 60 per second make 0.5 s. The real-time clock must agree within the same tiny
    // tolerance, so in a driven run it follows the frames and not the machine's speed.
    EXPECT_EQ(time["frame"], 30);
    EXPECT_NEAR(time["time"].get<double>(), 0.5, 1e-9);
    EXPECT_NEAR(time["realtimeSinceStartup"].get<double>(), 0.5, 1e-9);

    // A request for an unknown object is answered with ok false and does not end the app: the next
    // command still gets its answer.
    json bad = app->Send({{"id", 5}, {"cmd", "get"}, {"object", "Nobody"}, {"component", "X"}});
    EXPECT_EQ(bad["ok"], false);
    EXPECT_EQ(app->Send({{"id", 6}, {"cmd", "scenes"}})["scenes"][0]["name"], "Sample");

    json quit = app->Send({{"id", 7}, {"cmd", "quit"}});
    EXPECT_EQ(quit["ok"], true);
    EXPECT_EQ(app->Wait(), 0) << Stderr("run");
    // Read after Wait, when the process has ended and its closing line is in the file.
    std::vector<json> trace = Trace("run");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front()["ev"], "app.start");
    EXPECT_EQ(trace.front()["seed"], 1);
    EXPECT_EQ(Events(trace, "scene.loaded").at(0)["scene"], "Sample");
    EXPECT_EQ(trace.back()["ev"], "app.end");
    EXPECT_EQ(trace.back()["reason"], "quit");
}

TEST_F(AppTest, TappingTheSampleButtonShowsInItsFieldsItsTextAndTheTrace) {
    auto app = Start("run");
    // Sent without wait, so the answer names what the tap will hit and the frames stepped next
    // carry it out.
    json tap = app->Send({{"id", 1}, {"cmd", "tap"}, {"object", "Button"}});
    ASSERT_EQ(tap["ok"], true) << tap.dump() << Stderr("run");
    EXPECT_EQ(tap["hits"], "Canvas/Button");
    app->Send({{"id", 2}, {"cmd", "step"}, {"frames", 2}});
    json taps = app->Send({{"id", 3},
                           {"cmd", "get"},
                           {"object", "Button"},
                           {"component", "SampleTapCounter"},
                           {"field", "taps"}});
    EXPECT_EQ(taps["value"], 1);
    json label = app->Send({{"id", 4},
                            {"cmd", "get"},
                            {"object", "Canvas/Button/Label"},
                            {"component", "Text"},
                            {"field", "text"}});
    EXPECT_EQ(label["value"], "Tapped 1");
    app->Send({{"id", 5}, {"cmd", "quit"}});
    EXPECT_EQ(app->Wait(), 0);

    std::vector<json> trace = Trace("run");
    std::vector<json> tapped = Events(trace, "sample.tap");
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0]["taps"], 1);
    // The press and the counted tap both belong to frame 1, the first of the two frames stepped.
    EXPECT_EQ(tapped[0]["f"], 1);
    EXPECT_EQ(Events(trace, "input.down").at(0)["f"], 1);
    bool logged = false;
    // Other parts of the app may log too, so one matching line anywhere is enough.
    for (const json& line : Events(trace, "log"))
        logged |= line["msg"] == "sample: button tapped 1";
    EXPECT_TRUE(logged);
}

TEST_F(AppTest, ScreenshotWritesAPngOfTheProfilesScreen) {
    auto app = Start("run", {"--profile", "android-phone-ja"});
    app->Send({{"id", 1}, {"cmd", "step"}, {"frames", 5}});
    fs::path png = dir / "shot.png";
    json shot = app->Send({{"id", 2}, {"cmd", "screenshot"}, {"path", png.string()}});
    ASSERT_EQ(shot["ok"], true) << shot.dump() << Stderr("run");
    app->Send({{"id", 3}, {"cmd", "quit"}});
    EXPECT_EQ(app->Wait(), 0);

    std::ifstream in(png, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // The fixed start of a PNG takes 24 bytes: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then width and height at 4 each. This must stop the test on a shorter file, as the reads
    // below index without a check.
    ASSERT_GT(bytes.size(), 24u);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
    // PNG stores numbers with the highest byte first. A width of 1080 is the bytes 0, 0, 4, 56,
    // and 4 * 256 + 56 gives 1080 again.
    auto be32 = [&](std::size_t at) {
        return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    };
    EXPECT_EQ(be32(16), 1080);  // IHDR width
    EXPECT_EQ(be32(20), 2340);  // IHDR height
}

TEST_F(AppTest, TheSameInputAndSeedGiveTheSameTrace) {
    // Plays one fixed input under the given run name and returns its trace, with the parts that
    // may differ between runs removed or moved, so that two results can be compared line by line.
    auto script = [&](const std::string& run) {
        // --time: the game derives values from the date (the first start, for one).
        auto app = Start(run, {"--time", "2024-05-01T09:00:00Z"});
        app->Send({{"id", 1}, {"cmd", "step"}, {"frames", 20}});
        // With wait, the answer comes once the gesture is over, so the drag after it does not
        // overlap the tap.
        app->Send({{"id", 2}, {"cmd", "tap"}, {"object", "Button"}, {"hold", 2}, {"wait", true}});
        app->Send({{"id", 3},
                   {"cmd", "drag"},
                   {"from", {{"object", "Ball"}}},
                   {"to", {{"x", 300}, {"y", 300}}},
                   {"frames", 6},
                   {"wait", true}});
        app->Send({{"id", 4}, {"cmd", "tap"}, {"object", "Ball"}, {"wait", true}});
        app->Send({{"id", 5}, {"cmd", "run"}, {"seconds", 3}});
        app->Send({{"id", 6}, {"cmd", "quit"}});
        EXPECT_EQ(app->Wait(), 0) << Stderr(run);
        std::vector<json> trace = Trace(run);
        // The wall clock starts at the real time of each run: the one field that may differ.
        if (!trace.empty()) trace.front().erase("utc");
        // Lines from the services' threads come when those threads get there, so the frame
        // they carry varies; what they say, and their order, does not.
        for (json& line : trace)
            if (line.value("thread", "") == "worker") {
                // Erasing a key that a line does not have changes nothing, so no check is needed
                // first.
                line.erase("t");
                line.erase("rt");
                line.erase("f");
            }
        // Moves the worker lines behind all others, since where they fall among them depends on
        // thread timing. For example main A, worker W, main B becomes A, B, W. The stable form is
        // needed because the order inside both groups is part of what is compared.
        std::stable_partition(trace.begin(), trace.end(), [](const json& line) {
            return line.value("thread", "") != "worker";
        });
        return trace;
    };
    std::vector<json> first = script("first"), second = script("second");
    // Two nearly empty traces would also be equal, so the run must have left something to compare.
    ASSERT_GT(first.size(), 5u);
    // Has to stop the test on a mismatch, because the loop indexes the second trace by the length
    // of the first.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "line " << i;
    // Shows that the taps reached the button, so the equality covers handled input and not just
    // idle frames.
    EXPECT_FALSE(Events(first, "sample.tap").empty());
}

TEST_F(AppTest, TheEndOfInputEndsTheRunCleanly) {
    auto app = Start("run");
    app->Send({{"id", 1}, {"cmd", "step"}, {"frames", 3}});
    // Closes the app's input without a quit command, as happens when the driving program goes
    // away. No further line may come out, and the exit code is still 0.
    app->CloseInput();
    EXPECT_FALSE(app->ReadLine(30));
    EXPECT_EQ(app->Wait(), 0);
    std::vector<json> trace = Trace("run");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back()["reason"], "end of input");
    EXPECT_EQ(trace.back()["frames"], 4);  // the three asked for and the final one
}

TEST_F(AppTest, AScreenshotThatCannotBeWrittenIsAnErrorNotAnEmptyFile) {
    // Through the protocol: the answer says so.
    auto app = Start("run");
    app->Send({{"cmd", "step"}});
    // On Linux /dev/full can be opened but refuses every write for lack of space, so the failure
    // comes while writing and not on opening.
    json shot = app->Send({{"id", 1}, {"cmd", "screenshot"}, {"path", "/dev/full"}});
    EXPECT_EQ(shot["ok"], false) << shot.dump();
    app->Send({{"cmd", "quit"}});
    // A failed command does not fail the run: after a proper quit the exit code is still 0.
    EXPECT_EQ(app->Wait(), 0);

    // At the end of a run: a failing exit, and no 0-byte file left as if it were a picture.
    for (const std::string& target :
         {std::string("/dev/full"), (dir / "no-such-folder" / "end.png").string()}) {
        // Built directly and not through Start, which would add --automation; here the frame limit
        // ends the run and the screenshot follows from the command line. The two targets fail
        // differently: one on writing, the other because its folder does not exist.
        e2e::AppProcess end({"--headless", "--scene", "Sample", "--frames", "3", "--data-dir",
                             (dir / "data").string(), "--screenshot", target},
                            (dir / "end.stderr").string());
        ASSERT_TRUE(end.ok());
        EXPECT_EQ(end.Wait(), 1) << target;
        EXPECT_NE(Stderr("end").find("could not write the screenshot"), std::string::npos)
            << Stderr("end");
    }
    EXPECT_FALSE(fs::exists(dir / "no-such-folder" / "end.png"));
}

TEST_F(AppTest, ASecondInstanceOnADataFolderInUseStopsWithTwo) {
    auto first = Start("first");
    // Waiting for this answer makes sure the first instance is up and holds the data folder before
    // the second one starts; without it the two would race for the folder.
    ASSERT_EQ(first->Send({{"cmd", "step"}})["ok"], true);
    // Given the first run's data folder explicitly, since the clash depends on both using the same
    // one.
    e2e::AppProcess second({"--headless", "--scene", "Sample", "--frames", "3", "--data-dir",
                            DataDir("first").string()},
                           (dir / "second.stderr").string());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.Wait(), 2);
    EXPECT_NE(Stderr("second").find("in use by another running instance"), std::string::npos)
        << Stderr("second");
    // The first one runs on, and once it has ended the folder is free again.
    EXPECT_EQ(first->Send({{"cmd", "step"}})["ok"], true);
    first->Send({{"cmd", "quit"}});
    EXPECT_EQ(first->Wait(), 0);
    // The same arguments that were refused before now succeed, so the refusal came from the
    // running instance and not from the folder's contents.
    e2e::AppProcess third({"--headless", "--scene", "Sample", "--frames", "3", "--data-dir",
                           DataDir("first").string()},
                          (dir / "third.stderr").string());
    EXPECT_EQ(third.Wait(), 0) << Stderr("third");
}

TEST_F(AppTest, ANumberOutOfRangeInTheSettingsOrTheProfileExitsWithTwo) {
    const fs::path settings = dir / "settings.json";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the app reads it. 1e400 is well-formed JSON but lies beyond the largest double, about
    // 1.8e308.
    std::ofstream(settings) << R"({"testMode": false, "later": 1e400})";
    const fs::path profile = dir / "profile.json";
    std::ofstream(profile) << R"({"screenWidth": 1080, "screenHeight": 2340, "dpi": 1e400})";
    int n = 0;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--settings", settings.string()},
          std::vector<std::string>{"--profile", profile.string()}}) {
        // Numbered names, bad0 and bad1, give each run its own error file, so a message from one
        // cannot satisfy the check of the other.
        const std::string run = "bad" + std::to_string(n++);
        std::vector<std::string> all = {"--headless", "--frames", "3", "--data-dir",
                                        (dir / "data").string()};
        all.insert(all.end(), args.begin(), args.end());
        e2e::AppProcess app(all, (dir / (run + ".stderr")).string());
        ASSERT_TRUE(app.ok());
        EXPECT_EQ(app.Wait(), 2) << Stderr(run);
        EXPECT_NE(Stderr(run).find("JSON"), std::string::npos) << Stderr(run);
    }
}

TEST_F(AppTest, AHeadlessRunWithoutAutomationRunsItsLengthAndShootsTheEnd) {
    fs::path png = dir / "end.png";
    // Without automation nothing drives the app from outside, so --frames sets the length and Wait
    // needs no quit command.
    e2e::AppProcess app(
        {"--headless", "--scene", "Sample", "--frames", "45", "--seed", "3", "--data-dir",
         (dir / "data").string(), "--trace", (dir / "run.jsonl").string(), "--screenshot",
         png.string(), "--time", "2024-05-01T09:30:00Z"},
        (dir / "run.stderr").string());
    ASSERT_TRUE(app.ok());
    EXPECT_EQ(app.Wait(), 0) << Stderr("run");
    EXPECT_TRUE(fs::exists(png));
    std::vector<json> trace = Trace("run");
    ASSERT_FALSE(trace.empty());
    // The trace must open with the very time given by --time, not with the machine's clock.
    EXPECT_EQ(trace.front()["utc"], "2024-05-01T09:30:00Z");
    EXPECT_EQ(trace.front()["automation"], false);
    // Exactly the 45 frames asked for, with no extra closing frame as when the input of a driven
    // run ends.
    EXPECT_EQ(trace.back()["frames"], 45);
}

TEST_F(AppTest, CommandLineMistakesExitWithTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each entry holds one mistake and a piece of the message it must cause. Frames and seconds
    // both set the length of a run, so they cannot be combined. The last entry sends the trace to
    // standard output, which automation already uses for its answers.
    const Case cases[] = {
        {{"--headless", "--profile", "no-such-device"}, "no device profile 'no-such-device'"},
        {{"--headless", "--time", "yesterday"}, "yyyy-MM-ddTHH:mm:ssZ"},
        {{"--headless", "--frames", "3", "--seconds", "1"}, "excludes"},
        {{"--headless", "--scene", "Nowhere"}, "no scene named 'Nowhere'"},
        {{"--headless", "--automation", "--trace", "-"}, "standard output"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string run = "case" + std::to_string(n++);
        std::vector<std::string> args = c.args;
        // Added to every case, so that these runs too stay inside the test's own folder.
        args.insert(args.end(), {"--data-dir", (dir / "data").string()});
        e2e::AppProcess app(args, (dir / (run + ".stderr")).string());
        ASSERT_TRUE(app.ok());
        EXPECT_EQ(app.Wait(), 2) << c.says;
        // All cases share exit code 2, so the text is what ties a failure to its own mistake.
        EXPECT_NE(Stderr(run).find(c.says), std::string::npos) << Stderr(run);
    }
}

}  // namespace
