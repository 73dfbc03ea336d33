// ENGINE_ASSERT: misuse the engine can detect (a caller's mistake, not a run-time failure).
// The message says what the caller did wrong. Asserts stay on in every build: a broken
// invariant in a scene graph is never worth running on with.
//
// Tests can catch asserts: SetAssertHandler installs a handler that may throw instead of abort.
#pragma once

#include <functional>
#include <string>

namespace engine {

using AssertHandler = std::function<void(const char* expression, const std::string& message,
                                         const char* file, int line)>;

// Installs a handler and returns the previous one. An empty handler restores the default,
// which prints the message to standard error and aborts.
AssertHandler SetAssertHandler(AssertHandler handler);

[[noreturn]] void AssertFailed(const char* expression, const std::string& message, const char* file,
                               int line);

// Thrown by the handler installed with ThrowOnAssert (tests only).
struct AssertionError {
    std::string message;
};

// Scoped: asserts throw AssertionError while it lives.
class ThrowOnAssert {
  public:
    ThrowOnAssert();
    ~ThrowOnAssert();
    ThrowOnAssert(const ThrowOnAssert&) = delete;
    ThrowOnAssert& operator=(const ThrowOnAssert&) = delete;

  private:
    AssertHandler previous_;
};

}  // namespace engine

#define ENGINE_ASSERT(expr, message)                                               \
    do {                                                                           \
        if (!(expr)) ::engine::AssertFailed(#expr, (message), __FILE__, __LINE__); \
    } while (false)
