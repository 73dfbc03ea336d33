/*
 * Vets an address, then starts the desktop's opener on it as a child process. OpenUrlWithSystem
 * runs the checks before anything is spawned, then leaves the child's pid to a detached thread
 * that waits for it. Its result tells whether the opener started, not whether a page appeared.
 * InstallSystemUrlOpener connects this path to Application.
 */
#include "engine/platform/OpenUrl.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

extern char** environ;

namespace engine {
namespace {

constexpr const char* kOpener = "xdg-open";

// Retries when a signal interrupts the wait, since giving up on EINTR would leave the child a
// zombie. Any other error, such as no such child, ends the loop.
void Reap(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// The child starts from a clean signal state: the app may block or ignore signals that a
// browser launched from the opener expects to have.
struct SpawnAttributes {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;

    SpawnAttributes() {
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        // Ignored signals stay ignored across exec, so these are put back to their default action
        // explicitly.
        for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&defaults, sig);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // Without these two flags posix_spawn ignores the mask and the default set stored above.
        posix_spawnattr_setflags(
            &attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
        posix_spawn_file_actions_init(&actions);
        // The opener has nothing to read from the app.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // A copy would make two destructors destroy the same attributes and file actions.
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, which a plain char above 0x7F can be.
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

}  // namespace

bool IsOpenableAddress(std::string_view url) {
    // Bytes from 0x80 up pass, so UTF-8 text in an address is accepted.
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    // For "market:x" the colon is at 6, the scheme is "market" and the rest is "x". A colon at 0
    // means an empty scheme.
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view scheme = url.substr(0, colon);
    const std::string_view rest = url.substr(colon + 1);
    if (SameIgnoringCase(scheme, "http") || SameIgnoringCase(scheme, "https")) {
        // "//" and a host: "https:", "https:///x" and "https://?q" go nowhere a browser can show.
        if (rest.size() < 3 || rest.substr(0, 2) != "//") return false;
        // The size check above guarantees that rest[2] exists.
        const char first = rest[2];
        return first != '/' && first != '?' && first != '#' && first != ' ';
    }
    // These schemes need no "//", just something after the colon: "mailto:" alone is refused.
    for (std::string_view allowed : {"market", "itms-apps", "itms-appss", "mailto"})
        if (SameIgnoringCase(scheme, allowed)) return !rest.empty();
    return false;
}

bool OpenUrlWithSystem(const std::string& url) {
    if (!url.empty() && url.front() == '-') {
        Log::Warning("Open URL: refused an address that begins with '-': " + url);
        return false;
    }
    if (!IsOpenableAddress(url)) {
        Log::Warning("Open URL: refused an address that is not a web, store or mail address: " +
                     url);
        return false;
    }

    // argv takes mutable char pointers, so both texts are copied into locals that outlive the
    // spawn call.
    std::string program = kOpener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    SpawnAttributes spawn;
    pid_t child = 0;
    // posix_spawnp returns the error number itself instead of setting errno, so the message below
    // is made from failure.
    const int failure =
        posix_spawnp(&child, kOpener, &spawn.actions, &spawn.attributes, argv, environ);
    if (failure != 0) {
        Log::Warning(std::string("Open URL: could not start ") + kOpener + ": " +
                     std::generic_category().message(failure) + " (address: " + url + ")");
        return false;
    }
    try {
        std::thread(Reap, child).detach();
    } catch (const std::system_error&) {
        // No thread to wait in: wait here rather than leave a zombie; the opener returns quickly.
        Reap(child);
    }
    return true;
}

void InstallSystemUrlOpener() {
    Application::SetOpenUrlHandler([](const std::string& url) { OpenUrlWithSystem(url); });
}

}  // namespace engine
