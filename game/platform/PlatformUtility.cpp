/*
 * Answers questions about the screen from two sources: display metrics read over the native
 * bridge, and the engine's own screen size and device profile. The metric getters share one
 * process-wide record that is filled on first use and kept until it is reset. Tablet detection
 * divides pixels by the scale, while the two length tests use the pixel ratio alone and so need no
 * metrics. Vibration requests go straight to the bridge and touch none of that state.
 */
#include "game/platform/PlatformUtility.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/NativeBridge.h"
#include "engine/platform/Screen.h"
#include "engine/trace/Trace.h"

namespace {

struct Metrics {
    bool read = false;
    float density = 0;
    int densityDpi = 0;
    int heightPixels = 0;
    int widthPixels = 0;
    float scaledDensity = 0;
    float xdpi = 0;
    float ydpi = 0;
};

Metrics& Stored() {
    static Metrics metrics;
    return metrics;
}

// Fills the stored record on first use and returns it unchanged afterwards. The flag is raised
// before the bridge is tried, so zeros from a failure or from another platform are remembered too:
// the bridge is not asked again, nor the warning repeated, until Reset().
const Metrics& Read() {
    Metrics& m = Stored();
    if (m.read) return m;
    m = Metrics{};
    m.read = true;
    if (engine::Application::platform() != engine::RuntimePlatform::Android) return m;
    try {
        const engine::NativeObject activity = engine::NativeBridge::CurrentActivity();
        const engine::NativeObject metrics =
            engine::NativeBridge::New("android.util.DisplayMetrics");
        activity.Call<engine::NativeObject>("getWindowManager")
            .Call<engine::NativeObject>("getDefaultDisplay")
            .Call<void>("getMetrics", metrics);
        // The values gather in a local first. If one Get throws, the assignment to m is skipped
        // and m keeps the zeros set above.
        Metrics read;
        read.read = true;
        read.density = metrics.Get<float>("density");
        read.densityDpi = metrics.Get<int>("densityDpi");
        read.heightPixels = metrics.Get<int>("heightPixels");
        read.widthPixels = metrics.Get<int>("widthPixels");
        read.scaledDensity = metrics.Get<float>("scaledDensity");
        read.xdpi = metrics.Get<float>("xdpi");
        read.ydpi = metrics.Get<float>("ydpi");
        m = read;
    } catch (const engine::NativeException& e) {
        // All or nothing: a half-read set would pair a density with the wrong screen.
        engine::Log::Warning(std::string("DisplayMetricsAndroid: metrics unreadable, all 0: ") +
                             e.what());
    }
    return m;
}

// Long side over short side of the screen in pixels; 0 for an empty screen.
double AspectRatio() {
    const int w = engine::Screen::width();
    const int h = engine::Screen::height();
    // Sorting the sides makes the result independent of rotation: 1080 x 1920 and 1920 x 1080 both
    // give about 1.78.
    const int longSide = std::max(w, h);
    const int shortSide = std::min(w, h);
    if (shortSide <= 0) return 0;
    return static_cast<double>(longSide) / static_cast<double>(shortSide);
}

}  // namespace

float DisplayMetricsAndroid::Density() {
    return Read().density;
}
int DisplayMetricsAndroid::DensityDPI() {
    return Read().densityDpi;
}
int DisplayMetricsAndroid::HeightPixels() {
    return Read().heightPixels;
}
int DisplayMetricsAndroid::WidthPixels() {
    return Read().widthPixels;
}
float DisplayMetricsAndroid::ScaledDensity() {
    return Read().scaledDensity;
}
float DisplayMetricsAndroid::XDPI() {
    return Read().xdpi;
}
float DisplayMetricsAndroid::YDPI() {
    return Read().ydpi;
}
void DisplayMetricsAndroid::Reset() {
    // Clears the flag together with the values, so the next getter reads afresh.
    Stored() = Metrics{};
}

float PlatformUtility::ScreenScale() {
    if (engine::Application::platform() == engine::RuntimePlatform::Android)
        return DisplayMetricsAndroid::Density();
    return engine::Application::deviceProfile().density;
}

bool PlatformUtility::IsTablet() {
    const engine::RuntimePlatform platform = engine::Application::platform();
    if (platform != engine::RuntimePlatform::IPhonePlayer &&
        platform != engine::RuntimePlatform::Android)
        return false;
    const float s = ScreenScale();
    // The negated form also refuses NaN, which a plain s <= 0 test would let through to the
    // divisions below.
    if (!(s > 0)) return false;
    const double w = engine::Screen::width() / static_cast<double>(s);
    const double h = engine::Screen::height() / static_cast<double>(s);
    const double shortSide = std::min(w, h);
    const double longSide = std::max(w, h);
    // At scale 2, 1536 x 2048 pixels become 768 x 1024 units and count as a tablet. At scale 3,
    // 1080 x 1920 become 360 x 640, and the short side fails.
    return (shortSide >= 720 && longSide >= 960) || (shortSide >= 480 && longSide >= 640);
}

bool PlatformUtility::IsLongerThan16to9() {
    // The limit lies just above 16:9 (about 1.78), so a 1080 x 1920 screen answers false and 1080
    // x 2160, at 2.0, answers true.
    return AspectRatio() >= 1.8;
}
bool PlatformUtility::IsLongerThan215to100() {
    // 1080 x 2340 gives about 2.17 and passes; 1080 x 2160 passes only the 1.8 test.
    return AspectRatio() >= 2.15;
}

void PlatformUtility::VibrateVeryShort() {
    Vibrate(3);
}
void PlatformUtility::VibrateShort() {
    Vibrate(6);
}

void PlatformUtility::Vibrate(std::int32_t milliseconds) {
    if (engine::NativeBridge::available()) {
        try {
            engine::NativeBridge::FindClass(kVibrationClass)
                .CallStatic<void>(kVibrateMethod, milliseconds);
            // Only a call that returned normally leaves here. An unavailable bridge and a caught
            // exception both go on to the trace entry.
            return;
        } catch (const engine::NativeException& e) {
            engine::Log::Info(std::string("PlatformUtility: vibrate failed: ") + e.what());
        }
    }
    // No plug-in answered: the request stays visible in the trace.
    engine::automation::Trace::Emit("platform.vibrate",
                                    {{"ms", milliseconds}, {"delivered", false}});
}
