// BackKey: the system's back key (Android's back key, Esc on the desktop) as presses waiting
// to be taken.
//
// A backend pushes one press per key-down (auto-repeat is not a press); the game takes them
// once per frame and decides what going back means on the screen it shows. Presses that
// nobody takes by the next input phase are dropped there, so a press made while no screen
// listens cannot fire later on a screen the player never pressed it on.
//
// Process-wide static facade, main thread only. InstallInput clears it for a new Engine.
#pragma once

namespace engine {

class BackKey {
  public:
    static void Push();
    // Presses pushed since the last input phase; they are taken (a second call answers 0).
    static int Take();
    static int pending();
    // Input phase: presses from before the previous phase that nobody took are dropped.
    static void BeginFrame();
    static void Clear();
};

}  // namespace engine
