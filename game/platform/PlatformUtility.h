// PlatformUtility and DisplayMetricsAndroid: what the app asks of the device's screen (density,
// tablet or phone, how long the screen is) and the two short vibrations.
//
// DisplayMetricsAndroid reads android.util.DisplayMetrics once, on first use, through the native
// bridge (the activity's window manager, its default display, getMetrics into a new metrics
// object). Off Android every value stays 0, as it does when the bridge cannot answer (a warning
// in the log; the app goes on with a scale of 0). Reset() forgets the reading, for tests that
// change the device profile.
//
// PlatformUtility:
//   ScreenScale()            Android: DisplayMetricsAndroid::Density(). Elsewhere the profile's
//                            own density (the iPhone's point scale, 1 on a desktop), since there
//                            are no Android metrics to read.
//   IsTablet()               only on iPhone and Android: the screen in density-independent units
//                            has a short side >= 480 and a long side >= 640 (the 720 x 960 pair
//                            lies inside it). A scale of 0 (unreadable metrics) answers false.
//   IsLongerThan16to9()      long / short >= 1.8, on pixels, whatever the orientation.
//   IsLongerThan215to100()   long / short >= 2.15. A screen side of 0 answers false.
//   VibrateVeryShort/Short   3 / 6 ms through the vibration plug-in's static vibrate(int).
//                            Where there is no plug-in to call (no Java VM, or the bridge
//                            raises) the request is only written to the trace and the log.
//
// Threading: main thread only.
#pragma once

#include <cstdint>
#include <string_view>

class DisplayMetricsAndroid {
  public:
    static float Density();
    static int DensityDPI();
    static int HeightPixels();
    static int WidthPixels();
    static float ScaledDensity();
    static float XDPI();
    static float YDPI();

    // Reads the metrics again on the next use.
    static void Reset();
};

class PlatformUtility {
  public:
    // The vibration plug-in's class and its one static call, vibrate(milliseconds).
    static constexpr std::string_view kVibrationClass = "com.haptikit.Vibration";
    static constexpr std::string_view kVibrateMethod = "vibrate";

    static float ScreenScale();
    static bool IsTablet();
    static bool IsLongerThan16to9();
    static bool IsLongerThan215to100();
    static void VibrateVeryShort();
    static void VibrateShort();

  private:
    static void Vibrate(std::int32_t milliseconds);
};
