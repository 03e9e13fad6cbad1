#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

namespace engine {

// What a routine may wait for. A routine written as a C++20 coroutine returning
// `Routine` co_awaits one of these; the engine resumes it at the matching point of a
// later frame (see frame_order.hpp).
struct WaitForSeconds {
    float seconds;
};
// Waits in unscaled (wall-clock-like) time, unaffected by the time scale.
struct WaitForSecondsRealtime {
    float seconds;
};
struct NextFrame {};
struct EndOfFrame {};
// Waits until the condition holds; checked once per frame in the routine step.
// Used for external completions such as an HTTP request.
struct WaitUntil {
    std::function<bool()> condition;
};

class Routine;

namespace detail {
struct RoutinePromise;
}  // namespace detail

// A coroutine that runs over several frames. Created suspended; it starts when handed
// to Behaviour::StartRoutine (runs synchronously until its first wait) or when another
// routine co_awaits it (the outer routine resumes when the nested one has finished).
class Routine {
public:
    using promise_type = detail::RoutinePromise;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : _handle(handle) {}
    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(_handle); }
    bool Done() const;
    Handle Release() { return std::exchange(_handle, {}); }

private:
    void Reset() {
        if (_handle) _handle.destroy();
        _handle = {};
    }
    Handle _handle;
};

namespace detail {

struct WaitSeconds {
    double until;
    bool realtime;
};
struct WaitFrame {
    std::uint64_t afterFrame;
};
struct WaitEndOfFrame {
    std::uint64_t frame;
};
struct WaitCondition {
    std::function<bool()> condition;
};
struct WaitNested {
    std::coroutine_handle<> inner;
};
using Wait = std::variant<std::monostate, WaitSeconds, WaitFrame, WaitEndOfFrame, WaitCondition, WaitNested>;

struct RoutinePromise;

// Turns each wait into a suspension that records what the routine waits for.
struct WaitAwaiter {
    RoutinePromise* promise;
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
};

// Owns the nested routine for as long as the outer one waits on it: destroying the
// outer frame destroys the nested one too.
struct NestedAwaiter {
    RoutinePromise* promise;
    Routine inner;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
};

struct RoutinePromise {
    Wait wait;
    bool done = false;

    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
        done = true;
        return {};
    }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    WaitAwaiter await_transform(WaitForSeconds w);
    WaitAwaiter await_transform(WaitForSecondsRealtime w);
    WaitAwaiter await_transform(NextFrame);
    WaitAwaiter await_transform(EndOfFrame);
    WaitAwaiter await_transform(WaitUntil w);
    NestedAwaiter await_transform(Routine&& inner);
};

}  // namespace detail

inline bool Routine::Done() const { return !_handle || _handle.promise().done; }


// Identifies a started routine for StopRoutine; 0 is "no routine".
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// Where a routine stands in the frame: the engine steps time/frame waits after the
// updates and end-of-frame waits after rendering.
enum class RoutinePhase { Update, EndOfFrame };

// The running routines of one owner. Destroying it, or StopAll, destroys every
// coroutine frame (running their locals' destructors, which cancels pending work).
class RoutineSet {
public:
    RoutineSet() = default;
    RoutineSet(const RoutineSet&) = delete;
    RoutineSet& operator=(const RoutineSet&) = delete;
    ~RoutineSet();

    RoutineHandle Start(Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll();
    bool IsRunning(RoutineHandle handle) const;
    bool Empty() const { return _entries.empty(); }
    // Resumes the routines whose wait is over at this phase of the frame.
    void Step(RoutinePhase phase);

private:
    struct Entry {
        std::uint64_t id;
        Routine::Handle handle;
        bool stopped = false;
    };
    void Resume(Entry& entry);
    void Collect();

    std::vector<std::unique_ptr<Entry>> _entries;
    int _stepDepth = 0;
};

// The clock the routines read; set by the engine each frame.
struct RoutineClock {
    static double Now();          // scaled time in seconds
    static double RealtimeNow();  // unscaled time in seconds
    static std::uint64_t Frame();
    static bool InEndOfFrame();
};

}  // namespace engine
