// The game as a player meets it, through the built app: launch to the title with its music,
// the menu screens and their fades by real taps, the settings switches and what they silence,
// what survives a restart, the start-up user properties, and the remote configuration from a
// local server, whichever way its fetch ends.
//
// Everything runs headless on the manual clock at 60 fps, so timings are frame counts: a fade
// of 0.3 s is 18 frames, the title music's 0.5 s delay is 30 frames of the audio clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppRunFixture.h"
#include "LocalHttpServer.h"
#include "LoopbackPorts.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kFps = 60;
constexpr int kFadeFrames = 18;           // UguiCanvas's 0.3 s fade
constexpr double kTitleMusicDelay = 0.5;  // the title music starts this long after it is asked for
constexpr const char* kStart = "2024-05-01T09:00:00Z";

// Conditions for "step" with "until".
using e2e::FieldIs;
using e2e::Shown;

// The summary of the sixteen values the remote-configuration holder logs after each fetch
// ("FirebaseRemoteConfigVariables...\nKey: value\n..."), as key -> value.
std::map<std::string, std::string> ParseSummary(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) values[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return values;
}

// What the summary reads when nothing remote is active: the game's compiled-in defaults.
const std::map<std::string, std::string> kDefaultSummary{
    {"Banner_on", "True"},
    {"Banner_adaptive", "False"},
    {"Banner_useTestId", "False"},
    {"Interstitial_on", "True"},
    {"Interstitial_startCount", "3"},
    {"Interstitial_retryInterval", "50"},
    {"Interstitial_useTestId", "False"},
    {"ReviewRequest_on", "True"},
    {"ReviewRequest_iosUseApi", "True"},
    {"ReviewRequest_retryInterval", "2880"},
    {"ReviewRequest_startCount", "3"},
    {"ReviewRequest_endCount", "3"},
    {"CommonDialog_contents", R"({"isDisplay": false})"},
    {"TrackingPermissionDialog_on", "False"},
    {"TrackingPermissionDialog_type", "0"},
    {"TrackingPermissionDialog_startCount", "2"},
};

class GameFlowTest : public e2e::AppRunFixture {
  protected:
    void SetUp() override {
        AppRunFixture::SetUp();
        // The clips are rendered by the build's `assets` target; without them every sound is
        // silent and the audio checks below would fail for the wrong reason.
        const fs::path title =
            fs::path(FYNDLE_APP_PATH).parent_path() / "assets" / "music" / "title.ogg";
        ASSERT_TRUE(fs::exists(title)) << title << " is missing: build the `assets` target";
    }

    // A driven run of the game's first scene. `settings` are the members of its settings file
    // (no remote-configuration source unless given); `data` names the run whose data folder
    // this one continues.
    std::unique_ptr<e2e::AppProcess> StartGame(const std::string& run,
                                               const json& settings = json::object(),
                                               const std::string& data = {},
                                               const std::string& time = kStart,
                                               std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--automation", "--settings",
                                         Settings(run + "-config", settings).string(), "--time",
                                         time};
        args.insert(args.end(), extra.begin(), extra.end());
        return Start(run, args, data);
    }

    // Taps an object; the answer (with the frame whose input delivers the tap, "startFrame").
    static json Tap(e2e::AppProcess& app, const std::string& object) {
        json answer = Do(app, {{"cmd", "tap"}, {"object", object}});
        EXPECT_EQ(answer["hits"], answer["object"])
            << "the tap on " << object << " lands elsewhere";
        return answer;
    }
    // Taps and runs the frame that delivers the tap; that frame.
    static int TapNow(e2e::AppProcess& app, const std::string& object) {
        json answer = Do(app, {{"cmd", "tap"}, {"object", object}, {"wait", true}});
        EXPECT_EQ(answer["hits"], answer["object"])
            << "the tap on " << object << " lands elsewhere";
        return answer["frame"].get<int>();
    }
    void Quit(e2e::AppProcess& app, const std::string& run) {
        Do(app, {{"cmd", "quit"}});
        EXPECT_EQ(app.Wait(), 0) << Stderr(run);
    }
    // Runs until the title screen is up; its frame.
    int ReachTitle(e2e::AppProcess& app, const std::string& run) {
        const int frame = StepUntil(app, Shown("CanvasTitle"));
        EXPECT_GE(frame, 0) << "the title never showed\n" << Stderr(run);
        return frame;
    }
    // Opens the settings from the title and waits until their frame has slid in.
    void OpenSettings(e2e::AppProcess& app) {
        TapNow(app, "CanvasTitle/FitArea/ButtonSettings");
        EXPECT_GE(
            StepUntil(app, FieldIs("CanvasSettings", "UguiCanvasSettings", "settingFrameAlpha", 1)),
            0);
    }

    // The remote-configuration summaries the run logged, parsed.
    static std::vector<std::map<std::string, std::string>> Summaries(
        const std::vector<json>& trace) {
        std::vector<std::map<std::string, std::string>> out;
        for (const json& line : Events(trace, "log"))
            if (line["msg"].get<std::string>().rfind("FirebaseRemoteConfigVariables...", 0) == 0)
                out.push_back(ParseSummary(line["msg"]));
        return out;
    }
    static std::vector<json> After(const std::vector<json>& events, int frame) {
        std::vector<json> out;
        for (const json& e : events)
            if (e["f"].get<int>() > frame) out.push_back(e);
        return out;
    }
};

// ---- launch -----------------------------------------------------------------------------------

TEST_F(GameFlowTest, LaunchReachesTheTitleAndItsMusicStartsHalfASecondAfterItShows) {
    auto app = StartGame("run");
    const int shown = ReachTitle(*app, "run");
    ASSERT_GE(shown, 0);
    const json time = Do(*app, {{"cmd", "time"}});

    const std::vector<json> trace = Trace("run");
    // The order of the start: the first scene, the fetch's end (no source here), the title.
    const std::vector<json> fetches = Events(trace, "remoteconfig.fetch");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0]["task"], "faulted");
    EXPECT_EQ(fetches[0]["error"], "no source is configured");
    const std::vector<json> titleLoads = Events(trace, "scene.loaded", "scene", "Title");
    ASSERT_EQ(titleLoads.size(), 1u);
    EXPECT_GE(titleLoads[0]["f"].get<int>(), fetches[0]["f"].get<int>());
    EXPECT_EQ(Events(trace, "scene.loaded").at(0)["scene"], "Main");

    // The title comes up at once, without a fade, and the title music is scheduled in that
    // very frame, to begin 0.5 s later on the audio clock.
    std::vector<json> shows = Events(trace, "canvas.show", "name", "CanvasTitle");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0]["f"], shown);
    EXPECT_FALSE(shows[0].contains("fade"));
    const std::vector<json> music = Events(trace, "audio.playScheduled");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]["clip"], "title");
    EXPECT_EQ(music[0]["source"], "SoundManager");
    EXPECT_EQ(music[0]["f"], shown);
    EXPECT_NEAR(music[0]["dsp"].get<double>(), time["dspTime"].get<double>(), 1e-9);
    EXPECT_NEAR(music[0]["at"].get<double>() - music[0]["dsp"].get<double>(), kTitleMusicDelay,
                1e-9);
    EXPECT_EQ(Get(*app, "SoundManager", "SoundManager", "music"), "title");

    // And it is heard from then on: the music source's position stays at 0 until the frame
    // before the start, and a second after the start it has played about a second.
    const int startFrame = shown + static_cast<int>(std::lround(kTitleMusicDelay * kFps));
    Step(*app, startFrame - 1 - shown);
    EXPECT_EQ(Get(*app, "SoundManager", "AudioSource", "time"), 0.0);
    Step(*app, 1 + kFps);
    EXPECT_NEAR(Get(*app, "SoundManager", "AudioSource", "time").get<double>(), 1.0, 2.0 / kFps);
    EXPECT_EQ(Get(*app, "SoundManager", "SoundManager", "musicPlaying"), true);
    Quit(*app, "run");
    EXPECT_TRUE(Errors(Trace("run")).empty()) << Errors(Trace("run"))[0];
}

// ---- the menu screens -------------------------------------------------------------------------

TEST_F(GameFlowTest, EveryScreenChangeFadesOutThenInAndTakesSixTenthsOfASecond) {
    struct Change {
        const char* button;
        const char* from;
        const char* to;
        const char* sound;
    };
    const Change changes[] = {
        {"CanvasTitle/FitArea/ButtonStart", "CanvasTitle", "CanvasGameSelect", "button_main"},
        {"CanvasGameSelect/FitArea/ButtonGame02", "CanvasGameSelect", "CanvasStageSelectGame02",
         "button_main"},
        {"CanvasStageSelectGame02/FitArea/ButtonBack", "CanvasStageSelectGame02",
         "CanvasGameSelect", "button_cancel"},
        {"CanvasGameSelect/FitArea/ButtonBack", "CanvasGameSelect", "CanvasTitle", "button_cancel"},
    };
    auto app = StartGame("run");
    ASSERT_GE(ReachTitle(*app, "run"), 0);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.button);
        const json tap = Tap(*app, c.button);
        const int s = tap["startFrame"].get<int>();
        // Frame by frame from the tap's frame: the screen left stops taking input at once; the
        // next one is not up, and no screen is, until the change is over.
        int arrived = -1;
        for (int frame = s; frame <= s + 2 * kFadeFrames + 2 && arrived < 0; ++frame) {
            Step(*app, 1);
            EXPECT_EQ(Get(*app, c.from, "UguiCanvas", "interactable"), false) << "frame " << frame;
            if (Get(*app, c.to, "UguiCanvas", "shown") == true)
                arrived = frame;
            else
                EXPECT_EQ(Get(*app, "TitleController", "TitleController", "shownScreen"), "")
                    << "frame " << frame;
        }
        EXPECT_EQ(Get(*app, "TitleController", "TitleController", "shownScreen"), c.to);
        EXPECT_EQ(Get(*app, c.from, "UguiCanvas", "hidden"), true);

        const std::vector<json> trace = Trace("run");
        const std::vector<json> hides = After(Events(trace, "canvas.hide", "name", c.from), s - 1);
        ASSERT_EQ(hides.size(), 1u);
        EXPECT_EQ(hides[0]["f"], s);
        EXPECT_EQ(hides[0]["fade"], 0.3);
        const std::vector<json> shows = After(Events(trace, "canvas.show", "name", c.to), s - 1);
        ASSERT_EQ(shows.size(), 1u);
        EXPECT_EQ(shows[0]["fade"], 0.3);
        const std::vector<json> sounds = After(Events(trace, "audio.oneShot"), s - 1);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0]["clip"], c.sound);
        EXPECT_EQ(sounds[0]["f"], s);
        // The new screen starts to fade in once the old one is gone, 0.3 s after the tap, and
        // is up 0.3 s later. The frame clock's delta is 1/60 s only to within its last bits,
        // so a fade's end can fall one frame either side of the exact count.
        const int fadeIn = shows[0]["f"].get<int>();
        EXPECT_NEAR(fadeIn - s, kFadeFrames, 1) << "fade-out frames";
        ASSERT_GE(arrived, 0) << "the screen did not come up";
        EXPECT_NEAR(arrived - fadeIn, kFadeFrames, 1) << "fade-in frames";
        EXPECT_NEAR(arrived - s, 2 * kFadeFrames, 1) << "frames of the whole change";
    }
    EXPECT_EQ(Get(*app, "TitleController", "TitleController", "selectedStageSelectGame"),
              "CanvasStageSelectGame02");
    // The music scheduled at launch is the only one: screen changes leave it playing.
    Quit(*app, "run");
    EXPECT_EQ(Events(Trace("run"), "audio.playScheduled").size(), 1u);
    EXPECT_TRUE(Events(Trace("run"), "audio.stop").empty());
}

// ---- the settings switches --------------------------------------------------------------------

TEST_F(GameFlowTest,
       TheMusicSwitchStopsTheMusicAtOnceAndStartsTheTitleMusicHalfASecondAfterItIsOn) {
    auto app = StartGame("run");
    ASSERT_GE(ReachTitle(*app, "run"), 0);
    OpenSettings(*app);
    EXPECT_EQ(Get(*app, "ToggleMusic", "UguiCheckToggle", "isOn"), true);

    const int off = TapNow(*app, "ToggleMusic");
    EXPECT_EQ(Get(*app, "SoundManager", "SoundManager", "musicPlaying"), false);
    EXPECT_EQ(Get(*app, "GameManager", "GameManager", "isMusicOn"), false);
    EXPECT_EQ(Get(*app, "ToggleMusic", "UguiCheckToggle", "checked"), false);
    EXPECT_EQ(Do(*app, {{"cmd", "pref"}, {"key", "prefKeyMusicOn"}})["value"], 0);
    Step(*app, kFps);  // a second of silence: nothing starts it again
    EXPECT_EQ(Get(*app, "SoundManager", "SoundManager", "musicPlaying"), false);

    const int on = TapNow(*app, "ToggleMusic");
    const json time = Do(*app, {{"cmd", "time"}});
    EXPECT_EQ(Get(*app, "GameManager", "GameManager", "isMusicOn"), true);
    EXPECT_EQ(Get(*app, "ToggleMusic", "UguiCheckToggle", "checked"), true);
    EXPECT_EQ(Do(*app, {{"cmd", "pref"}, {"key", "prefKeyMusicOn"}})["value"], 1);
    // Not heard before the half second is over, heard after it.
    Step(*app, static_cast<int>(std::lround(kTitleMusicDelay * kFps)) - 1);
    EXPECT_EQ(Get(*app, "SoundManager", "AudioSource", "time"), 0.0);
    Step(*app, 3);
    EXPECT_GT(Get(*app, "SoundManager", "AudioSource", "time").get<double>(), 0.0);
    Quit(*app, "run");

    const std::vector<json> trace = Trace("run");
    const std::vector<json> stops = Events(trace, "audio.stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]["f"], off);
    EXPECT_EQ(stops[0]["clip"], "title");
    const std::vector<json> plays = After(Events(trace, "audio.playScheduled"), off);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]["f"], on);
    EXPECT_EQ(plays[0]["clip"], "title");
    EXPECT_NEAR(plays[0]["dsp"].get<double>(), time["dspTime"].get<double>(), 1e-9);
    EXPECT_NEAR(plays[0]["at"].get<double>() - plays[0]["dsp"].get<double>(), kTitleMusicDelay,
                1e-9);
}

TEST_F(GameFlowTest, WithSoundEffectsOffEveryButtonIsSilentAndTheSwitchIsHeardOnlyGoingOff) {
    auto app = StartGame("run");
    ASSERT_GE(ReachTitle(*app, "run"), 0);
    OpenSettings(*app);

    // The switch's own sound is asked for under the state before the change: going off is still
    // heard, coming on is not.
    struct Flip {
        bool onAfter;
        bool heard;
    };
    const Flip flips[] = {{false, true}, {true, false}, {false, true}};
    int lastFlip = 0;
    for (const Flip& flip : flips) {
        const int frame = TapNow(*app, "ToggleSE");
        SCOPED_TRACE("flip at frame " + std::to_string(frame));
        EXPECT_EQ(Get(*app, "ToggleSE", "UguiCheckToggle", "isOn"), flip.onAfter);
        EXPECT_EQ(Get(*app, "GameManager", "GameManager", "isSEOn"), flip.onAfter);
        EXPECT_EQ(Do(*app, {{"cmd", "pref"}, {"key", "prefKeySEOn"}})["value"],
                  flip.onAfter ? 1 : 0);
        const std::vector<json> sounds = After(Events(Trace("run"), "audio.oneShot"), frame - 1);
        EXPECT_EQ(sounds.size(), flip.heard ? 1u : 0u);
        if (!sounds.empty()) {
            EXPECT_EQ(sounds[0]["f"], frame);
        }
        lastFlip = frame;
    }

    // Now off: every button, the settings' own close buttons included, does its work in silence.
    struct Press {
        const char* button;
        json until;  // what the press leads to
    };
    const json settingsHidden = FieldIs("CanvasSettings", "UguiCanvas", "hidden", true);
    const json creditView = FieldIs("CanvasSettings", "UguiCanvasSettings", "view", "credit");
    const Press presses[] = {
        {"CanvasSettings/Settings/FitArea/Frame/ButtonClose", settingsHidden},
        {"CanvasTitle/FitArea/ButtonStart", Shown("CanvasGameSelect")},
        {"CanvasGameSelect/FitArea/ButtonGame02", Shown("CanvasStageSelectGame02")},
        {"CanvasStageSelectGame02/FitArea/ButtonBack", Shown("CanvasGameSelect")},
        {"CanvasGameSelect/FitArea/ButtonBack", Shown("CanvasTitle")},
        {"CanvasTitle/FitArea/ButtonSettings", Shown("CanvasSettings")},
        {"ButtonCredit", creditView},
        {"CanvasSettings/Credit/FitArea/Frame/ButtonClose", settingsHidden},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.button);
        // Let anything still moving settle, so the button is there to be hit.
        Step(*app, 2 * kFadeFrames);
        TapNow(*app, press.button);
        EXPECT_GE(StepUntil(*app, press.until, 120), 0) << "the press did not do its work";
    }
    Quit(*app, "run");
    const std::vector<json> trace = Trace("run");
    const std::vector<json> heard = After(Events(trace, "audio.oneShot"), lastFlip);
    EXPECT_TRUE(heard.empty()) << heard.size()
                               << " sounds, the first: " << (heard.empty() ? "" : heard[0].dump());
    // The music is another switch: it kept playing throughout.
    EXPECT_TRUE(Events(trace, "audio.stop").empty());
}

// ---- what a restart keeps ---------------------------------------------------------------------

TEST_F(GameFlowTest, TheSwitchesAndThePlayTimeSurviveARestart) {
    int quitFrame = 0;
    {
        auto app = StartGame("first");
        ASSERT_GE(ReachTitle(*app, "first"), 0);
        OpenSettings(*app);
        TapNow(*app, "ToggleMusic");
        TapNow(*app, "ToggleSE");
        // Two minutes and five seconds in the foreground, on the wall clock.
        Do(*app, {{"cmd", "clock"}, {"advance", 125}});
        quitFrame = Do(*app, {{"cmd", "quit"}})["frame"].get<int>();
        EXPECT_EQ(app->Wait(), 0) << Stderr("first");
    }
    const std::string played = std::to_string(125 + quitFrame / kFps);
    const std::vector<json> saved =
        Events(Trace("first"), "pref.set", "key", "prefKeyPlayTimeSeconds");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back()["value"], played);

    // Two days later, on the same data folder.
    auto app = StartGame("second", json::object(), "first", "2024-05-03T09:00:00Z");
    struct Pref {
        const char* key;
        json value;
    };
    const Pref prefs[] = {
        {"prefKeyMusicOn", 0}, {"prefKeySEOn", 0}, {"prefKeyPlayTimeSeconds", played}};
    for (const Pref& p : prefs) {
        const json answer = Do(*app, {{"cmd", "pref"}, {"key", p.key}});
        EXPECT_EQ(answer["exists"], true) << p.key;
        EXPECT_EQ(answer["value"], p.value) << p.key;
    }
    EXPECT_EQ(Get(*app, "GameManager", "GameManager", "isMusicOn"), false);
    EXPECT_EQ(Get(*app, "GameManager", "GameManager", "isSEOn"), false);
    ASSERT_GE(ReachTitle(*app, "second"), 0);
    OpenSettings(*app);  // silent, as is everything below
    EXPECT_EQ(Get(*app, "ToggleMusic", "UguiCheckToggle", "isOn"), false);
    EXPECT_EQ(Get(*app, "ToggleSE", "UguiCheckToggle", "isOn"), false);
    Step(*app, kFps);
    Quit(*app, "second");

    const std::vector<json> trace = Trace("second");
    EXPECT_TRUE(Events(trace, "audio.playScheduled").empty()) << "music played with the switch off";
    EXPECT_TRUE(Events(trace, "audio.oneShot").empty()) << "a sound played with the switch off";
    // The start-up properties carry what the first run left: the play time, the first start.
    std::map<std::string, std::string> properties;
    for (const json& p : Events(trace, "analytics.userProperty"))
        if (p["f"] == 0) properties[p["name"]] = p["value"];
    EXPECT_EQ(properties["play_time_minutes"], std::to_string((125 + quitFrame / kFps) / 60));
    EXPECT_EQ(properties["since_first_boot_days"], "2");
    EXPECT_EQ(properties["since_first_boot_minutes"], "2880");
}

// ---- the start-up user properties -------------------------------------------------------------

TEST_F(GameFlowTest, AFirstRunSendsItsStartupUserPropertiesBeforeTheFirstSceneAndLogsThem) {
    struct Device {
        const char* profile;
        const char* aspectRatio;  // width / height of its screen
    };
    const Device devices[] = {{"desktop", "0.5625"}, {"android-phone-ja", "0.4615385"}};
    for (const Device& device : devices) {
        SCOPED_TRACE(device.profile);
        const std::string run = device.profile;
        auto app = StartGame(run, json::object(), {}, kStart, {"--profile", device.profile});
        ASSERT_GE(ReachTitle(*app, run), 0);
        Quit(*app, run);

        const std::vector<std::pair<std::string, std::string>> expected = {
            {"app_version", Trace(run).front()["version"]},
            {"aspect_ratio", device.aspectRatio},
            {"since_first_boot_days", "0"},
            {"since_first_boot_minutes", "0"},
            {"play_time_minutes", "0"},
        };
        // In the trace: in this order, in frame 0, before the first scene has loaded.
        const std::vector<json> trace = Trace(run);
        const std::vector<json> properties = Events(trace, "analytics.userProperty");
        ASSERT_GE(properties.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(properties[i]["name"], expected[i].first);
            EXPECT_EQ(properties[i]["value"], expected[i].second) << expected[i].first;
            EXPECT_EQ(properties[i]["f"], 0);
        }
        std::size_t firstScene = 0;
        while (firstScene < trace.size() && trace[firstScene]["ev"] != "scene.loaded") ++firstScene;
        std::size_t lastProperty = 0;
        for (std::size_t i = 0; i < trace.size(); ++i)
            if (trace[i]["ev"] == "analytics.userProperty" && trace[i]["f"] == 0) lastProperty = i;
        EXPECT_LT(lastProperty, firstScene);
        EXPECT_EQ(Events(trace, "pref.set", "key", "prefKeyFirstBootDateTimeUTCStr").size(), 1u);

        // In the log in the data folder: the same, stamped with the start's wall-clock time.
        std::vector<json> log;
        std::istringstream lines(ReadText(DataDir(run) / "analytics.jsonl"));
        for (std::string line; std::getline(lines, line);)
            log.push_back(json::parse(line, nullptr, false));
        ASSERT_GE(log.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(log[i]["type"], "user_property");
            EXPECT_EQ(log[i]["name"], expected[i].first);
            EXPECT_EQ(log[i]["value"], expected[i].second);
            EXPECT_EQ(log[i]["ts"], "2024-05-01T09:00:00.0000000Z");
        }
    }
}

// ---- the remote configuration -----------------------------------------------------------------

// A configuration server on a free loopback port. `hold` makes it keep every answer back until
// Release (or its destruction), which a fetch with a short time-out gives up on.
class ConfigServer {
  public:
    ConfigServer(int status, std::string body, bool hold = false)
        : hold_(hold), server_([this, status, body = std::move(body)](httplib::Server& s) {
              s.Get("/remote.json",
                    [this, status, body](const httplib::Request&, httplib::Response& response) {
                        ++requests_;
                        if (hold_) {
                            std::unique_lock<std::mutex> lock(mutex_);
                            released_.wait_for(lock, std::chrono::seconds(20),
                                               [this] { return release_; });
                        }
                        response.status = status;
                        response.set_content(body, "application/json");
                    });
          }) {}
    ~ConfigServer() { Release(); }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    std::string url() const { return server_.Url("/remote.json"); }
    int requests() const { return requests_; }

  private:
    std::atomic<int> requests_{0};
    const bool hold_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    // Last: stopped first, after Release let a held answer go.
    testing_support::LocalHttpServer server_;
};

// A port that refuses connections (see LoopbackPorts.h), as the address of a configuration.
struct RefusingPort {
    testing_support::RefusedPort port;
    std::string url() const { return port.site() + "/remote.json"; }
};

// Test mode: the log stays on (so the holder's summary of the values is traced) and every
// start fetches afresh, within 3 s.
json TestModeSettings(const std::string& source) {
    return {{"testMode", true}, {"remoteConfigSource", source}};
}

TEST_F(GameFlowTest, AFetchedConfigurationIsActivatedAndTheNextRunStartsWithIt) {
    const std::string document =
        R"({"parameters":{"Banner_on":false,"Interstitial_startCount":7,"ReviewRequest_retryInterval":"1440"}})";
    {
        ConfigServer server(200, document);
        auto app = StartGame("first", TestModeSettings(server.url()));
        ASSERT_GE(ReachTitle(*app, "first"), 0);
        Step(*app, 2);  // the activation was started, not awaited, before the title
        Quit(*app, "first");
        EXPECT_EQ(server.requests(), 1);
    }
    const std::vector<json> first = Trace("first");
    const std::vector<json> fetches = Events(first, "remoteconfig.fetch");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0]["task"], "completed") << fetches[0].dump();
    EXPECT_EQ(fetches[0]["status"], "success");
    const std::vector<json> activations = Events(first, "remoteconfig.activate");
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0]["changed"], true);
    EXPECT_EQ(Events(first, "scene.loaded", "scene", "Title").size(), 1u);

    // The second run cannot reach any server: what it reads is what the first one activated.
    const RefusingPort refusing;
    auto app = StartGame("second", TestModeSettings(refusing.url()), "first");
    ASSERT_GE(ReachTitle(*app, "second"), 0);
    Quit(*app, "second");
    const std::vector<json> second = Trace("second");
    ASSERT_EQ(Events(second, "remoteconfig.fetch").size(), 1u);
    EXPECT_EQ(Events(second, "remoteconfig.fetch")[0]["task"], "faulted");
    const auto summaries = Summaries(second);
    ASSERT_EQ(summaries.size(), 1u);
    std::map<std::string, std::string> expected = kDefaultSummary;
    expected["Banner_on"] = "False";
    expected["Interstitial_startCount"] = "7";
    expected["ReviewRequest_retryInterval"] = "1440";
    EXPECT_EQ(summaries[0], expected);
}

struct Failure {
    const char* name;
    int status;  // of the server's answer; 0: no server at all
    const char* body;
    bool slow;          // the answer comes only after the fetch's time-out
    const char* error;  // a piece of the fetch's error text
};

// gtest names the case by this instead of dumping the struct's bytes.
void PrintTo(const Failure& failure, std::ostream* out) {
    *out << failure.name;
}

class RemoteConfigFailureTest : public GameFlowTest,
                                public ::testing::WithParamInterface<Failure> {};

TEST_P(RemoteConfigFailureTest, EndsAtTheTitleWithTheDefaultsAndCallsBackOnce) {
    const Failure& f = GetParam();
    std::unique_ptr<ConfigServer> server;
    if (f.status != 0) server = std::make_unique<ConfigServer>(f.status, f.body, f.slow);
    const RefusingPort refusing;
    const std::string url = server ? server->url() : refusing.url();

    auto app = StartGame("run", TestModeSettings(url));
    const int title = ReachTitle(*app, "run");
    ASSERT_GE(title, 0);
    // Well past the end of the fetch: nothing more comes of it.
    Step(*app, kFps);
    Quit(*app, "run");
    if (server) {
        server->Release();
        EXPECT_EQ(server->requests(), 1);
    }

    const std::vector<json> trace = Trace("run");
    const std::vector<json> fetches = Events(trace, "remoteconfig.fetch");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0]["task"], "faulted") << fetches[0].dump();
    EXPECT_EQ(fetches[0]["reason"], "error");
    EXPECT_EQ(fetches[0]["source"], url);
    EXPECT_NE(fetches[0]["error"].get<std::string>().find(f.error), std::string::npos)
        << fetches[0].dump();
    EXPECT_TRUE(Events(trace, "remoteconfig.activate").empty());
    const auto summaries = Summaries(trace);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0], kDefaultSummary);
    // The game manager's callback ran once: one title, shown once.
    EXPECT_EQ(Events(trace, "scene.loaded", "scene", "Title").size(), 1u);
    EXPECT_EQ(Events(trace, "canvas.show", "name", "CanvasTitle").size(), 1u);
    EXPECT_EQ(Events(trace, "audio.playScheduled").size(), 1u);
    EXPECT_TRUE(Errors(trace).empty()) << Errors(trace)[0];
}

INSTANTIATE_TEST_SUITE_P(
    FetchFailures, RemoteConfigFailureTest,
    ::testing::Values(Failure{"Unreachable", 0, "", false, "connect"},
                      Failure{"Slow", 200, R"({"parameters":{"Banner_on":false}})", true, "time"},
                      Failure{"ServerError", 500, "oops", false, "500"},
                      Failure{"NotJson", 200, "<html>not json</html>", false, "JSON"},
                      Failure{"NumberOutOfRange", 200,
                              R"({"parameters":{"Banner_on":false,"x":1e400}})", false, "JSON"}),
    [](const ::testing::TestParamInfo<Failure>& param) { return std::string(param.param.name); });

}  // namespace
