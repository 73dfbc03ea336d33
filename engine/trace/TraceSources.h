// TraceSources: connects the engine's observers to the trace.
//
// InstallTraceSources takes the one observer slot of each of these and turns what it sees
// into trace events (names and members are listed in docs/automation.md):
//   scenes        SceneManager::SetObserver        scene.loaded / scene.unloaded / scene.failed
//   preferences   Prefs::SetWriteObserver          pref.set / pref.delete / pref.deleteAll /
//   pref.save addresses     Application's open-URL handler   url.open (then the handler given here,
//   if any) log lines     a Log sink                       log audio         Audio::SetObserver
//   audio.play, audio.playScheduled, audio.stop, ... HTTP          HttpRequest::SetObserver
//   http.request / http.result native calls  NativeBridge::SetObserver        native.call
// The log sink sees only what passes the log's switch (Log::SetEnabled); turning the log on
// is the app's decision. UninstallTraceSources gives every slot back (empty) and removes the
// sink. Installing twice replaces the first installation.
//
// Threading: main thread (log lines may then come from any thread; see Trace.h).
#pragma once

#include <functional>
#include <string>

namespace engine::automation {

struct TraceSourceOptions {
    // Called after an address has been traced: the system opener in a windowed run; empty in
    // a headless one, so a test never starts a browser.
    std::function<void(const std::string& url)> openUrl;
    // HTTP bodies longer than this are cut in the trace (with "bodyTruncated":true).
    std::size_t maxBodyBytes = 4096;
};

void InstallTraceSources(TraceSourceOptions options = {});
void UninstallTraceSources();

}  // namespace engine::automation
