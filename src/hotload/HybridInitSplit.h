#pragma once
// HybridInitSplit: loads the game logic's code at the hot start, in four
// passes that run strictly one after another: the metadata descriptors of
// the eleven ahead-of-time images, the game logic's two code modules (both
// from scrambled, MD5-named files), then once more every entry that failed,
// from its plain-named file. Each file is taken from the downloaded code
// folder when the update brought it, else from the package. Nothing stops
// the load: a missing file counts as finished, a failure is logged and kept
// for the retry pass, and the completion callback always comes, exactly once.
// When every file is local the whole load runs inside Load.
//
// A code module read from the downloaded folder runs only when the file
// beside it (its name + ".sig") is the publisher's Ed25519 signature of its
// bytes as stored; otherwise an error record names it and the package's copy
// of the same file is read instead. Shipped files and descriptors are trusted.
//
// Used once per start-up; main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/TextEncoding.h"

class HybridInitSplit {
public:
    enum class EMLoadState : std::int32_t { MetadataS = 0, HotDllS = 1, MetadataNS = 2, HotDllNS = 3, Suc = 4 };
    enum class EMDllInit : std::int32_t { Metadata = 0, HotDll = 1 };
    // A file's path and its bytes, or none when it was found nowhere.
    using DGLoadBytes = std::function<void(const std::string& path, const std::optional<encoding::Bytes>& bytes)>;

    // "MetadataS", ...; the number for a value without a name.
    static std::string StateName(EMLoadState state);

    // Starts the load; `dgLoadSuc` runs once when the last pass is over.
    // Raises std::invalid_argument "dgLoadSuc is null" without one.
    void Load(std::function<void()> dgLoadSuc);

    // The steps of the load, in the order they call each other.
    // Declares the ahead-of-time images, fills the first-pass lists, empties
    // the retry lists and starts at MetadataS.
    void InitDllInfo();
    // Logs the pass, resets the count and runs the pass (Suc: the callback).
    void StateChange();
    // True, after moving to the next pass, when every entry of the current
    // pass has finished. Raises "m_emLoadState = {0}" outside the four passes.
    bool StateCheck();
    void LoadOver();
    void LoadOver_Add();
    void LoadMetadataForAOTAssemblies(const std::vector<std::string>& names, bool bShift);
    void LoadHotAssembly(const std::vector<std::string>& names, bool bShift);
    // Reads one entry: the downloaded file at once, else the shipped one on
    // a later frame. `bShift`: the first passes' MD5 name + ".proto".
    void LoadBytesASync(const std::string& name, DGLoadBytes callback, EMDllInit kind, bool bShift);
    static void LogInfo(const std::string& text);

    EMLoadState LoadState() const { return m_emLoadState; }
    // The retry lists: plain entry names ("GameLogic.dll.bytes").
    const std::vector<std::string>& ReLoadDlls_AOT() const { return m_vReLoadDlls_AOT; }
    const std::vector<std::string>& ReLoadDlls_HOT() const { return m_vReLoadDlls_HOT; }
    int m_nDownLoadDllCount_AOT() const { return static_cast<int>(m_vdownLoadDlls_AOT.size()); }
    int m_nDownLoadDllCount_HOT() const { return static_cast<int>(m_vdownLoadDlls_HOT.size()); }
    int m_nDownLoadDllCount_ALL() const { return m_nDownLoadDllCount_AOT() + m_nDownLoadDllCount_HOT(); }
    int m_nReLoadDllCount_AOT() const { return static_cast<int>(m_vReLoadDlls_AOT.size()); }
    int m_nReLoadDllCount_HOT() const { return static_cast<int>(m_vReLoadDlls_HOT.size()); }

private:
    void LoadPass(const std::vector<std::string>& names, EMDllInit kind, bool bShift);
    std::optional<encoding::Bytes> Received(const std::string& path, const std::optional<encoding::Bytes>& bytes,
                                            bool bShift, const char* line);
    void OnMetadataBytes(const std::string& path, const std::optional<encoding::Bytes>& bytes, bool bShift);
    void OnHotDllBytes(const std::string& path, const std::optional<encoding::Bytes>& bytes, bool bShift);
    // The first-pass entry whose published file `path` names.
    static std::string EntryOfPath(const std::string& path, const std::vector<std::string>& entries);
    // Size of the current pass's list.
    std::size_t PassSize() const;

    std::vector<std::string> m_vdownLoadDlls_AOT;
    std::vector<std::string> m_vdownLoadDlls_HOT;
    std::vector<std::string> m_vReLoadDlls_AOT;
    std::vector<std::string> m_vReLoadDlls_HOT;
    EMLoadState m_emLoadState = EMLoadState::MetadataS;
    int m_nDownLoadCount = 0;  // entries of the current pass that have finished
    std::function<void()> m_dgDownLoadSuc;
    platform::Lifetime m_lifetime;
};
