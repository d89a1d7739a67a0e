/*
 * Runs the candidate loaders of one asset request and joins what they loaded into a single array.
 * LoadRequest either tries loaders one by one until one has assets, or starts them all; loaders
 * that are not done yet become wait commands on the list's queue, followed by a command that
 * carries on. Both ways end in Complete, which builds the array, marks the list done and notifies
 * listeners. Commands come from a shared pool and must go back to it, through HandBack after they
 * ran or through StopQueue when they are dropped.
 */
#include "korrin/AssetList.h"

#include <stdexcept>

#include "korrin/Utility.h"

namespace Korrin::AssetLoad {

namespace {
using Common::Command;

// What a wait command, the step after a first-only wait and the completion
// command carry. Each knows its own command (weakly) to hand it back.
struct WaitData {
    std::shared_ptr<AssetLoader> loader;
    // Weak because the command owns this data: a strong pointer would make the command keep itself
    // alive.
    std::weak_ptr<Command> self;
};
struct StepData {
    int index;
    // The list owns the queue that holds this command, so a strong pointer here would form a cycle
    // for as long as the command waits.
    std::weak_ptr<AssetList> list;
    std::weak_ptr<Command> self;
};
struct CompleteData {
    std::weak_ptr<AssetList> list;
    std::weak_ptr<Command> self;
};

using LoaderPool = ContainerUtilities::GlobalAllocator<AssetList::LoaderList>;

std::shared_ptr<AssetList::LoaderList> AllocateLoaderList() {
    static const bool configured = [] {
        LoaderPool::Set(nullptr, [](const std::shared_ptr<AssetList::LoaderList>& list) { list->clear(); });
        return true;
    }();
    (void)configured;
    return LoaderPool::Allocate();
}

// Hands a command back once its action or test is over; the command's
// fields are plain functions, so clearing them from inside is safe.
void HandBack(const std::weak_ptr<Command>& self) {
    if (auto command = self.lock()) AssetList::ms_commandPool().DeAllocate(command);
}

// Every asset of the list's loaders that still exists, in list order.
std::vector<std::shared_ptr<platform::Asset>>& TempLoadedAssets() {
    static std::vector<std::shared_ptr<platform::Asset>> ms_tempLoadedAssets;
    return ms_tempLoadedAssets;
}
}  // namespace

platform::Event<AssetList&, const std::shared_ptr<AssetArray>&>& AssetList::assetChanged() {
    static platform::Event<AssetList&, const std::shared_ptr<AssetArray>&> event;
    return event;
}

ContainerUtilities::CommonAllocator<Command>& AssetList::ms_commandPool() {
    static ContainerUtilities::CommonAllocator<Command> pool = [] {
        ContainerUtilities::CommonAllocator<Command> made;
        made.Set(nullptr, [](const std::shared_ptr<Command>& command) {
            // Dropping the data releases the loader a wait command held, so an idle command in the
            // pool does not keep it alive.
            command->data.reset();
            command->cmd = nullptr;
            command->finishFunc = nullptr;
        });
        return made;
    }();
    return pool;
}

void AssetList::ResetStatics() {
    onAssetListLoaded = nullptr;
    assetChanged().Clear();
    ms_commandPool().Clear();
    LoaderPool::Clear();
}

AssetList::AssetList(std::string path, const platform::AssetType* type, LoadThreadMode loadMode, bool loadAllAssets)
    : AssetLoaderBase(std::move(path), {}, AssetSource::Resources, true),
      systemTypeInstance(type),
      _loadAll(loadAllAssets) {
    loadAssetMode = loadMode;
}

// Needs the list to be owned by a shared_ptr already; shared_from_this throws otherwise.
std::shared_ptr<AssetList> AssetList::Self() { return std::static_pointer_cast<AssetList>(shared_from_this()); }

Common::QueueCommands& AssetList::Queue() {
    if (!_queueCommands) _queueCommands = std::make_shared<Common::QueueCommands>();
    return *_queueCommands;
}

// Only stops the waits of the old mode. The loaders are started again by LoadRequest, which calls
// this before anything else.
void AssetList::loadThreadMode(LoadThreadMode value) {
    if (isDone() || value == loadAssetMode || loadAssetMode != LoadThreadMode::Asynchronous) return;
    loadAssetMode = value;
    ResetLoadingCommand();
}

// Switching on also clears the done state, so a list that finished with its first match loads
// every candidate at the next LoadRequest.
void AssetList::loadAll(bool value) {
    if (!value || _loadAll) return;
    _loadAll = true;
    ResetLoadingCommand();
}

void AssetList::LoadRequest(LoadThreadMode loadThreadMode, int) {
    this->loadThreadMode(loadThreadMode);
    if (isDone()) {
        Call();
        return;
    }
    if (!_loadAll) {
        // Each first-only request begins again at index 0; LoadOneAssetByQueue drops the waits
        // left by an earlier one.
        LoadOneAssetByQueue(0);
        return;
    }
    if (_assetList) {
        // Index by index: a loader's callbacks may add loaders to the list.
        for (std::size_t i = 0; i < _assetList->size(); ++i) {
            const std::shared_ptr<AssetLoader> loader = (*_assetList)[i];
            AssetLoaderLoad(*loader);
            // _allAssetLoading is still false only on the first pass after a reset. A repeated
            // request while loading asks the loaders again but adds no second wait for them.
            if (!loader->isDone() && !_allAssetLoading) Queue().Enqueue(CreateWaitCommand(loader), true);
        }
    }
    _allAssetLoading = true;
    AddOnLoadedCall();
}

void AssetList::AssetLoaderLoad(AssetLoader& loader) {
    if (_loadAll) loader.loadAllAssets(true);
    // Can only turn the flag off: a pinned list pins its loaders, and a loader pinned through
    // another list stays pinned.
    loader.unloadable = loader.unloadable && unloadable;
    loader.LoadRequest(loadAssetMode, kNormalPriority);
}

AssetList::CommandPtr AssetList::CreateWaitCommand(const std::shared_ptr<AssetLoader>& loader) {
    CommandPtr command = ms_commandPool().Allocate();
    command->data = WaitData{loader, command};
    command->finishFunc = &AssetList::CheckFunc;
    return command;
}

bool AssetList::CheckFunc(Command& command) {
    // Copied out, because HandBack clears command.data and would destroy the values while they are
    // in use.
    const WaitData data = std::any_cast<WaitData>(command.data);
    if (!data.loader->isDone()) return false;
    HandBack(data.self);
    return true;
}

void AssetList::AddOnLoadedCall() {
    // An idle queue means there is nothing to wait for, as when every loader finished
    // synchronously, so completion happens inside LoadRequest. Otherwise it is queued behind the
    // waits.
    if (!_queueCommands || !_queueCommands->isRunning()) {
        Complete();
        return;
    }
    CommandPtr command = ms_commandPool().Allocate();
    command->data = CompleteData{Self(), command};
    command->finishFunc = &AssetList::OnAssetLoaded;
    Queue().Enqueue(command, true);
}

bool AssetList::OnAssetLoaded(Command& command) {
    const CompleteData data = std::any_cast<CompleteData>(command.data);
    if (auto list = data.list.lock()) list->Complete();
    HandBack(data.self);
    return true;
}

// Tries the loader at `index`, then the ones after it. With three loaders where only the second
// has assets, index 0 leads to 1, which completes the list, and the third is not started. Running
// past the end, or having no loaders, completes without assets.
void AssetList::LoadOneAssetByQueue(int index) {
    if (!_assetList || index < 0 || index >= static_cast<int>(_assetList->size())) {
        Complete();
        return;
    }
    ResetLoadingCommand();
    const std::shared_ptr<AssetLoader> loader = (*_assetList)[static_cast<std::size_t>(index)];
    AssetLoaderLoad(*loader);
    if (loader->isDone()) {
        OneAssetLoadedCheck(index);
        return;
    }
    // The wait goes in ahead of the step, so the step looks at the loader only once it is done.
    Queue().Enqueue(CreateWaitCommand(loader), false);
    OneAssetLoadedCmd(index);
}

void AssetList::OneAssetLoadedCmd(int index) {
    CommandPtr command = ms_commandPool().Allocate();
    command->data = StepData{index, Self(), command};
    command->cmd = [](Command& step) {
        const StepData data = std::any_cast<StepData>(step.data);
        if (auto list = data.list.lock()) list->OneAssetLoadedCheck(data.index);
        HandBack(data.self);
    };
    Queue().Enqueue(command, true);
}

// Uses _assetList and `index` unchecked: LoadOneAssetByQueue has tested both, and Unload stops the
// queue so that no step runs after the loaders are gone. A loader that ended without assets passes
// the turn to the next.
void AssetList::OneAssetLoadedCheck(int index) {
    if ((*_assetList)[static_cast<std::size_t>(index)]->haveAssets()) {
        Complete();
    } else {
        LoadOneAssetByQueue(index + 1);
    }
}

void AssetList::ResetLoadingCommand() {
    isDone(false);
    // The waits go with the queue, so a restart enqueues them again.
    _allAssetLoading = false;
    StopQueue();
}

void AssetList::StopQueue() {
    if (!_queueCommands) return;
    _queueCommands->Clear([](Common::QueueCommands::Queue& queue) {
        // Dropped commands never reach their own HandBack, so they are returned to the pool here.
        for (const auto& command : queue) ms_commandPool().DeAllocate(command);
    });
}

void AssetList::Complete() {
    auto& joined = TempLoadedAssets();
    if (_assetList) {
        for (const auto& loader : *_assetList) {
            if (!loader->Assets) continue;
            for (const auto& asset : loader->Assets->items) {
                if (asset && !asset->IsDestroyed()) joined.push_back(asset);
            }
        }
    }
    // Keeps the old array alive for the assetChanged listeners and for the comparison below.
    const std::shared_ptr<AssetArray> previous = Assets;
    if (!joined.empty()) {
        // Three assets reloaded as three overwrite the same array, and assetChanged is not raised;
        // three becoming two makes a new array and raises it.
        if (!Assets || Assets->Length() != joined.size()) Assets = Utility::CreateAssetArray(systemTypeInstance, joined.size());
        std::copy(joined.begin(), joined.end(), Assets->items.begin());
        // The buffer is shared by all lists, so it must be empty before listeners run, since one
        // of them may complete another list.
        joined.clear();
    }
    isDone(true);
    if (Assets != previous && assetChanged().Count() > 0) assetChanged().Invoke(*this, previous);
    Call();
}

void AssetList::Call() {
    if (onAssetListLoaded) onAssetListLoaded(*this);
    AssetLoaderBase::Call();
}

bool AssetList::MoveNext() { throw std::logic_error("AssetList is not stepped by a routine"); }

bool AssetList::AddLoader(const std::shared_ptr<AssetLoader>& loader) {
    if (!_assetList) _assetList = AllocateLoaderList();
    if (std::find(_assetList->begin(), _assetList->end(), loader) != _assetList->end()) return false;
    _assetList->push_back(loader);
    // Reached once per loader and list, as duplicates have returned above, so the bundle's count
    // is not raised twice for the same entry.
    if (loader->assetBundleLoader) loader->assetBundleLoader->IncreaseReferenceCount(1);
    return true;
}

bool AssetList::Unload() {
    bool hadAssets = false;
    if (_assetList) {
        // Unload() must stand on the left of ||: the other way round, the first loader that held
        // assets would stop the rest from being unloaded.
        for (const auto& loader : *_assetList) hadAssets = loader->Unload() || hadAssets;
        LoaderPool::DeAllocate(_assetList);
        _assetList = nullptr;
    }
    // Waits on loaders that were just unloaded would never end.
    StopQueue();
    Assets = nullptr;
    unloaded = true;
    return hadAssets;
}

}  // namespace Korrin::AssetLoad
