// The SDL window backend on SDL's dummy video driver (no display needed) and the headless
// backend: event translation, application state, presenting and screenshots.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlBackend.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/input/PointerEvents.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace {
using engine::PointerEvent;
using Type = engine::PointerEvent::Type;

class BackendTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        EngineTest::SetUp();
        engine::Application::ApplyDeviceProfile(
            engine::DeviceProfile{.screenWidth = 100, .screenHeight = 200});
        engine::PointerQueue::Clear();
        engine::SceneObject& cam = engine::SceneObject::Create("Main Camera");
        cam.transform().SetPosition({0, 0, -10});
        auto& camera = cam.AddComponent<engine::Camera>();
        camera.isMain = true;
        camera.orthographicSize = 10;  // 10 px per unit on a 200 px tall screen
        engine::SceneObject& sprite = engine::SceneObject::Create("sprite");
        sprite.AddComponent<engine::SpriteRenderer>(
            engine::Sprite::FromTexture(engine::Texture::Solid(20, 20, 255, 0, 0), "red", 10));
    }
    void TearDown() override {
        backend.reset();
        engine::PointerQueue::Clear();
        EngineTest::TearDown();
        engine::Application::ResetToDefaults();
    }
    // A 300x300 window: the 100x200 screen is scaled by 1.5 to 150x300, with 75 px bars left
    // and right.
    void MakeWindow() {
        backend = std::make_unique<engine::SdlBackend>(
            eng(),
            engine::SdlBackendSettings{
                .softwareRenderer = true, .windowWidth = 300, .windowHeight = 300, .hidden = true});
        ASSERT_TRUE(backend->ok());
    }
    void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y, e.motion.which = which;
        } else {
            e.button.x = x, e.button.y = y, e.button.button = button, e.button.which = which;
        }
        backend->HandleEvent(e);
    }
    void Finger(Uint32 type, float x, float y, SDL_FingerID id = 1) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.x = x, e.tfinger.y = y, e.tfinger.fingerId = id;
        backend->HandleEvent(e);
    }
    void Window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        backend->HandleEvent(e);
    }

    std::unique_ptr<engine::SdlBackend> backend;
    testing_support::Calls calls;
};

TEST_F(BackendTest, MouseIsOnePointerInScreenPixelsFromTheBottomLeft) {
    MakeWindow();
    Mouse(SDL_MOUSEBUTTONDOWN, 150, 150);                    // window centre -> screen centre
    Mouse(SDL_MOUSEMOTION, 225, 0);                          // top right corner of the screen
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_RIGHT);  // a second button: ignored
    Mouse(SDL_MOUSEBUTTONUP, 100, 100, SDL_BUTTON_RIGHT);
    Mouse(SDL_MOUSEMOTION, 10, 310);  // dragged onto the bar: clamped
    Mouse(SDL_MOUSEBUTTONUP, 10, 310);
    auto events = engine::PointerQueue::Drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], (PointerEvent{Type::Down, {50, 100}, 0}));
    EXPECT_EQ(events[1], (PointerEvent{Type::Move, {100, 200}, 0}));
    EXPECT_EQ(events[2], (PointerEvent{Type::Move, {0, 0}, 0}));
    EXPECT_EQ(events[3], (PointerEvent{Type::Up, {0, 0}, 0}));
}

TEST_F(BackendTest, ButtonsMapAndBarsDropPresses) {
    MakeWindow();
    Mouse(SDL_MOUSEBUTTONDOWN, 30, 150);  // on the left bar
    Mouse(SDL_MOUSEBUTTONUP, 30, 150);
    Mouse(SDL_MOUSEMOTION, 30, 150);  // a hover on the bar: nothing
    Mouse(SDL_MOUSEBUTTONDOWN, 150, 300, SDL_BUTTON_RIGHT);
    Mouse(SDL_MOUSEBUTTONUP, 150, 300, SDL_BUTTON_RIGHT);
    Mouse(SDL_MOUSEBUTTONDOWN, 150, 0, SDL_BUTTON_MIDDLE);
    Mouse(SDL_MOUSEBUTTONUP, 150, 0, SDL_BUTTON_MIDDLE);
    Mouse(SDL_MOUSEBUTTONDOWN, 150, 0, SDL_BUTTON_X1);  // not a pointer button
    Mouse(SDL_MOUSEMOTION, 150, 150);                   // hover on the screen, no button
    auto events = engine::PointerQueue::Drain();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], (PointerEvent{Type::Down, {50, 0}, 1}));
    EXPECT_EQ(events[1], (PointerEvent{Type::Up, {50, 0}, 1}));
    EXPECT_EQ(events[2], (PointerEvent{Type::Down, {50, 200}, 2}));
    EXPECT_EQ(events[3], (PointerEvent{Type::Up, {50, 200}, 2}));
    EXPECT_EQ(events[4], (PointerEvent{Type::Move, {50, 100}, 0}));
}

TEST_F(BackendTest, FirstFingerIsThePointerAndTouchMiceAreIgnored) {
    MakeWindow();
    Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 7);
    Mouse(SDL_MOUSEBUTTONDOWN, 150, 150, SDL_BUTTON_LEFT,
          SDL_TOUCH_MOUSEID);               // SDL's copy of the touch
    Finger(SDL_FINGERDOWN, 0.3f, 0.3f, 8);  // second finger: ignored
    Finger(SDL_FINGERMOTION, 0.3f, 0.3f, 8);
    Finger(SDL_FINGERMOTION, 0.75f, 1.0f, 7);
    Mouse(SDL_MOUSEMOTION, 20, 20);  // the mouse cannot move a touch
    Finger(SDL_FINGERUP, 0.3f, 0.3f, 8);
    Finger(SDL_FINGERUP, 0.75f, 1.0f, 7);
    auto events = engine::PointerQueue::Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (PointerEvent{Type::Down, {50, 100}, 0}));
    EXPECT_EQ(events[1], (PointerEvent{Type::Move, {100, 0}, 0}));
    EXPECT_EQ(events[2], (PointerEvent{Type::Up, {100, 0}, 0}));
}

TEST_F(BackendTest, FocusPausesAndCloseQuits) {
    MakeWindow();
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(eng().paused());
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(eng().paused());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Step();  // the Input hook pumps it
    EXPECT_TRUE(eng().quitRequested());
    EXPECT_TRUE(eng().hasQuit());
}

TEST_F(BackendTest, MinimisingAndRestoringIsOnePauseAndOneResume) {
    MakeWindow();
    engine::SceneObject::Create("listener").AddComponent<testing_support::Recorder>(&calls, "r");
    calls.clear();
    // What a desktop sends around a minimise and a restore; the focus moving alone pauses too.
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(eng().paused());
    Window(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(eng().paused()) << "restored, but another window has the focus";
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(eng().paused());
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(eng().paused()) << "still minimised";
    Window(SDL_WINDOWEVENT_RESTORED);
    EXPECT_FALSE(eng().paused());
    EXPECT_EQ(calls, (testing_support::Calls{"r.Pause(true)", "r.Pause(false)", "r.Pause(true)",
                                             "r.Pause(false)"}));
}

TEST_F(BackendTest, FramesArePresentedAndTheWindowCanBeCaptured) {
    MakeWindow();
    Frames(3);
    EXPECT_EQ(backend->presentedFrames(), 3);
    const testing_support::TempFolder folder("backend_test");
    const std::filesystem::path& dir = folder.path();
    const std::string capture = (dir / "window.png").string();
    ASSERT_TRUE(backend->SaveWindowCapture(capture));
    auto image = engine::Texture::Load(capture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 300);
    auto at = [&](int x, int y) {
        return &image->pixels()[static_cast<std::size_t>((y * 300 + x) * 4)];
    };
    EXPECT_EQ(at(150, 150)[0], 255);  // the red sprite in the middle, scaled by 1.5
    EXPECT_EQ(at(150, 150)[1], 0);
    EXPECT_EQ(at(10, 150)[0], 0);  // the bar

    const std::string shot = (dir / "screen.png").string();
    ASSERT_TRUE(backend->SaveScreenshot(shot));
    auto screen = engine::Texture::Load(shot);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->width(), 100);
    EXPECT_EQ(screen->height(), 200);
}

// A scene load in a window waits for its pictures' decodes. A picture that something already
// shown draws while the load waits (a loading screen's thumbnail of what is coming) is
// uploaded and its pixels released again: it counts as ready from then on, so the load ends
// once the rest has decoded.
TEST_F(BackendTest, ALoadEndsWhenAPictureItWaitsForIsDrawnMeanwhile) {
    MakeWindow();
    const testing_support::TempFolder folder("backend_gate_test");
    const auto writePng = [&](const char* name, int size) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
        auto* bytes = static_cast<uint8_t*>(s->pixels);
        uint32_t x = 12345;  // noise, so the decode takes a while
        for (int i = 0; i < s->pitch * size; ++i) {
            x = x * 1103515245u + 12345u;
            bytes[i] = static_cast<uint8_t>(x >> 24);
        }
        const std::string path = (folder.path() / name).string();
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
        SDL_FreeSurface(s);
        return path;
    };
    const std::string small = writePng("small.png", 32);
    const std::string large = writePng("large.png", 1024);
    engine::Texture::SetDecodeAhead(false);  // the load gate starts the decodes

    auto& preview = engine::SceneObject::Create("preview").AddComponent<engine::SpriteRenderer>();
    std::shared_ptr<engine::Texture> thumbnail;
    engine::SceneRegistry::Register("Next", [&](engine::Scene& scene) {
        thumbnail = engine::Texture::Load(small);
        auto board = engine::Texture::Load(large);
        scene.CreateObject("thumb").AddComponent<engine::SpriteRenderer>(
            engine::Sprite::FromTexture(thumbnail, "thumb", 10));
        scene.CreateObject("board").AddComponent<engine::SpriteRenderer>(
            engine::Sprite::FromTexture(board, "board", 100));
        preview.sprite = engine::Sprite::FromTexture(thumbnail, "preview", 10);
    });
    engine::SceneManager::LoadAsync("Next");
    // Bounded wait for the workers' decodes; each frame draws the preview.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!engine::SceneManager::GetSceneByName("Next") &&
           std::chrono::steady_clock::now() < deadline) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_FALSE(thumbnail->pixelsReady()) << "the preview's upload released its pixels";
    EXPECT_NE(engine::SceneManager::GetSceneByName("Next"), nullptr);
    preview.sprite = nullptr;
}

TEST_F(BackendTest, HooksGoInertWhenTheBackendIsGone) {
    MakeWindow();
    backend.reset();
    Frames(2);  // no crash, nothing presented
    SUCCEED();
}

TEST_F(BackendTest, HeadlessRendersOnDemandAndRunsUntilQuit) {
    engine::HeadlessBackend headless(eng());
    const engine::OffscreenTarget& frame = headless.RenderOffscreen();
    EXPECT_EQ(frame.width(), 100);
    EXPECT_EQ(frame.ReadPixel(50, 100), (engine::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(frame.ReadPixel(5, 5), (engine::Rgba8{0, 0, 0, 255}));

    engine::Application::SetTargetFrameRate(30);
    long long frames = headless.Run(1.0);
    EXPECT_EQ(frames, 30);
    int countdown = 5;
    eng().AddPhaseHook(engine::FramePhase::Draw, [&] {
        if (--countdown == 0) eng().Quit();
    });
    EXPECT_EQ(headless.Run(100.0), 5);
    EXPECT_TRUE(eng().hasQuit());
}

}  // namespace
