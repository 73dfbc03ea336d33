// NetworkEmulation: how the emulated ad network behaves: whether there is one, whether it
// answers, how often it fills a request, how long it takes and how it fails; how long a
// full-screen ad stays up in a headless run and what the rewarded video gives.
//
// It comes from the build's settings (config/settings.json, ads.emulation; docs/settings.md)
// and can be changed for one run on the command line (--ads, parsed by ApplyItems):
//     --ads fill=0.8,latency=0.4          a part of the members, by their settings names
//     --ads off                           no ad service at all (the game runs without ads)
//     --ads never                         the network takes every request and never answers
//     --ads neverOpen=true                ads load, but a shown full-screen ad never opens
//     --ads on,fill=1                     words and members mixed; later ones win
// docs/ads.md has the whole story. Plain values: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace services::ads {

struct NetworkEmulation {
    // False: the app installs no ad service.
    bool enabled = true;
    // True: loads are taken and never answered (a network that hangs).
    bool neverAnswer = false;
    // True: loads are answered as usual, but a loaded full-screen ad asked to show never opens
    // (a network that hangs while presenting); the caller's time-out has to end the call.
    bool neverOpen = false;
    // Share of the well-formed requests that get an ad (the rest: "No fill").
    double fill = 1.0;
    // Seconds of real time from a request to its answer, plus up to `jitter` more, drawn per
    // request.
    double latency = 0.5;
    double jitter = 0.0;
    // Shares of the requests that fail before the fill is drawn.
    double networkErrors = 0.0;
    double internalErrors = 0.0;
    double invalidRequests = 0.0;
    // Headless runs: seconds after its opening that a full-screen ad closes by itself; 0: only
    // a tap on its close button closes it. Windowed runs always wait for the tap.
    double closeAfter = 5.0;
    // Seconds of the rewarded video before its reward is earned.
    double rewardAfter = 5.0;
    double rewardAmount = 10.0;
    std::string rewardType = "coins";
    // Seed of the emulation's own random draws (fill, failures, jitter); 0: the run's seed.
    uint64_t seed = 0;

    void Fields(auto& f) {
        f("enabled", enabled);
        f("neverAnswer", neverAnswer);
        f("neverOpen", neverOpen);
        f("fill", fill);
        f("latency", latency);
        f("jitter", jitter);
        f("networkErrors", networkErrors);
        f("internalErrors", internalErrors);
        f("invalidRequests", invalidRequests);
        f("closeAfter", closeAfter);
        f("rewardAfter", rewardAfter);
        f("rewardAmount", rewardAmount);
        f("rewardType", rewardType);
        f("seed", seed);
    }

    // Empty when the values make sense; else what is wrong, naming the member.
    std::string Check() const;

    // Applies a --ads text (see above) over these values. On failure nothing changes and
    // `error` says what was wrong.
    bool ApplyItems(std::string_view items, std::string& error);

    // "fill=0.8,latency=0.4,...": every member, for the trace and --help.
    std::string ToItems() const;
};

}  // namespace services::ads
