/*
 * Reads the access-log values through the native bridge; nothing is kept between calls, so each
 * one asks the platform again and may throw anew.
 */
#include "game/accesslog/AccessLoggerPlatformUtility.h"

#include <cstdint>

#include "engine/platform/NativeBridge.h"

namespace Tavrek::Helper::TavrekAccessLogger {

std::string AccessLoggerPlatformUtility::AccesslogIdv2() {
    return engine::NativeBridge::FindClass(kPluginClass).CallStatic<std::string>("getUserId");
}

std::string AccessLoggerPlatformUtility::AccesslogCtry() {
    return engine::NativeBridge::FindClass(kPluginClass).CallStatic<std::string>("getCountry");
}

std::string AccessLoggerPlatformUtility::AccesslogApp() {
    const engine::NativeObject context =
        engine::NativeBridge::CurrentActivity().Call<engine::NativeObject>("getApplicationContext");
    const engine::NativeObject packageManager =
        context.Call<engine::NativeObject>("getPackageManager");
    const std::string packageName = context.Call<std::string>("getPackageName");
    // The zero is spelled as a 32-bit integer to match the Java int parameter of getPackageInfo.
    // It asks for no optional package details; the version code is filled in regardless.
    const engine::NativeObject info =
        packageManager.Call<engine::NativeObject>("getPackageInfo", packageName, std::int32_t{0});
    return std::to_string(info.Get<std::int32_t>("versionCode"));
}

std::string AccessLoggerPlatformUtility::AccesslogDevice() {
    return {};
}

std::string AccessLoggerPlatformUtility::AccesslogSystem() {
    return {};
}

}  // namespace Tavrek::Helper::TavrekAccessLogger
