#pragma once
// ALLoadRelation: which host bundle holds each asset the game loads from
// bundles, and which bundles that host depends on. Read from relation
// bundles (".pb" files under CResPath::GetPackageRelation_LocalPath(), each
// a bundle whose first asset is the relation text) and from plain relation
// files (".txt" under a folder) into the same two maps. The game logic
// starts the reading and asks the maps; the layer only offers the class.
//
// The relation text is a JSON array of objects whose members are the field
// names of ALHostRelation. A faulty text or record is reported on the
// console (naming its file, outside input quoted at most 300 bytes) and
// skipped; reading goes on.
//
// One instance; main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/Routine.h"

namespace platform {
class AssetBundle;
}

// One relation record.
struct ALHostRelation {
    std::string m_szTgtObject;   // the asset; key of the host map
    std::string m_szHostObject;  // the bundle that holds it; key of the dependency map
    std::string m_szExportDir;   // export folder of the host (not read here)
    std::string m_szAssetType;   // type name of the asset (not read here)
    std::vector<std::string> m_arrDepend;  // the bundles the host depends on

    bool operator==(const ALHostRelation&) const = default;
};

class ALLoadRelation {
public:
    using FnLoadRelationComplete = std::function<void(std::any _fnObject)>;

    static ALLoadRelation& GetInstance();
    // Forgets the instance; answers still on their way are dropped.
    static void Destroy();

    bool IsInit() const { return m_bInit; }
    void IsInit(bool bInit) { m_bInit = bInit; }

    // Empties the maps and the bundle list; the count goes back to 0.
    void Reset();
    // Reset, then reads every relation bundle; `_fnLoad` is called once with
    // none when every bundle has answered (at once when there is none, or
    // the relation folder is missing: that is reported as an error). IsInit
    // is then true.
    void Init(FnLoadRelationComplete _fnLoad);
    // Init, then waits a frame at a time until it has completed.
    platform::Routine CoInit();
    // Asks the bundle loader (ABLoadResource) for every ".pb" file under the
    // relation folder and its sub-folders; each answers in a later frame and
    // is released as soon as it is read. Returns their number (0 when the
    // folder is missing, or there is no bundle loader: an error).
    int LoadPackageRelation();
    // Reads every ".txt" file under szPath (empty: CResPath::GetRealRelationDir())
    // at once. False, with an error, for a missing folder or one without a
    // relation file. Leaves IsInit and the callback alone.
    bool LoadRealRelation(std::string szPath);
    // Adds the records of one relation text; _szFile names its origin in errors.
    void ParseRelation(const std::string& _szData, const std::string& _szFile = {});
    // One relation bundle has answered: its first asset's text is parsed.
    void OnLoadRelationComplete(const std::string& _szAssetPath, const std::shared_ptr<platform::AssetBundle>& _asset);

    // The record of a target object; none when it is not listed.
    std::optional<ALHostRelation> GetHostData(const std::string& _szAssetPath) const;
    // The dependency list of a host bundle; none when it is not listed.
    std::optional<std::vector<std::string>> GetDependesData(const std::string& _szAssetPath) const;

    std::size_t HostCount() const { return m_dicHostRelation.size(); }
    std::size_t DependCount() const { return m_dicDependRelation.size(); }
    std::uint32_t LoadCount() const { return m_dwLoadCount; }

private:
    ALLoadRelation() = default;
    void AddRelation(ALHostRelation relation, const std::string& file);
    // Calls the completion callback once, when every listed bundle has answered.
    void FinishWhenAllRead();

    static std::unique_ptr<ALLoadRelation> m_Instance;

    std::map<std::string, std::vector<std::string>> m_dicDependRelation;
    std::map<std::string, ALHostRelation> m_dicHostRelation;
    FnLoadRelationComplete m_fnLoadComplete;
    std::vector<std::string> m_lstRelation;
    std::uint32_t m_dwLoadCount = 0;
    bool m_bInit = false;
    platform::Lifetime m_life;  // answers of the bundle loader check it
};
