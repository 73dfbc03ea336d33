// AdsTest: the ads client and manager in a small first scene, on the manual clock, against the
// scripted ad network and a scripted remote configuration.
//
// The first scene holds a sound manager playing music (so the mute and unmute of an ad call are
// seen), the game manager (whose title and game controllers are recorders) and the
// remote-configuration holder; the ads client is made by its start-up hook's template, as the
// app does. Boot() loads it and runs until the title is up. Everything the client and manager
// log is kept with the real time of the frame and whether it came from the main thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GameTestFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/NativeBridge.h"
#include "engine/platform/Prefs.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/ads/GoogleMobileAdsManager.h"
#include "game/ads/RuntimeInitializer.h"
#include "game/core/GameManager.h"
#include "game/platform/PlatformUtility.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "game/remoteconfig/RuntimeInitializer.h"
#include "game/sound/SoundManager.h"
#include "game/startup/ServiceObjects.h"
#include "services/ads/ScriptedAdNetwork.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "services/remoteconfig/ScriptedRemoteConfig.h"

namespace ads_game_test {

namespace ads = services::ads;
using Tavrek::Fyndle17::GameManager;
using Tavrek::Helper::Ads::GoogleMobileAdsClient;
using Tavrek::Helper::Ads::GoogleMobileAdsManager;

// Log lines with the real time they were written at and the thread they came from.
class TimedLog final : public engine::LogSink {
  public:
    struct Line {
        std::string message;
        double at;
        bool mainThread;
    };
    explicit TimedLog(std::thread::id main) : main_(main) {}
    void Write(engine::LogLevel, std::string_view message) override {
        const bool onMain = std::this_thread::get_id() == main_;
        // The SDK thread's lines come while the main thread waits for them (the scripted
        // network delivers synchronously), so reading the clock there is safe.
        std::lock_guard lock(mutex_);
        lines_.push_back({std::string(message), engine::Time::realtimeSinceStartup(), onMain});
    }
    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The lines that begin with `prefix`.
    std::vector<Line> Starting(std::string_view prefix) const {
        std::vector<Line> out;
        for (const Line& l : lines())
            if (l.message.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    std::size_t Count(std::string_view message) const {
        std::size_t n = 0;
        for (const Line& l : lines()) n += l.message == message ? 1 : 0;
        return n;
    }
    std::optional<double> FirstAt(std::string_view message) const {
        for (const Line& l : lines())
            if (l.message == message) return l.at;
        return std::nullopt;
    }

  private:
    std::thread::id main_;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

class AdsTest : public testing_support::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        ForgetDevice();
        auto device =
            std::make_unique<engine::HeadlessAudioDevice>(engine::HeadlessAudioDevice::Settings{});
        ASSERT_TRUE(engine::Audio::Open(std::move(device)));
        timed = std::make_shared<TimedLog>(std::this_thread::get_id());
        engine::Log::AddSink(timed);
        network = std::make_shared<ads::ScriptedAdNetwork>();
        ads::MobileAds::SetInstance(network);
        network->Attach(eng());
        config = std::make_shared<services::remoteconfig::ScriptedRemoteConfig>();
        services::remoteconfig::RemoteConfig::SetInstance(config);
        Tavrek::Helper::Ads::RegisterAdsTemplates();
        engine::SceneRegistry::Register(
            "Title", [](engine::Scene& s) { s.CreateObject("TitleController"); });
        engine::SceneRegistry::Register("Game0101",
                                        [](engine::Scene& s) { s.CreateObject("GameController"); });
        auto& controllers = GameManager::sceneControllers();
        controllers.titleStart = [this](engine::SceneObject&) { Record("title.start"); };
        controllers.titleGameSelectStart = [this](engine::SceneObject&) { Record("title.select"); };
        controllers.gameStart = [this](engine::SceneObject& o) {
            Record("game.start:" + o.scene()->name());
        };
    }
    void TearDown() override {
        ads::MobileAds::SetInstance(nullptr);
        network->Shutdown();
        services::remoteconfig::RemoteConfig::SetInstance(nullptr);
        engine::Log::RemoveSink(timed);
        GameTest::TearDown();
        ForgetDevice();
    }
    static void ForgetDevice() {
        engine::NativeBridge::Reset();
        DisplayMetricsAndroid::Reset();
    }
    // Runs the rest of the test on the shipped profile `name` (devices/<name>.json).
    void UseProfile(const std::string& name) {
        auto loaded =
            engine::LoadDeviceProfile(std::string(FYNDLE_DEVICES_DIR) + "/" + name + ".json");
        ASSERT_TRUE(loaded.profile) << loaded.error;
        engine::Application::ApplyDeviceProfile(*loaded.profile);
        ForgetDevice();
    }
    void OnAudioEvent(const engine::AudioEvent& e) override {
        if (e.kind == engine::AudioEventKind::MuteOn) Record("mute");
        if (e.kind == engine::AudioEventKind::MuteOff) Record("unmute");
    }

    // The first scene's objects, then the ads client from its template; runs until the title
    // has started. `remote` are the activated remote values of this run.
    void Boot(services::remoteconfig::Parameters remote = {}) {
        Create(std::move(remote));
        ASSERT_TRUE(client);
        ASSERT_TRUE(RunUntil([this] { return Has("title.start"); }, 2.0));
        ASSERT_NE(manager(), nullptr);
    }
    // The objects only; nothing run yet.
    void Create(services::remoteconfig::Parameters remote = {}) {
        config->SetActive(std::move(remote));
        engine::SceneObject& soundObject = engine::SceneObject::Create("SoundManager");
        soundObject.AddComponent<engine::AudioSource>();
        sound = &soundObject.AddComponent<Tavrek::Fyndle17::SoundManager>();
        sound->bgms = {{"title", Clip("title")}};
        gm = &engine::SceneObject::Create("GameManager").AddComponent<GameManager>();
        gm->soundManager = sound;
        engine::SceneObject::Create("FirebaseRemoteConfigVariables")
            .AddComponent<Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables>(false);
        engine::SceneObject* object =
            Tavrek::Helper::CreateFromTemplate("GoogleMobileAdsClient", "RuntimeInitializer");
        client = object ? object->GetComponent<GoogleMobileAdsClient>() : nullptr;
        gm->playBGM("title", 0);
    }

    GoogleMobileAdsManager* manager() const {
        engine::SceneObject* o = engine::SceneObject::FindActive("GoogleMobileAdsManager");
        return o ? o->GetComponent<GoogleMobileAdsManager>() : nullptr;
    }
    std::vector<ads::AdCall> Loads(ads::AdFormat format) const {
        std::vector<ads::AdCall> out;
        for (const ads::AdCall& c : network->CallsOf(ads::AdCall::Op::Load))
            if (c.format == format) out.push_back(c);
        return out;
    }

    // Runs 1/60 s frames until `done` holds or `limit` seconds of real time have passed; the
    // real time at which it held.
    std::optional<double> RunUntil(const std::function<bool()>& done, double limit) {
        const double end = engine::Time::realtimeSinceStartup() + limit;
        for (;;) {
            if (done()) return engine::Time::realtimeSinceStartup();
            if (engine::Time::realtimeSinceStartup() >= end) return std::nullopt;
            Step();
        }
    }
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }
    double Now() const { return engine::Time::realtimeSinceStartup(); }

    void Record(const std::string& what) { events.push_back({what, Now()}); }
    bool Has(const std::string& what) const { return Count(what) > 0; }
    std::size_t Count(const std::string& what) const {
        return static_cast<std::size_t>(std::count_if(
            events.begin(), events.end(), [&](const auto& e) { return e.first == what; }));
    }
    std::optional<double> At(const std::string& what) const {
        for (const auto& e : events)
            if (e.first == what) return e.second;
        return std::nullopt;
    }

    std::shared_ptr<TimedLog> timed;
    std::shared_ptr<ads::ScriptedAdNetwork> network;
    std::shared_ptr<services::remoteconfig::ScriptedRemoteConfig> config;
    Tavrek::Fyndle17::SoundManager* sound = nullptr;
    GameManager* gm = nullptr;
    GoogleMobileAdsClient* client = nullptr;
    std::vector<std::pair<std::string, double>> events;
};

// Frames are 1/60 s: a time read at a frame is within a frame and a half of the one asked for.
inline constexpr double kFrameSlack = 1.5 / 60.0;

}  // namespace ads_game_test
