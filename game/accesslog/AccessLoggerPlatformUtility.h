// AccessLoggerPlatformUtility: the three values of the access log, read from the platform.
//
//   AccesslogIdv2()   the app plug-in's user identifier: static getUserId() of kPluginClass
//   AccesslogCtry()   the plug-in's country: static getCountry() of kPluginClass
//   AccesslogApp()    the app's version code in decimal: the current activity's application
//                     context, its package manager, getPackageInfo(the context's package name,
//                     0), field versionCode
//   AccesslogDevice(), AccesslogSystem()   the empty text (kept for callers that may want them)
//
// The texts come back exactly as the plug-in gives them; whoever places them in an address
// relies on the plug-in handing out texts that can stand there as they are.
//
// Failures are the caller's to handle: whatever the native bridge raises (no Java VM off
// Android, a missing class or method, a plug-in that throws, a result of the wrong type) leaves
// as engine::NativeException.
//
// Threading: main thread only; every call is synchronous.
#pragma once

#include <string>
#include <string_view>

namespace Tavrek::Helper::TavrekAccessLogger {

class AccessLoggerPlatformUtility {
  public:
    AccessLoggerPlatformUtility() = delete;

    static constexpr std::string_view kPluginClass = "com.tavrek.util.TavrekAccessLogUtility";

    static std::string AccesslogIdv2();
    static std::string AccesslogCtry();
    static std::string AccesslogApp();
    static std::string AccesslogDevice();
    static std::string AccesslogSystem();
};

}  // namespace Tavrek::Helper::TavrekAccessLogger
