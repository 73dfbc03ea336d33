// SdlBackend: the desktop presentation of the engine, and the manual of the backend module.
//
// Overview
//   SdlBackend   a resizable SDL2 window showing the device profile's screen, scaled to fit
//                (letterboxed, Letterbox.h), drawn by an SDL renderer (accelerated, or the
//                software one when asked or when no accelerated one exists); SDL's event pump
//                turned into engine input and application state.
//   HeadlessBackend  the same frame loop on the manual clock, no window; pictures on demand
//                off screen (HeadlessBackend.h).
//   OffscreenTarget  a software renderer on a memory surface: tests, screenshots.
//   SdlRenderer  the one DrawList-to-SDL path all of them share, so pixels match.
//   PointerEvents  the queue of raw pointer events the input module drains.
//
// Frame: the backend adds two phase hooks to the engine when made. Input: pumps SDL events
// (so make the backend before the input module adds its own Input hook, or pointer events
// reach it one frame late). Draw: builds the frame (RenderSystem::BuildFrame), submits it
// through the letterbox and presents. Run() is the live loop (Engine::Run paced to
// Application::targetFrameRate).
//
// Events: the mouse and the first finger are ONE pointer: a press starts it (left button or a
// touch: button 0; right: 1; middle: 2; other buttons are ignored), moves follow it, the
// release of the same button or finger ends it; presses of other buttons or fingers while it
// is down are ignored, and so are the mouse events SDL makes up from touches. A press on the
// letterbox bars is dropped; moves and the release of a held pointer are clamped onto the
// screen. Positions are profile pixels, origin bottom left. The application is paused
// (Engine::SetPaused, traced as "app.pause") while the window is minimised, has lost the focus,
// or the system sent it to the background, and resumes when none of these holds any more: a
// minimise (which also takes the focus) and its restore are one pause and one resume, a restore
// that leaves the focus elsewhere stays paused. Closing the window (SDL_QUIT) is Engine::Quit,
// and so is Application::Quit seen at the next pump. While Screen::sleepTimeout is kNeverSleep
// the screen saver is off.
//
// Pictures: while the backend is up, a scene load waits for the decodes of the file-backed
// pictures its sprites and images draw with (SceneManager::SetLoadGate), so the scene's first
// frame only uploads them; pictures a renderer already holds or that are in memory need no
// wait. Together with Texture::SetDecodeAhead(true) the decoding runs on worker threads while
// the screen goes on (a loading canvas stays animated).
//
// Failures: no display, no window or no renderer is logged as an error and leaves the backend
// !ok(); its hooks then do nothing and the caller can fall back to the headless backend.
//
// Ownership: the backend owns its window and renderer; the engine must outlive it (its hooks
// stay in the engine and go inert when the backend is destroyed). SDL's video subsystem is
// initialised on construction and quit on destruction (reference-counted by SDL, so an audio
// device opened elsewhere is unaffected). Main thread only.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/backend/Letterbox.h"
#include "engine/backend/SdlRenderer.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class Engine;

struct SdlBackendSettings {
    std::string title = "Fyndle";
    // The software renderer on the window (also used when no accelerated one can be made).
    bool softwareRenderer = false;
    bool vsync = false;
    // Window size in desktop pixels; 0 fits the profile's screen into 90 % of the desktop.
    int windowWidth = 0;
    int windowHeight = 0;
    bool hidden = false;
};

class SdlBackend {
  public:
    explicit SdlBackend(Engine& engine, SdlBackendSettings settings = {});
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool ok() const { return renderer_ != nullptr; }

    // Frames until quit.
    void Run();
    // What the Input hook does: every pending SDL event through HandleEvent.
    void PumpEvents();
    void HandleEvent(const SDL_Event& event);
    // What the Draw hook does: the current frame on the window.
    void Present();

    // The current frame rendered off screen at the profile's size, as PNG.
    bool SaveScreenshot(const std::string& path) const;
    // What the window shows now (letterbox included), read back from its renderer, as PNG.
    bool SaveWindowCapture(const std::string& path);

    SDL_Window* window() const { return window_; }
    const Letterbox& letterbox() const { return letterbox_; }
    // A window position (SDL's window coordinates) in screen pixels; may lie off screen.
    Vec2 WindowToScreen(Vec2 windowPoint) const;
    long long presentedFrames() const { return presented_; }

  private:
    enum class Source { None, Mouse, Finger };
    void UpdateLetterbox();
    void PointerDown(Vec2 windowPoint, int button, Source source);
    void PointerMove(Vec2 windowPoint);
    void PointerUp(Vec2 windowPoint, int button, Source source);
    void UpdatePaused();

    Engine* engine_;
    SdlBackendSettings settings_;
    bool videoInitialised_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    Letterbox letterbox_;
    DrawList list_;
    Source down_ = Source::None;
    int downButton_ = 0;
    SDL_FingerID finger_ = 0;
    bool screenSaverOff_ = false;
    bool minimised_ = false;
    bool focusLost_ = false;
    bool inBackground_ = false;
    long long presented_ = 0;
    // Shared with the engine's hooks, which outlive the backend and check it first.
    std::shared_ptr<SdlBackend*> self_;
};

}  // namespace engine
