#include "engine/core/routine.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace engine {
namespace detail {
namespace {

// Whether a wait is over at this phase of the frame. A wait on a nested routine is decided
// by that routine itself, stepped separately.
bool WaitIsOver(const Wait& wait, RoutinePhase phase) {
    return std::visit(
        [phase](const auto& w) -> bool {
            using W = std::decay_t<decltype(w)>;
            if constexpr (std::is_same_v<W, std::monostate>) {
                return phase == RoutinePhase::Update;
            } else if constexpr (std::is_same_v<W, WaitSeconds>) {
                if (phase != RoutinePhase::Update) return false;
                return (w.realtime ? RoutineClock::RealtimeNow() : RoutineClock::Now()) >= w.until;
            } else if constexpr (std::is_same_v<W, WaitFrame>) {
                return phase == RoutinePhase::Update && RoutineClock::Frame() > w.afterFrame;
            } else if constexpr (std::is_same_v<W, WaitEndOfFrame>) {
                return phase == RoutinePhase::EndOfFrame && RoutineClock::Frame() >= w.frame;
            } else if constexpr (std::is_same_v<W, WaitCondition>) {
                return phase == RoutinePhase::Update && (!w.condition || w.condition());
            } else {
                return false;
            }
        },
        wait);
}

// Advances the chain that starts at `handle` as far as this phase allows. Returns true
// when `handle` has finished.
bool StepChain(std::coroutine_handle<RoutinePromise> handle, RoutinePhase phase) {
    auto& promise = handle.promise();
    if (promise.done) return true;
    if (auto* nested = std::get_if<WaitNested>(&promise.wait)) {
        auto nestedHandle = std::coroutine_handle<RoutinePromise>::from_address(nested->inner.address());
        if (!StepChain(nestedHandle, phase)) return false;
        // The nested routine finished: the outer one goes on in the same step.
    } else if (!WaitIsOver(promise.wait, phase)) {
        return false;
    }
    promise.wait = std::monostate{};
    handle.resume();
    return promise.done;
}

}  // namespace

void WaitAwaiter::await_suspend(std::coroutine_handle<>) noexcept { promise->wait = std::move(wait); }

bool NestedAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
    if (!inner.Valid()) return false;
    Routine::Handle handle = inner.Release();
    inner = Routine(handle);
    handle.resume();  // the nested routine runs synchronously until its first wait
    if (handle.promise().done) return false;
    promise->wait = WaitNested{handle};
    return true;
}

Routine RoutinePromise::get_return_object() {
    return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
}

void RoutinePromise::unhandled_exception() noexcept {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Error(std::string("A routine ended with an exception: ") + e.what());
    } catch (...) {
        Log::Error("A routine ended with an unknown exception");
    }
    done = true;
}

WaitAwaiter RoutinePromise::await_transform(WaitForSeconds w) {
    return {this, WaitSeconds{RoutineClock::Now() + w.seconds, false}};
}
WaitAwaiter RoutinePromise::await_transform(WaitForSecondsRealtime w) {
    return {this, WaitSeconds{RoutineClock::RealtimeNow() + w.seconds, true}};
}
WaitAwaiter RoutinePromise::await_transform(NextFrame) { return {this, WaitFrame{RoutineClock::Frame()}}; }
WaitAwaiter RoutinePromise::await_transform(EndOfFrame) {
    // Asked for during the end-of-frame step itself, it means the end of the next frame.
    std::uint64_t frame = RoutineClock::Frame() + (RoutineClock::InEndOfFrame() ? 1 : 0);
    return {this, WaitEndOfFrame{frame}};
}
WaitAwaiter RoutinePromise::await_transform(WaitUntil w) { return {this, WaitCondition{std::move(w.condition)}}; }
NestedAwaiter RoutinePromise::await_transform(Routine&& inner) { return {this, std::move(inner)}; }

}  // namespace detail

RoutineSet::~RoutineSet() {
    for (auto& entry : _entries)
        if (entry->handle) entry->handle.destroy();
}

RoutineHandle RoutineSet::Start(Routine routine) {
    if (!routine.Valid()) return {};
    static std::uint64_t nextId = 1;
    auto entry = std::make_unique<Entry>(Entry{nextId++, routine.Release()});
    Entry& ref = *entry;
    _entries.push_back(std::move(entry));
    RoutineHandle handle{ref.id};
    // Runs synchronously until its first wait.
    ++_stepDepth;
    ref.handle.resume();
    --_stepDepth;
    Collect();
    return handle;
}

void RoutineSet::Stop(RoutineHandle handle) {
    for (auto& entry : _entries)
        if (entry->id == handle.id) entry->stopped = true;
    Collect();
}

void RoutineSet::StopAll() {
    for (auto& entry : _entries) entry->stopped = true;
    Collect();
}

bool RoutineSet::IsRunning(RoutineHandle handle) const {
    return std::any_of(_entries.begin(), _entries.end(), [&](const auto& entry) {
        return entry->id == handle.id && !entry->stopped && !entry->handle.promise().done;
    });
}

void RoutineSet::Step(RoutinePhase phase) {
    ++_stepDepth;
    // Routines started during this step are stepped from the next one on.
    std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count && i < _entries.size(); ++i) {
        Entry& entry = *_entries[i];
        if (entry.stopped || entry.handle.promise().done) continue;
        detail::StepChain(entry.handle, phase);
    }
    --_stepDepth;
    Collect();
}

// Frees finished and stopped routines, but never a frame that is executing: a routine
// that stops itself (or its owner) is freed once the outermost step has returned.
void RoutineSet::Collect() {
    if (_stepDepth > 0) return;
    std::vector<Routine::Handle> finished;
    std::erase_if(_entries, [&](const std::unique_ptr<Entry>& entry) {
        if (entry->stopped || entry->handle.promise().done) {
            finished.push_back(entry->handle);
            return true;
        }
        return false;
    });
    // Destroying a frame runs destructors that may touch this set; do it after erasing.
    for (auto handle : finished) handle.destroy();
}

}  // namespace engine
