// OpenUrl: hands a web address to the desktop, the way a phone hands it to its browser.
//
// OpenUrlWithSystem runs `xdg-open <address>` as a child process with an argument vector,
// never through a shell, so nothing in the address (spaces, quotes, ';', "$(...)") is ever
// interpreted: the opener receives it as its one argument, byte for byte. The call does not
// wait for the opener: a detached thread reaps the child, so no zombie is left and the frame
// is not held up. Whether the opener then finds a browser is its own matter and is not
// reported back.
//
// Refused, with a warning in the log and nothing started: an address that begins with '-'
// (the opener would read it as one of its options) or that holds a NUL byte (it could not be
// passed whole). A failure to start the opener (not installed, not on PATH) is logged as a
// warning; the app goes on.
//
// Only addresses that IsOpenableAddress accepts are handed over: http and https with a host,
// the stores' schemes (market:, itms-apps:, itms-appss:) and mailto:. Anything else
// (javascript:, file:, intent:, an empty address, text with control characters) would make the
// opener run or show something other than a web page; it is refused with a warning.
//
// InstallSystemUrlOpener makes this the handler of Application::OpenURL; the app calls it once
// at start. Tests leave it out, so Application only records the addresses.
//
// Threading: any thread (the child's environment is the process's at the time of the call).
#pragma once

#include <string>
#include <string_view>

namespace engine {

// True when the opener was started.
bool OpenUrlWithSystem(const std::string& url);

// The address is one the app may open: see the header comment. Schemes are matched without
// regard to case.
bool IsOpenableAddress(std::string_view url);

void InstallSystemUrlOpener();

}  // namespace engine
