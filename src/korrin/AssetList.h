#pragma once
// AssetList: the answer to one request of the asset load manager. It holds
// the asset loaders of every candidate file of a path and runs them one
// after the other until one yields assets (first-only), or all together
// (load-all), joins their assets into one array and tells its listeners.
// Its waits run in order on its own command queue.
//
// The joined array object is kept while a reload yields as many assets, so
// the list's entry in the manager's identity table survives it; assetChanged
// is raised whenever the array object changes.
//
// Lists are never stepped by a routine (MoveNext throws). Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "korrin/Allocators.h"
#include "korrin/AssetLoader.h"
#include "korrin/QueueCommands.h"
#include "platform/Event.h"

namespace Korrin::AssetLoad {

class AssetList final : public AssetLoaderBase {
public:
    using LoaderList = std::vector<std::shared_ptr<AssetLoader>>;
    using CommandPtr = std::shared_ptr<Common::Command>;

    // Called with the list at every Call(); the resource pool installs it.
    static inline std::function<void(AssetList&)> onAssetListLoaded;
    // (list, previous array): the list's asset array object changed.
    static platform::Event<AssetList&, const std::shared_ptr<AssetArray>&>& assetChanged();
    // Wait commands; a command handed back has its fields cleared.
    static ContainerUtilities::CommonAllocator<Common::Command>& ms_commandPool();
    // Forgets the listeners and pooled objects (the package's reset).
    static void ResetStatics();

    AssetList(std::string loadPath, const platform::AssetType* systemTypeInstance, LoadThreadMode loadMode,
              bool loadAllAssets);

    // Starts or restarts the list; when already done, only Call().
    void LoadRequest(LoadThreadMode loadThreadMode, int priority) override;
    // True when any loader held assets. Unloads every loader, drops the
    // assets and stops the list's waits.
    bool Unload() override;
    // False when `loader` is already in the list; otherwise appends it,
    // counting one more user on its bundle loader.
    bool AddLoader(const std::shared_ptr<AssetLoader>& loader);
    // Not done again; the queue's waits are stopped and their commands pooled.
    void ResetLoadingCommand();
    // onAssetListLoaded, then the completion callbacks.
    void Call() override;
    // Not supported: throws std::logic_error.
    bool MoveNext() override;

    LoadThreadMode loadThreadMode() const { return loadAssetMode; }
    // Ignored once done; switches Asynchronous to Synchronous (not back),
    // restarting the list's queue.
    void loadThreadMode(LoadThreadMode value);
    bool loadAll() const { return _loadAll; }
    // Only switches on; switching on restarts the list's queue.
    void loadAll(bool value);

    // The candidate loaders in the order added; null until the first one.
    const std::shared_ptr<LoaderList>& loaders() const { return _assetList; }
    const platform::AssetType* systemTypeInstance;

private:
    Common::QueueCommands& Queue();
    void AddOnLoadedCall();
    CommandPtr CreateWaitCommand(const std::shared_ptr<AssetLoader>& loader);
    static bool CheckFunc(Common::Command& command);
    static bool OnAssetLoaded(Common::Command& command);
    void Complete();
    void LoadOneAssetByQueue(int index);
    void OneAssetLoadedCheck(int index);
    void OneAssetLoadedCmd(int index);
    void AssetLoaderLoad(AssetLoader& loader);
    // Stops the queue's wait and pools its commands.
    void StopQueue();
    std::shared_ptr<AssetList> Self();

    std::shared_ptr<LoaderList> _assetList;
    std::shared_ptr<Common::QueueCommands> _queueCommands;
    bool _loadAll;
    bool _allAssetLoading = false;
};

}  // namespace Korrin::AssetLoad
