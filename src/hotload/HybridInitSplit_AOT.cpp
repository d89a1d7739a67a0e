/*
 * Names concrete types for several templates and calls their functions, which is what makes the
 * compiler instantiate them. InitAOTType covers the singleton bases, the recyclable interface and
 * the ordered dictionary; InitAOTMethods covers the resource loading functions. The results of the
 * calls are dropped.
 */
#include "hotload/HybridInitSplit_AOT.h"

#include <stdexcept>
#include <string>

#include "foundation/CLogicSingleton.h"
#include "foundation/IRecyclable.h"
#include "korrin/Containers.h"
#include "korrin/ResourceLoadManager.h"
#include "korrin/Singleton.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"
#include "platform/TextAsset.h"

namespace {

// The four IRecyclable_AOT methods end here, so calling one raises std::logic_error.
[[noreturn]] void NotImplemented() { throw std::logic_error("HybridInitSplit_AOT: not implemented"); }

}  // namespace

// The class passes itself as the template argument, so its base is an instantiation of its own,
// separate from that of other singletons. The next two classes follow the same pattern.
class HybridInitSplit_AOT::Singleton_AOT final : public Korrin::Common::Singleton<Singleton_AOT> {};

class HybridInitSplit_AOT::SingletonComponent_AOT final
    : public Korrin::Common::SingletonComponent<SingletonComponent_AOT> {};

class HybridInitSplit_AOT::CLogicSingleton_AOT final : public CLogicSingleton<CLogicSingleton_AOT> {};

class HybridInitSplit_AOT::IRecyclable_AOT final : public ObjectPool::IRecyclable {
public:
    void Recycle() override { NotImplemented(); }
    void Bind(ObjectPool::ReleaseInstanceDelegate) override { NotImplemented(); }
    void OnAcquire() override { NotImplemented(); }
    void Dispose() override { NotImplemented(); }
};

void HybridInitSplit_AOT::InitAOTType() {
    Singleton_AOT::Instance();
    SingletonComponent_AOT::Instance();
    CLogicSingleton_AOT::Inst();
    IRecyclable_AOT recyclable;
    recyclable.OnAcquire();
    // The instantiation holds for this key and value pair only; another pair needs its own
    // declaration.
    Korrin::ContainerUtilities::Containers::OrderedDictionary<std::string, int> dictionary;
    dictionary.Add("", 0);
}

void HybridInitSplit_AOT::InitAOTMethods() {
    auto& resources = Korrin::ResourceLoad::ResourceLoadManager::Instance();
    // The type argument selects what is instantiated: these calls cover Prefab in the manager and
    // TextAsset in the platform loader, and a further type needs its own call.
    resources.Load<platform::Prefab>("");
    resources.UnloadAsset<platform::Prefab>("", false);
    platform::Resources::Load<platform::TextAsset>("");
}
