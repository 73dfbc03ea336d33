/*
 * Keeps one process-wide handler that a failed assert calls first; when it is empty or returns,
 * the failure goes to standard error and the process aborts.
 */
#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
AssertHandler& Handler() {
    // Built on first use, so an assert raised during another file's static initialisation still
    // finds a constructed handler.
    static AssertHandler handler;
    return handler;
}
}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    AssertHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void AssertFailed(const char* expression, const std::string& message, const char* file, int line) {
    if (Handler()) Handler()(expression, message, file, line);
    std::fprintf(stderr, "%s:%d: assertion failed (%s): %s\n", file, line, expression,
                 message.c_str());
    std::abort();
}

ThrowOnAssert::ThrowOnAssert()
    : previous_(SetAssertHandler([](const char*, const std::string& message, const char*, int) {
          throw AssertionError{message};
      })) {}

ThrowOnAssert::~ThrowOnAssert() {
    SetAssertHandler(std::move(previous_));
}

}  // namespace engine
