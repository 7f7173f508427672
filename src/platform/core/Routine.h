#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace eng {

/// What a suspended routine waits for.
enum class WaitKind { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds };

/// co_await WaitNextFrame{}: resume in the next frame, after the frame updates.
struct WaitNextFrame {};
/// co_await WaitEndOfFrame{}: resume after this frame is rendered.
struct WaitEndOfFrame {};
/// co_await WaitSeconds{s}: resume once `s` seconds of game time have passed (never while the time
/// scale is 0).
struct WaitSeconds {
    float seconds;
};
/// co_await WaitRealSeconds{s}: resume once `s` seconds of real (unscaled) time have passed.
struct WaitRealSeconds {
    float seconds;
};

/// A resumable routine: a C++20 coroutine returning Routine, started with Component::StartRoutine.
/// Example: `eng::Routine Blink() { while (true) { Toggle(); co_await eng::WaitSeconds{0.5f}; } }`
class Routine {
public:
    struct promise_type {
        WaitKind waitKind = WaitKind::None;
        float waitSeconds = 0.0f;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(WaitNextFrame) {
            waitKind = WaitKind::NextFrame;
            return {};
        }
        std::suspend_always await_transform(WaitEndOfFrame) {
            waitKind = WaitKind::EndOfFrame;
            return {};
        }
        std::suspend_always await_transform(WaitSeconds w) {
            waitKind = WaitKind::GameSeconds;
            waitSeconds = w.seconds;
            return {};
        }
        std::suspend_always await_transform(WaitRealSeconds w) {
            waitKind = WaitKind::RealSeconds;
            waitSeconds = w.seconds;
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (m_handle) m_handle.destroy();
    }

    /// Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle Release() { return std::exchange(m_handle, {}); }
    bool valid() const { return static_cast<bool>(m_handle); }

private:
    Handle m_handle;
};

}  // namespace eng
