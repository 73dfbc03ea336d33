/*
 * Ties an SDL window to the engine's frame loop. The constructor registers an input and a draw
 * hook, then brings up video, window and renderer in that order, stopping at the first failure.
 * The input hook passes polled events to HandleEvent, which feeds PointerQueue, BackKey and the
 * engine's pause and quit state; the draw hook builds list_, submits it and presents. Both
 * directions use letterbox_, so it must be refreshed whenever the screen or output size changes.
 * down_, downButton_ and finger_ carry one press across events until its release.
 */
#include "engine/backend/SdlBackend.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/backend/OffscreenTarget.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/input/BackKey.h"
#include "engine/input/PointerEvents.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Image.h"

namespace engine {
namespace {
// SDL's button numbers to the engine's: primary 0, secondary 1, middle 2; -1 for the rest.
int ButtonOf(Uint8 sdlButton) {
    // SDL numbers left, middle and right 1, 2 and 3, so the mapping swaps the last two and cannot
    // be a plain subtraction. PointerDown rejects the -1.
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// The file-backed textures that the sprites and images of `object` and below draw with.
void CollectTextures(const SceneObject& object, std::vector<std::shared_ptr<Texture>>& out) {
    // Components without a sprite, and sprites without a file-backed texture, are skipped. A
    // texture shared by several sprites is listed once, compared by pointer.
    for (const auto& component : object.components()) {
        const Sprite* sprite = nullptr;
        if (const auto* renderer = dynamic_cast<const SpriteRenderer*>(component.get()))
            sprite = renderer->sprite.get();
        else if (const auto* image = dynamic_cast<const Image*>(component.get()))
            sprite = image->sprite.get();
        if (sprite && sprite->texture && sprite->texture->fileBacked() &&
            std::find(out.begin(), out.end(), sprite->texture) == out.end())
            out.push_back(sprite->texture);
    }
    for (const auto& child : object.children()) CollectTextures(*child, out);
}

// A picture can be drawn without a decode once its pixels are in memory or a renderer holds it.
// One drawn while a load waits (by a loading screen, or a screenshot) is uploaded and its
// pixels released again, so both count.
bool Drawable(const Texture& t) {
    // SdlRenderer raises the residency count when it creates an SDL texture for the picture and
    // lowers it when it destroys that texture, so above zero means some renderer holds it.
    return t.pixelsReady() || *t.residency() > 0;
}

// A scene that draws pictures not yet in memory nor on the GPU waits until their decodes
// (started here on worker threads, if Load has not already) are done, so that its first
// drawn frame only uploads.
std::function<bool()> WaitForPictures(Scene& scene) {
    std::vector<std::shared_ptr<Texture>> textures;
    for (SceneObject* root : scene.GetRootObjects()) CollectTextures(*root, textures);
    // Only pictures that still need a decode are waited for; if none remain, the empty function
    // returned below means there is no wait.
    std::erase_if(textures, [](const std::shared_ptr<Texture>& t) { return Drawable(*t); });
    if (textures.empty()) return {};
    for (const auto& t : textures) t->Prefetch();
    // One that is neither any more (evicted meanwhile) is decoded ahead once more.
    return [textures = std::move(textures)] {
        // The loop does not stop at the first missing picture, so each one that is not drawable
        // gets its Prefetch on the same poll. The captured shared pointers keep the textures alive
        // while the load waits.
        bool ready = true;
        for (const std::shared_ptr<Texture>& t : textures) {
            if (Drawable(*t)) continue;
            t->Prefetch();
            ready = false;
        }
        return ready;
    };
}
}  // namespace

SdlBackend::SdlBackend(Engine& engine, SdlBackendSettings settings)
    : engine_(&engine), settings_(std::move(settings)), self_(std::make_shared<SdlBackend*>(this)) {
    // The hooks hold a weak pointer to a small shared box containing this, not this itself. Once
    // the destructor resets self_, lock() fails and the hooks do nothing. They are added before
    // anything below can fail, so an early return leaves them registered too.
    std::weak_ptr<SdlBackend*> weak = self_;
    engine.AddPhaseHook(FramePhase::Input, [weak] {
        if (auto self = weak.lock()) (*self)->PumpEvents();
    });
    engine.AddPhaseHook(FramePhase::Draw, [weak] {
        if (auto self = weak.lock()) (*self)->Present();
    });

    // The back key comes to the game as a key press instead of closing the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("SdlBackend: no video: ") + SDL_GetError());
        return;
    }
    videoInitialised_ = true;

    const int sw = Screen::width();
    const int sh = Screen::height();
    int ww = settings_.windowWidth;
    int wh = settings_.windowHeight;
    // If either size is missing, both are computed, which keeps the screen's proportions. A
    // 1080x1920 screen on a 1920x1080 desktop gives fit = min(1, 1.6, 0.50625), so the window is
    // 547x972. The cap of 1 stops small screens from being enlarged, and an unknown desktop size
    // leaves fit at 1.
    if (ww <= 0 || wh <= 0) {
        SDL_DisplayMode desktop;
        float fit = 1.0f;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
            fit = std::min({1.0f, 0.9f * static_cast<float>(desktop.w) / static_cast<float>(sw),
                            0.9f * static_cast<float>(desktop.h) / static_cast<float>(sh)});
        ww = std::max(1, static_cast<int>(std::lround(static_cast<float>(sw) * fit)));
        wh = std::max(1, static_cast<int>(std::lround(static_cast<float>(sh) * fit)));
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (settings_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, ww, wh, flags);
    if (!window_) {
        Log::Error(std::string("SdlBackend: cannot open a window: ") + SDL_GetError());
        return;
    }
    const Uint32 vsync = settings_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* sdl = nullptr;
    if (!settings_.softwareRenderer)
        sdl = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    // Reached both when the software renderer was asked for and when the accelerated one could not
    // be made. Vsync is not requested on this path.
    if (!sdl) sdl = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl) {
        Log::Error(std::string("SdlBackend: cannot make a renderer: ") + SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<SdlRenderer>(sdl);
    // The output size comes from the renderer, so this has to follow its creation.
    UpdateLetterbox();
    // Set only once a renderer exists; the destructor uses the same condition to clear it.
    SceneManager::SetLoadGate(WaitForPictures);
}

SdlBackend::~SdlBackend() {
    if (renderer_) SceneManager::SetLoadGate({});
    // Dropping self_ first makes the hooks inert before the things they use are torn down. The
    // renderer then goes before the window it draws on, and the video subsystem last, after the
    // screen saver setting has been restored through it.
    self_.reset();
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (screenSaverOff_) SDL_EnableScreenSaver();
    if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlBackend::UpdateLetterbox() {
    // Without a renderer both sizes stay 0, which Fit raises to 1.
    int ow = 0, oh = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_->sdl(), &ow, &oh);
    letterbox_ = Letterbox::Fit(Screen::width(), Screen::height(), ow, oh);
}

Vec2 SdlBackend::WindowToScreen(Vec2 windowPoint) const {
    // Output pixels per window coordinate (above 1 on high-density displays).
    float ratioX = 1, ratioY = 1;
    if (window_ && renderer_) {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(renderer_->sdl(), &ow, &oh);
        // A window with no area keeps the ratio at 1 instead of dividing by zero. With an 800x600
        // window and 1600x1200 output the ratio is 2, so the point (100, 50) becomes output pixel
        // (200, 100) before the letterbox is undone.
        if (ww > 0 && wh > 0) {
            ratioX = static_cast<float>(ow) / static_cast<float>(ww);
            ratioY = static_cast<float>(oh) / static_cast<float>(wh);
        }
    }
    return letterbox_.ToScreen({windowPoint.x * ratioX, windowPoint.y * ratioY});
}

void SdlBackend::PointerDown(Vec2 windowPoint, int button, Source source) {
    if (down_ != Source::None || button < 0) return;
    const Vec2 p = WindowToScreen(windowPoint);
    // The state below changes only after this test, so a press on a bar leaves down_ at None and
    // its later release is ignored by PointerUp.
    if (!letterbox_.OnScreen(p)) return;
    down_ = source;
    downButton_ = button;
    PointerQueue::Push({PointerEvent::Type::Down, p, button});
}

void SdlBackend::PointerMove(Vec2 windowPoint) {
    Vec2 p = WindowToScreen(windowPoint);
    // With nothing held this is hovering: positions on the bars are dropped, and button 0 is only
    // a filler. A held pointer is clamped instead, so a drag that leaves the screen keeps
    // reporting along its edge.
    if (down_ == Source::None) {
        if (letterbox_.OnScreen(p)) PointerQueue::Push({PointerEvent::Type::Move, p, 0});
        return;
    }
    PointerQueue::Push({PointerEvent::Type::Move, letterbox_.ClampToScreen(p), downButton_});
}

void SdlBackend::PointerUp(Vec2 windowPoint, int button, Source source) {
    // Source and button must both match the press, so releasing the right button during a left
    // drag, or a mouse release during a touch, does not end it.
    if (down_ != source || button != downButton_) return;
    down_ = Source::None;
    PointerQueue::Push(
        {PointerEvent::Type::Up, letterbox_.ClampToScreen(WindowToScreen(windowPoint)), button});
}

void SdlBackend::UpdatePaused() {
    const bool paused = minimised_ || focusLost_ || inBackground_;
    // Comparing with the engine's own flag means SetPaused and the trace run only on a real
    // change. If focus loss is followed by a minimise, the second event finds the engine already
    // paused and stops here.
    if (paused == engine_->paused()) return;
    engine_->SetPaused(paused);
    automation::Trace::Emit("app.pause", {{"paused", paused}});
}

void SdlBackend::HandleEvent(const SDL_Event& event) {
    // SDL reports finger positions as fractions of the window, so they are scaled to window
    // coordinates to share the mouse path: (0.5, 0.25) in an 800x600 window is (400, 150).
    auto fingerPoint = [this](const SDL_TouchFingerEvent& f) {
        int ww = 1, wh = 1;
        if (window_) SDL_GetWindowSize(window_, &ww, &wh);
        return Vec2{f.x * static_cast<float>(ww), f.y * static_cast<float>(wh)};
    };
    switch (event.type) {
        case SDL_QUIT:
            engine_->Quit();
            break;
        case SDL_APP_DIDENTERBACKGROUND:
            inBackground_ = true;
            UpdatePaused();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            inBackground_ = false;
            UpdatePaused();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focusLost_ = true;
                    UpdatePaused();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focusLost_ = false;
                    UpdatePaused();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimised_ = true;
                    UpdatePaused();
                    break;
                // Maximising a minimised window also brings it back, so both events clear the
                // flag.
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimised_ = false;
                    UpdatePaused();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                // The stored letterbox would otherwise still describe the old output size,
                // misplacing both drawing and pointer positions.
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateLetterbox();
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID)
                PointerDown(
                    {static_cast<float>(event.button.x), static_cast<float>(event.button.y)},
                    ButtonOf(event.button.button), Source::Mouse);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID)
                PointerUp({static_cast<float>(event.button.x), static_cast<float>(event.button.y)},
                          ButtonOf(event.button.button), Source::Mouse);
            break;
        // Mouse motion during a touch is dropped, since PointerMove does not check the source and
        // would drag the finger's pointer to the mouse.
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID && down_ != Source::Finger)
                PointerMove(
                    {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
            break;
        // Auto-repeats are skipped, so holding the key down counts as one press.
        case SDL_KEYDOWN:
            // Android's back key, and Esc where there is a keyboard instead.
            if (!event.key.repeat &&
                (event.key.keysym.sym == SDLK_AC_BACK || event.key.keysym.sym == SDLK_ESCAPE))
                BackKey::Push();
            break;
        case SDL_FINGERDOWN:
            if (down_ == Source::None) {
                // Recorded before PointerDown, which may still reject the press. A stale id does
                // no harm, because motion and release test down_ before comparing it.
                finger_ = event.tfinger.fingerId;
                PointerDown(fingerPoint(event.tfinger), 0, Source::Finger);
            }
            break;
        case SDL_FINGERMOTION:
            if (down_ == Source::Finger && event.tfinger.fingerId == finger_)
                PointerMove(fingerPoint(event.tfinger));
            break;
        case SDL_FINGERUP:
            if (down_ == Source::Finger && event.tfinger.fingerId == finger_)
                PointerUp(fingerPoint(event.tfinger), 0, Source::Finger);
            break;
        default:
            break;
    }
}

void SdlBackend::PumpEvents() {
    if (!videoInitialised_) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    // Checked after the queue is drained, so a quit requested while handling these events is seen
    // in the same pump.
    if (Application::quitRequested()) engine_->Quit();
    const bool neverSleep = Screen::sleepTimeout() == Screen::kNeverSleep;
    // screenSaverOff_ remembers the last state set, so SDL is called only on a change and the
    // destructor knows whether to turn the saver back on.
    if (neverSleep != screenSaverOff_) {
        if (neverSleep)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
        screenSaverOff_ = neverSleep;
    }
}

void SdlBackend::Present() {
    if (!renderer_) return;
    // The profile may have changed the screen since the last frame.
    if (letterbox_.screenWidth != Screen::width() || letterbox_.screenHeight != Screen::height())
        UpdateLetterbox();
    RenderSystem::BuildFrame(list_);
    renderer_->Submit(list_, letterbox_);
    SDL_RenderPresent(renderer_->sdl());
    // Counts frames presented here; the extra present in SaveWindowCapture is not included.
    ++presented_;
}

void SdlBackend::Run() {
    // The rate is handed over as a function, not a number, so the loop can ask for the current
    // value.
    engine_->Run([] { return Application::targetFrameRate(); });
}

bool SdlBackend::SaveScreenshot(const std::string& path) const {
    // The qualifier is needed: an unqualified call would find this member and recurse.
    return engine::SaveScreenshot(path);
}

bool SdlBackend::SaveWindowCapture(const std::string& path) {
    if (!renderer_) return false;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_->sdl(), &ow, &oh);
    // Sized by the renderer's output, not the window, as the two differ on high-density displays.
    // The format must match the one given to SDL_RenderReadPixels below.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, ow, oh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return false;
    // The back buffer is only defined between drawing and presenting: draw, read, present.
    RenderSystem::BuildFrame(list_);
    renderer_->Submit(list_, letterbox_);
    bool saved = SDL_RenderReadPixels(renderer_->sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                      surface->pixels, surface->pitch) == 0 &&
                 IMG_SavePNG(surface, path.c_str()) == 0;
    if (!saved)
        Log::Warning("SdlBackend: cannot capture the window to '" + path + "': " + SDL_GetError());
    // Presented even when the read or the save failed, so the submitted frame is still shown.
    SDL_RenderPresent(renderer_->sdl());
    SDL_FreeSurface(surface);
    return saved;
}

}  // namespace engine
