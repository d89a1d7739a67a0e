#pragma once
// The package's two single-instance forms. Singleton<T> is a plain object
// made on the first Instance() and dropped by Destroy(). SingletonComponent<T>
// is a component on a scene object of its own ("[T]") or on a host the
// caller names; it survives scene loads while the player runs. Both call the
// virtual Initialize once after creation and UnInitialize before they go.
// Singletons::DestroyAll is the one reset for tests. Main thread only.
// T's default constructor must be reachable from its base (public, or the
// base a friend); T overrides Initialize and UnInitialize where it needs to.
//
//   class AssetCache : public Korrin::Common::Singleton<AssetCache> { ... };
//   AssetCache::Instance().Find(...);
//
// A destroyed component (its host went with a scene reset, or Destroy was
// called on it) forgets itself and runs UnInitialize, so the next Instance()
// makes and initializes a fresh one.

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "korrin/EngineComponentExtention.h"
#include "platform/GameObject.h"
#include "platform/Player.h"

namespace Korrin::Common {

// The live singletons of every type, in creation order.
class Singletons {
public:
    using DestroyFunc = void (*)();
    // Destroy() of every live singleton, the latest first.
    static void DestroyAll();
    // True while DestroyAll runs: a singleton that must never go at run
    // time lets itself be dropped then.
    static bool Resetting() { return s_bResetting; }

    static void Register(DestroyFunc destroy);
    static void Unregister(DestroyFunc destroy);
    // The class name of a type without its namespaces ("CoroutineRoot").
    static std::string ShortTypeName(const std::type_info& type);

private:
    static inline std::vector<DestroyFunc> s_live;
    static inline bool s_bResetting = false;
};

template <class T>
class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    virtual ~Singleton() = default;

    static T& Instance() { return Create(); }
    static T& Create() {
        if (!_instance) {
            _instance.reset(new T());
            Singletons::Register(&Singleton::Destroy);
            InternalCreat();
        }
        return *_instance;
    }
    static bool Inited() { return s_bInited; }

    // UnInitialize, then the instance is dropped; nothing without one.
    static void Destroy() {
        if (!_instance) return;
        static_cast<Singleton&>(*_instance).UnInitialize();
        Singletons::Unregister(&Singleton::Destroy);
        _instance.reset();
        s_bInited = false;
    }

protected:
    Singleton() = default;
    virtual void Initialize() {}
    virtual void UnInitialize() {}

private:
    static void InternalCreat() {
        static_cast<Singleton&>(*_instance).Initialize();
        s_bInited = true;
    }

    static inline std::unique_ptr<T> _instance;
    static inline bool s_bInited = false;
};

template <class T>
class SingletonComponent : public platform::Component {
public:
    // The live instance, made on a new scene object "[T]" when there is none.
    static T* Instance() { return Create(nullptr, nullptr); }

    // The live instance; without one, the T of `attatchdTag` (added when
    // missing) or of a new scene object "[T]", placed under `parent` (keeping
    // its world position) when given, then initialized.
    static T* Create(platform::Transform* parent, platform::GameObject* attatchdTag) {
        if (T* live = Live()) return live;
        _independent = attatchdTag == nullptr;
        platform::GameObject* host =
            attatchdTag ? attatchdTag : platform::GameObject::Create("[" + Singletons::ShortTypeName(typeid(T)) + "]");
        T* ins = Korrin::Extention::EngineComponentExtention::RequireComponent<T>(host);
        _instance = platform::WeakRef(ins);
        if (parent) host->SetParent(parent->GetGameObject(), true);
        InternalInitialize();
        return ins;
    }

    // The live instance, or null.
    static T* Live() {
        const auto ins = _instance.lock();
        return ins && !ins->IsDestroyed() ? ins.get() : nullptr;
    }
    static bool Inited() { return s_bInited; }

    // UnInitialize, then the whole host object goes when the instance made
    // it, else only the component.
    static void Destroy() {
        T* ins = Live();
        Forget();
        if (!ins) return;
        static_cast<SingletonComponent*>(ins)->UnInitialize();
        platform::Object* target = _independent ? static_cast<platform::Object*>(ins->GetGameObject())
                                                : static_cast<platform::Object*>(ins);
        Korrin::Extention::EngineComponentExtention::Destroy(target);
    }

protected:
    SingletonComponent() = default;

    virtual void Initialize() {}
    virtual void UnInitialize() {}

    // The at-creation call: the first live component registers itself.
    // Derived classes that override it call this one first.
    void Awake() override {
        if (Live()) return;
        _instance = platform::WeakRef(static_cast<T*>(this));
        InternalInitialize();
    }
    // Derived classes that override it call this one last.
    void OnDestroy() override {
        if (_instance.lock().get() != this) return;
        Forget();
        UnInitialize();
    }

private:
    static void InternalInitialize() {
        T* ins = Live();
        if (s_bInited || !ins) return;
        static_cast<SingletonComponent*>(ins)->Initialize();
        s_bInited = true;
        Singletons::Register(&SingletonComponent::Destroy);
        platform::GameObject* host = ins->GetGameObject();
        if (platform::Player::Current() && host && !host->Parent()) platform::Object::DontDestroyOnLoad(host);
    }
    static void Forget() {
        if (s_bInited) Singletons::Unregister(&SingletonComponent::Destroy);
        _instance.reset();
        s_bInited = false;
    }

    static inline std::weak_ptr<T> _instance;
    static inline bool s_bInited = false;
    static inline bool _independent = true;
};

}  // namespace Korrin::Common
