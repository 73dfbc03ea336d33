/*
 * Reads the build's settings from JSON text, refuses ill-formed ones and holds the one
 * process-wide copy. Load reads the file into a string, Parse fills a working copy and runs it
 * through Check, and a copy that passes goes on to SetCurrent. Check and CheckWebAddress return an
 * empty string for a good value and a message otherwise, so the caller stops at the first fault
 * and puts the member's name in front. The stored copy starts as the compiled defaults, so
 * Current() answers even before the first Load.
 */
#include "game/core/BuildSettings.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "engine/platform/JsonRecord.h"

namespace Tavrek::Fyndle17 {

namespace {

// The local static is built on first use, so it can be read during static initialisation too.
// SetCurrent and Reset assign into this same object: a reference from Current() stays valid, but
// views into its strings may not.
BuildSettings& CurrentStorage() {
    static BuildSettings current;
    return current;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool IsWebAddress(std::string_view url) {
    return StartsWith(url, "http://") || StartsWith(url, "https://");
}

// What follows "scheme://" up to the first '/', '?' or '#'.
std::string_view HostPart(std::string_view url) {
    const std::size_t start = url.find("://") + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// An http(s) address with a host and nothing a browser or a shell would read differently.
std::string CheckWebAddress(std::string_view url) {
    if (!IsWebAddress(url))
        return "expected an http:// or https:// address, found \"" + std::string(url) + "\"";
    if (HostPart(url).empty()) return "the address \"" + std::string(url) + "\" has no host";
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up are negative and would count as blanks without
        // the cast.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f)
            return "the address \"" + std::string(url) +
                   "\" contains a blank or a control character";
    }
    return {};
}

// Dot-separated segments, each a letter followed by letters, digits or underscores; at least two.
bool IsPackageIdentifier(std::string_view id) {
    std::size_t segments = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = id.find('.', start);
        const std::string_view segment =
            id.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // Catches the empty string, a leading dot, "a..b" and a trailing dot: after "com." start
        // equals the size and the last segment is empty.
        if (segment.empty()) return false;
        const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        if (!letter(segment.front())) return false;
        for (char c : segment)
            if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
        ++segments;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return segments >= 2;
}

std::string Check(const BuildSettings& s) {
    if (!s.makerSiteUrl.empty()) {
        if (std::string e = CheckWebAddress(s.makerSiteUrl); !e.empty())
            return "makerSiteUrl: " + e;
        // Paths are appended to it directly, so it is scheme and host only.
        const std::string_view host = HostPart(s.makerSiteUrl);
        if (s.makerSiteUrl.size() != s.makerSiteUrl.find("://") + 3 + host.size())
            return "makerSiteUrl: expected scheme and host only (no path, no trailing \"/\"), "
                   "found \"" +
                   s.makerSiteUrl + "\"";
    }
    if (!s.moreAppsUrl.empty()) {
        if (std::string e = CheckWebAddress(s.moreAppsUrl); !e.empty()) return "moreAppsUrl: " + e;
        // The campaign query is appended to it.
        if (s.moreAppsUrl.find_first_of("?#") != std::string::npos)
            return "moreAppsUrl: the address must not carry a query or a fragment, found \"" +
                   s.moreAppsUrl + "\"";
    }
    // Unlike the addresses, the identifier has no empty form: an empty one fails here.
    if (!IsPackageIdentifier(s.storePackageId))
        return "storePackageId: expected a package identifier such as com.example.game, found \"" +
               s.storePackageId + "\"";
    if (IsWebAddress(s.remoteConfigSource)) {
        if (std::string e = CheckWebAddress(s.remoteConfigSource); !e.empty())
            return "remoteConfigSource: " + e;
    }
    if (!s.analyticsUploadUrl.empty()) {
        if (std::string e = CheckWebAddress(s.analyticsUploadUrl); !e.empty())
            return "analyticsUploadUrl: " + e;
    }
    // An exclusion that matches no test device is refused, since a mistyped id would otherwise
    // leave its device in the interstitial list unnoticed.
    const auto& devices = s.ads.testDevices;
    for (std::size_t i = 0; i < s.ads.testDevicesNotForInterstitials.size(); ++i) {
        const std::string& id = s.ads.testDevicesNotForInterstitials[i];
        if (std::find(devices.begin(), devices.end(), id) == devices.end())
            return "ads.testDevicesNotForInterstitials[" + std::to_string(i) + "]: \"" + id +
                   "\" is not one of ads.testDevices";
    }
    if (std::string e = s.ads.emulation.Check(); !e.empty()) return "ads.emulation." + e;
    return {};
}

}  // namespace

std::vector<std::string> AdNetworkSettings::InterstitialTestDevices() const {
    std::vector<std::string> kept;
    for (const std::string& id : testDevices) {
        if (std::find(testDevicesNotForInterstitials.begin(), testDevicesNotForInterstitials.end(),
                      id) == testDevicesNotForInterstitials.end())
            kept.push_back(id);
    }
    return kept;
}

std::string BuildSettings::MoreAppsHomeUrl() const {
    if (!moreAppsUrl.empty()) return moreAppsUrl;
    // With no site either, the answer is empty rather than a bare "/".
    if (makerSiteUrl.empty()) return {};
    return makerSiteUrl + "/";
}

bool BuildSettings::Parse(std::string_view text, BuildSettings& out, std::string& error,
                          const std::filesystem::path& baseFolder) {
    // Starting from the caller's values lets a missing member keep them, and working on a copy
    // leaves out untouched when a later step fails.
    BuildSettings read = out;
    if (!engine::json::Read(text, read, &error)) return false;
    if (error = Check(read); !error.empty()) return false;
    const std::string& source = read.remoteConfigSource;
    if (!source.empty() && !IsWebAddress(source) && !StartsWith(source, "file://") &&
        !baseFolder.empty()) {
        // With base folder /app/config, "../remote.json" becomes /app/remote.json. The normalising
        // works on the text alone, so symbolic links are not followed.
        const std::filesystem::path path(source);
        if (path.is_relative())
            read.remoteConfigSource = (baseFolder / path).lexically_normal().string();
    }
    out = std::move(read);
    return true;
}

bool BuildSettings::Load(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path.string() + ": no such file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened has its fail bit set without end-of-file, so it is reported
    // here instead of being parsed as empty text.
    if (!in && !in.eof()) {
        error = path.string() + ": cannot be read";
        return false;
    }
    // Fresh defaults rather than Current(), so nothing from an earlier load carries over.
    BuildSettings read;
    // An absolute folder keeps the resolved source independent of later changes to the working
    // directory; if that fails, the folder is taken from the path as given.
    std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
    if (ec) folder = path.parent_path();
    if (!Parse(text, read, error, folder)) {
        error = path.string() + ": " + error;
        return false;
    }
    SetCurrent(std::move(read));
    return true;
}

const BuildSettings& BuildSettings::Current() {
    return CurrentStorage();
}

void BuildSettings::SetCurrent(BuildSettings settings) {
    CurrentStorage() = std::move(settings);
}

void BuildSettings::Reset() {
    CurrentStorage() = BuildSettings{};
}

}  // namespace Tavrek::Fyndle17
