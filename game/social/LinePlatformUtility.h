// LinePlatformUtility: the calls into the app's Android plug-in class
// "com.tavrek.helper.LinePlatformUtility" behind the title's social-sharing buttons.
//
// Every operation makes a fresh plug-in object with its no-argument constructor and calls one
// instance method on it with the current activity as the only argument; nothing is kept
// between calls. What the plug-in does (the message, the accounts followed) is its own affair.
//
//   KickLineSend         "kickLineSend"          result dropped
//   KickCopySentence     "kickCopySentence"      result dropped
//   KickLineAddFriend    "kickLineAddFriend"     result dropped
//   KickTwitterFollow    "kickTwitterFollow"     result dropped
//   KickFaceBookFollow   "kickFaceBookFollow"    result dropped
//   KickInstagramFollow  "kickInstagramFollow"   result dropped
//   isLineReady          "isLineReady"           int, 1 means LINE can be used
//
// Failures: whatever the bridge raises (engine::NativeException: no Java VM on this platform, a
// missing class or method, an exception inside the plug-in, a result of the wrong type) is
// swallowed by the Kick operations, so the press has no effect; any other exception passes.
// isLineReady answers false on a device whose language is not Japanese, without calling the
// plug-in, and true when the plug-in call raises.
//
// Threading: main thread only; the calls are synchronous.
#pragma once

#include <string_view>

#include "engine/platform/NativeBridge.h"

namespace Tavrek::Helper::Line {

class LinePlatformUtility {
  public:
    static constexpr std::string_view kClassName = "com.tavrek.helper.LinePlatformUtility";

    // The current Android activity, read from the engine's player class.
    static engine::NativeObject getCurrentActivity();
    // A new plug-in object.
    static engine::NativeObject getAndroidUtility();
    // True exactly when the device's system language is Japanese.
    static bool isJP();

    static bool isLineReady();
    static void KickLineSend();
    static void KickCopySentence();
    static void KickLineAddFriend();
    static void KickTwitterFollow();
    static void KickFaceBookFollow();
    static void KickInstagramFollow();

  private:
    static void Kick(std::string_view method);
};

}  // namespace Tavrek::Helper::Line
