// CatchAll: runs a piece of work and turns anything it throws into a description. The one
// guard of every thread the engine and the services start: nothing thrown leaves a thread
// (std::terminate would end the process), each failure is reported the way its caller says.
//
//     if (const auto caught = engine::CatchAll([&] { result = Upload(); }))
//         Log::Warning(caught->Describe("the upload failed"));  // "the upload failed: <what()>"
//
// Threading: any thread; it holds no state.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

struct Caught {
    bool standard = false;  // a std::exception; `what` holds its what()
    std::string what;

    // `prefix` followed by ": " and what() for a std::exception; `prefix` alone otherwise.
    std::string Describe(std::string_view prefix) const {
        std::string text(prefix);
        if (standard) text += ": " + what;
        return text;
    }
};

// Runs `work`; empty when it returned, otherwise what it threw.
template <class Work>
std::optional<Caught> CatchAll(Work&& work) {
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& e) {
        return Caught{true, e.what()};
    } catch (...) {
        return Caught{false, {}};
    }
    return std::nullopt;
}

}  // namespace engine
