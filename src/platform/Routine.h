#pragma once
// Routine: the coroutine type routines are written in. A function returning
// Routine yields wait instructions:
//   co_yield nullptr;                          // next frame
//   co_yield platform::WaitForSeconds{0.1f};   // any WaitInstruction
//   co_yield LoadTables();                     // nested routine, runs to its end first
// GCC 12 destroys some temporaries of a co_yield expression twice (a braced
// wait holding a lambda with captured heap data, or a routine call whose
// argument is such a lambda). Yield a named local instead:
//   platform::WaitUntil wait{[name] { return Ready(name); }};
//   co_yield wait;
// The body starts at the first MoveNext (StartCoroutine does that at once).
// An exception leaving the body is kept and rethrown from MoveNext. Routines
// are move-only. A member routine never resumes on a destroyed object: it is
// started with its object's lifetime token (on the object's own component,
// or with the token given to StartCoroutine on another one).

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>

#include "platform/Coroutine.h"

namespace platform {

class [[nodiscard]] Routine final : public IEnumerator {
public:
    struct promise_type {
        WaitInstruction m_current;
        std::exception_ptr m_exception;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }

        // The body suspends at each of these and resumes right after it when
        // the runner finds the wait over.
        std::suspend_always yield_value(WaitInstruction wait) {
            m_current = std::move(wait);
            return {};
        }
        std::suspend_always yield_value(std::nullptr_t) { return yield_value(WaitForNextFrame{}); }
        std::suspend_always yield_value(Routine&& nested) {
            return yield_value(std::shared_ptr<IEnumerator>(std::make_shared<Routine>(std::move(nested))));
        }

        void return_void() noexcept {}
        void unhandled_exception() noexcept { m_exception = std::current_exception(); }

        // Routines wait through co_yield only; the runner does the waiting.
        template <class T>
        void await_transform(T&&) = delete;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Release();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() override { Release(); }

    bool MoveNext() override {
        if (!m_handle || m_handle.done()) return false;
        m_handle.resume();
        if (auto e = std::exchange(m_handle.promise().m_exception, nullptr)) std::rethrow_exception(e);
        return !m_handle.done();
    }

    const WaitInstruction& Current() const override {
        static const WaitInstruction kNone;
        return m_handle ? m_handle.promise().m_current : kNone;
    }

private:
    explicit Routine(Handle handle) : m_handle(handle) {}
    void Release() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }

    Handle m_handle;
};

}  // namespace platform
