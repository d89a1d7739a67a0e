#pragma once
// Lifetime and LifetimeToken: how work that outlives the call that made it
// (a routine on another object's runner, a callback kept by a longer-lived
// object) learns that its owner is gone. The owner holds a Lifetime and hands
// out tokens; whoever would resume or call into the owner checks Alive()
// first and drops the work once it reads false. Every engine object has one
// (Object::Token), ended when the object is destroyed.
//
// Tokens are checked and lives ended on the main thread.

#include <memory>
#include <utility>

namespace platform {

class LifetimeToken {
public:
    // A token of no owner: reads as gone.
    LifetimeToken() = default;

    // True while the owner lives and has not ended its life.
    bool Alive() const { return !m_life.expired(); }

private:
    friend class Lifetime;
    explicit LifetimeToken(std::weak_ptr<const void> life) : m_life(std::move(life)) {}

    std::weak_ptr<const void> m_life;
};

class Lifetime {
public:
    Lifetime() = default;
    // A copy belongs to a new owner: it starts a life of its own, and
    // assigning leaves this life as it is.
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    // Ends the life: every token reads as gone from now on.
    ~Lifetime() = default;

    LifetimeToken Token() const { return LifetimeToken(m_life); }
    // Ends the life before the owner is freed (it is being destroyed).
    void End() { m_life.reset(); }
    // Ends the life and starts a new one: the tokens handed out so far read
    // as gone, new ones as alive (work of an earlier run is dropped).
    void Renew() { m_life = std::make_shared<char>(); }

private:
    std::shared_ptr<const void> m_life = std::make_shared<char>();
};

// `call` as a callback that does nothing once the owner of `token` is gone:
// the form of every callback handed to an object that may outlive its owner.
template <class F>
auto Guarded(LifetimeToken token, F call) {
    return [token = std::move(token), call = std::move(call)](auto&&... args) {
        if (token.Alive()) call(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace platform
