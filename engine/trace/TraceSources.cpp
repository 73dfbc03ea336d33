/*
 * Translates what the engine's subsystems report into named trace events. Each callback builds a
 * JSON object from its event and passes it to Trace::Emit, which drops it while no trace is
 * active. InstallTraceSources registers the callbacks after clearing any earlier set, and
 * UninstallTraceSources empties the same slots. The log takes sinks that are added and removed by
 * pointer, so the installed sink is the one piece of state kept here.
 */
#include "engine/trace/TraceSources.h"

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Application.h"
#include "engine/platform/HttpRequest.h"
#include "engine/platform/NativeBridge.h"
#include "engine/platform/Prefs.h"
#include "engine/trace/Trace.h"

namespace engine::automation {
namespace {

class TraceLogSink final : public LogSink {
  public:
    // Emit locks the trace's mutex, so code that holds that mutex must not log while this sink is
    // installed.
    void Write(LogLevel level, std::string_view message) override {
        Trace::Emit("log",
                    {{"level", std::string(ToString(level))}, {"msg", std::string(message)}});
    }
};

// Null while nothing is installed. Removal needs the same pointer that was added, hence the shared
// slot.
std::shared_ptr<LogSink>& InstalledSink() {
    static std::shared_ptr<LogSink> sink;
    return sink;
}

// Returns the value and sets `type` to its name, so a reader can tell an int 1 from a float 1. A
// float is widened to double, so 0.1f is written as 0.10000000149011612.
nlohmann::json PrefValueJson(const PrefValue& value, const char*& type) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        type = "int";
        return *i;
    }
    if (const auto* f = std::get_if<float>(&value)) {
        type = "float";
        return *f;
    }
    type = "string";
    return std::get<std::string>(value);
}

void OnPrefWrite(const PrefWrite& write) {
    switch (write.change) {
        case PrefChange::Set: {
            nlohmann::json fields = {{"key", std::string(write.key)}};
            if (write.value) {
                const char* type = "";
                // This call sets `type`, so it must come before the line that stores it.
                nlohmann::json value = PrefValueJson(*write.value, type);
                fields["type"] = type;
                fields["value"] = std::move(value);
            }
            Trace::Emit("pref.set", fields);
            break;
        }
        case PrefChange::Delete:
            Trace::Emit("pref.delete", {{"key", std::string(write.key)}});
            break;
        case PrefChange::DeleteAll:
            Trace::Emit("pref.deleteAll");
            break;
        case PrefChange::Save:
            Trace::Emit("pref.save", {{"saved", write.saved}});
            break;
    }
}

void OnScene(const SceneEvent& event) {
    // A kind that is neither Loaded nor Unloaded is reported as a failure.
    const char* name = event.kind == SceneEvent::Kind::Loaded     ? "scene.loaded"
                       : event.kind == SceneEvent::Kind::Unloaded ? "scene.unloaded"
                                                                  : "scene.failed";
    Trace::Emit(name, {{"scene", event.scene}});
}

const char* AudioEventName(AudioEventKind kind) {
    switch (kind) {
        case AudioEventKind::Play:
            return "audio.play";
        case AudioEventKind::PlayScheduled:
            return "audio.playScheduled";
        case AudioEventKind::Stop:
            return "audio.stop";
        case AudioEventKind::Pause:
            return "audio.pause";
        case AudioEventKind::UnPause:
            return "audio.unpause";
        case AudioEventKind::MuteOn:
            return "audio.muteOn";
        case AudioEventKind::MuteOff:
            return "audio.muteOff";
        case AudioEventKind::OneShot:
            return "audio.oneShot";
    }
    // Reached only by a value that has no case above, so such an event is still traced.
    return "audio.other";
}

void OnAudio(const AudioEvent& event) {
    nlohmann::json fields = {
        {"source", std::string(event.source)},
        {"clip", std::string(event.clip)},
        {"dsp", event.dspTime},
        {"volume", event.volume},
    };
    // The "at" member appears only on scheduled plays; "dsp" is on every audio event.
    if (event.kind == AudioEventKind::PlayScheduled) fields["at"] = event.scheduledTime;
    Trace::Emit(AudioEventName(event.kind), fields);
}

// A kind other than Sent is taken as the result; "id" pairs it with its request. A network error
// carries its kind and text but no status or body.
void OnHttp(const HttpRequest::Event& event, std::size_t maxBody) {
    if (event.kind == HttpRequest::Event::Kind::Sent) {
        Trace::Emit("http.request", {{"id", event.id}, {"url", event.url}});
        return;
    }
    nlohmann::json fields = {{"id", event.id}, {"url", event.url}};
    if (event.networkError) {
        fields["networkError"] = true;
        fields["errorKind"] = std::string(ToString(event.errorKind));
        fields["error"] = event.error;
    } else {
        fields["status"] = event.responseCode;
        fields["bodyBytes"] = event.body.size();
        // With a limit of 4096, a body of 5000 bytes is cut to its first 4096 while "bodyBytes"
        // still says 5000; a body of exactly 4096 is kept whole.
        if (event.body.size() > maxBody) {
            // The cut counts bytes and may split a UTF-8 character; JsonLine then replaces the
            // broken bytes.
            fields["body"] = event.body.substr(0, maxBody);
            fields["bodyTruncated"] = true;
        } else {
            fields["body"] = event.body;
        }
    }
    Trace::Emit("http.result", fields);
}

void OnNative(const NativeCall& call) {
    nlohmann::json fields = {
        {"call", Describe(call)}, {"class", call.className}, {"method", call.method}};
    if (!call.error.empty()) fields["error"] = call.error;
    Trace::Emit("native.call", fields);
}

}  // namespace

void InstallTraceSources(TraceSourceOptions options) {
    // Without this, a second install would leave the earlier log sink in place and each log line
    // would be traced twice.
    UninstallTraceSources();
    SceneManager::SetObserver(OnScene);
    Prefs::SetWriteObserver(OnPrefWrite);
    // The handler owns the opener, since `options` ends with this call. The event is emitted
    // first, so it is recorded even if the opener throws.
    Application::SetOpenUrlHandler([opener = std::move(options.openUrl)](const std::string& url) {
        Trace::Emit("url.open", {{"url", url}});
        if (opener) opener(url);
    });
    InstalledSink() = std::make_shared<TraceLogSink>();
    Log::AddSink(InstalledSink());
    Audio::SetObserver(OnAudio);
    // The limit is captured by value because the observer outlives `options`.
    HttpRequest::SetObserver(
        [maxBody = options.maxBodyBytes](const HttpRequest::Event& e) { OnHttp(e, maxBody); });
    NativeBridge::SetObserver(OnNative);
}

// Clears the slots whoever filled them, so an observer set by other code is lost too, also when
// this runs at the start of an install. Calling it with nothing installed is allowed.
void UninstallTraceSources() {
    SceneManager::SetObserver(nullptr);
    Prefs::SetWriteObserver(nullptr);
    Application::SetOpenUrlHandler(nullptr);
    // The sink is removed before the reset, which would lose the pointer that RemoveSink needs.
    if (InstalledSink()) Log::RemoveSink(InstalledSink());
    InstalledSink().reset();
    Audio::SetObserver(nullptr);
    HttpRequest::SetObserver(nullptr);
    NativeBridge::SetObserver(nullptr);
}

}  // namespace engine::automation
