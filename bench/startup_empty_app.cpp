// The engine's empty app, the reference of startup_bench: it boots the engine the way fyndle17
// boots it headless (an Engine on the manual clock, the background-work wait of a headless
// run, the headless audio device, the input module's frame hooks), with one registered scene
// that holds nothing, runs the first frame, writes one line to stdout and exits. The parent
// takes the moment that line arrives as "first frame done". Links the engine, which carries
// every shared library fyndle17 loads; not the benchmark library.
#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/audio/Audio.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/InputInstall.h"
#include "engine/loop/Engine.h"

int main() {
    constexpr double kFrameDelta = 1.0 / 60.0;
    // As fyndle17 headless: frames wait (up to a limit) for the services' threads.
    engine::MainThread::AwaitBackgroundWork(std::chrono::milliseconds(5000));

    auto eng = std::make_unique<engine::Engine>();
    engine::Audio::Open(std::make_unique<engine::HeadlessAudioDevice>());
    engine::InstallInput(*eng);
    engine::SceneRegistry::Register("Empty", [](engine::Scene&) {});
    eng->Boot("Empty");
    eng->Step(kFrameDelta);

    const long long frames = engine::Time::frameCount();
    std::printf("{\"ok\":%s,\"frame\":%lld}\n", frames == 1 ? "true" : "false", frames);
    std::fflush(stdout);

    eng.reset();
    engine::Audio::Close();
    return frames == 1 ? 0 : 1;
}
