// Routine: a resumable routine (C++20 coroutine) run on a component.
//
//     engine::Routine Blink(Lamp& lamp) {
//         co_await engine::WaitSeconds{0.5};      // game time
//         co_await engine::WaitRealSeconds{1};    // real time, ignores the time scale
//         co_await engine::NextFrame{};
//         co_await engine::SceneManager::LoadAsync("Title");  // anything with IsDone()
//     }
//     component.StartRoutine(Blink(lamp));
//
// Semantics:
// - StartRoutine runs the routine at once up to its first suspension; afterwards it resumes in
//   the routine phase of the frame (step 6 of the frame order), at most once per frame.
// - A wait never ends in the frame it began. A time wait ends on the first later frame at
//   which the elapsed time is at least its length (to within 1e-7 s, so that sixty frames of
//   1/60 s make one second whatever the rounding). Game-time waits do not progress while the
//   time scale is 0.
// - Anything with a `bool IsDone() const` can be awaited (scene operations, HTTP requests):
//   the routine resumes on the first later frame at which IsDone() is true. Copyable values
//   are copied into the wait; others must outlive it.
// - Awaiting another Routine starts it on the same component and resumes when it has ended.
// - A routine ends with its owner: destroying the component, destroying or deactivating its
//   object destroys the coroutine frame without resuming it (disabling the component alone
//   does not, as engines do). An exception escaping a routine is logged as an error and ends
//   that routine only.
// - Routine values are move-only and own their frame until started; nothing ever leaks.
//
// Main thread only.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

struct WaitSeconds {
    double seconds = 0;
};
struct WaitRealSeconds {
    double seconds = 0;
};
struct NextFrame {};

template <class T>
concept Pollable = requires(const T& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
};

class Routine;

namespace detail {

enum class WaitKind { None, GameTime, RealTime, Frame, Condition, Child };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;            // GameTime / RealTime: clock value to reach
    long long frame = 0;         // the frame in which the wait began
    std::function<bool()> done;  // Condition
    uint64_t child = 0;          // Child: scheduler id of the awaited routine
};

// Registers the current wait with the running scheduler (defined in RoutineScheduler.cpp).
void BeginWait(WaitState& wait, WaitKind kind, double length);
uint64_t StartChild(Routine&& child);

}  // namespace detail

class Routine {
  public:
    struct promise_type {
        detail::WaitState wait;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Suspend {
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        Suspend await_transform(WaitSeconds w) {
            detail::BeginWait(wait, detail::WaitKind::GameTime, w.seconds);
            return {};
        }
        Suspend await_transform(WaitRealSeconds w) {
            detail::BeginWait(wait, detail::WaitKind::RealTime, w.seconds);
            return {};
        }
        Suspend await_transform(NextFrame) {
            detail::BeginWait(wait, detail::WaitKind::Frame, 0);
            return {};
        }
        template <Pollable T>
        Suspend await_transform(T&& operation) {
            using V = std::remove_cvref_t<T>;
            if constexpr (std::is_copy_constructible_v<V>) {
                wait.done = [op = V(std::forward<T>(operation))] {
                    return static_cast<bool>(op.IsDone());
                };
            } else {
                const V* op = &operation;
                wait.done = [op] { return static_cast<bool>(op->IsDone()); };
            }
            detail::BeginWait(wait, detail::WaitKind::Condition, 0);
            return {};
        }
        Suspend await_transform(Routine&& child);
    };

    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    // Hands the frame over (to the scheduler).
    Handle Release() { return std::exchange(handle_, {}); }

  private:
    explicit Routine(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

inline Routine::promise_type::Suspend Routine::promise_type::await_transform(Routine&& child) {
    wait.child = detail::StartChild(std::move(child));
    detail::BeginWait(wait, detail::WaitKind::Child, 0);
    return {};
}

// Names a started routine, for StopRoutine. Zero names none.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace engine
