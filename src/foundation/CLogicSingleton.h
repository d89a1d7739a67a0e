#pragma once
// CLogicSingleton<T>: the layer's single instance of a plain logic class,
// made on first Inst() and dropped by DestroyIns; CAutoSingleton is its base
// and keeps the registry that AutoFree empties at once. Main thread only.
//
// Ownership: the stored instance belongs to CLogicSingleton<T>; the registry
// only lists the stored instances. DestroyIns on the stored instance frees
// it (it deletes `this` as its last step). A T made outside Inst belongs to
// whoever made it; its DestroyIns runs PreDestroy and nothing else.

#include <memory>
#include <vector>

class CAutoSingleton {
public:
    virtual ~CAutoSingleton() = default;

    virtual void DestroyIns() = 0;

    // DestroyIns on every registered singleton in creation order; the
    // registry ends empty (singletons made meanwhile are destroyed as well).
    static void AutoFree();

    // The registered singletons in creation order.
    static const std::vector<CAutoSingleton*>& AutoIns() { return s_AutoIns; }

protected:
    static void Unregister(const CAutoSingleton* ins);

    static std::vector<CAutoSingleton*> s_AutoIns;
};

template <class T>
class CLogicSingleton : public CAutoSingleton {
public:
    // The stored instance; the first call makes it with T's default
    // construction, runs PreInit once and registers it.
    static T& Inst() {
        if (!m_inst) {
            m_inst.reset(new T());
            CLogicSingleton& ins = *m_inst;
            ins.PreInit();
            s_AutoIns.push_back(&ins);
        }
        return *m_inst;
    }

    static bool IsExist() { return m_inst != nullptr; }

    // PreDestroy, then, for the stored instance, unregister and free it:
    // the next Inst makes a new one. The object is gone when this returns.
    void DestroyIns() override {
        PreDestroy();
        if (static_cast<CLogicSingleton*>(m_inst.get()) != this) return;
        Unregister(this);
        m_inst.reset();
    }

    // DestroyIns, with this object taken out of the registry first (it may
    // not outlive DestroyIns).
    void DestroyInsOut() {
        Unregister(this);
        DestroyIns();
    }

protected:
    virtual void PreDestroy() {}
    virtual void PreInit() {}

private:
    static inline std::unique_ptr<T> m_inst;
};
