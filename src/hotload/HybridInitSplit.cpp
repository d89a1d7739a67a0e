/*
 * Drives the code load as a small state machine. StateChange starts the pass for the current
 * state, LoadPass requests each entry, and LoadBytesASync delivers bytes to OnMetadataBytes or
 * OnHotDllBytes. Each finished entry goes through LoadOver_Add, and the one that completes the
 * count advances the state and starts the next pass from inside its own callback. The passes share
 * one counter, so each entry must be counted exactly once, and nothing may rely on the current
 * state after a call that can finish a pass.
 */
#include "hotload/HybridInitSplit.h"

#include <stdexcept>
#include <utility>

#include "foundation/CResPath.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "hotload/HybridBuildSettings.h"
#include "platform/CodeSignature.h"
#include "platform/HotRuntime.h"
#include "tables/CFileMiddle.h"
#include "update/ABUpdateManager.h"

using platform::HotRuntime;

namespace {

// Both folders use the same file name for an entry: the published name in the first passes, the
// plain entry in the retry passes.
std::string FileName(const std::string& entry, bool bShift) {
    return bShift ? HybridBuildSettings::PublishedFileName(entry) : entry;
}

const char* BoolText(bool value) { return value ? "True" : "False"; }

// True when the file beside `path` holds the publisher's signature of `bytes`.
bool SignedByPublisher(const std::string& path, const encoding::Bytes& bytes) {
    const std::optional<XTFile::Bytes> signature =
        XTFile::ReadFileBin(path + std::string(HybridBuildSettings::kSignatureSuffix));
    // A missing signature file gives false without calling Verify. The bytes are checked as read
    // from disk, so this must happen before they are unscrambled.
    return signature && platform::CodeSignature::Verify(bytes, *signature, HybridBuildSettings::CodePublicKey());
}

ABUpdateManager& UpdateManager() {
    ABUpdateManager* manager = ABUpdateManager::Inst();
    TCK::CHECK(manager != nullptr, "HybridInitSplit: the core has no update manager");
    return *manager;
}

}  // namespace

std::string HybridInitSplit::StateName(EMLoadState state) {
    switch (state) {
        case EMLoadState::MetadataS: return "MetadataS";
        case EMLoadState::HotDllS: return "HotDllS";
        case EMLoadState::MetadataNS: return "MetadataNS";
        case EMLoadState::HotDllNS: return "HotDllNS";
        case EMLoadState::Suc: return "Suc";
    }
    // A value outside the enum still gets readable text, which the exceptions below put in their
    // messages.
    return std::to_string(static_cast<std::int32_t>(state));
}

void HybridInitSplit::Load(std::function<void()> dgLoadSuc) {
    if (!dgLoadSuc) throw std::invalid_argument("dgLoadSuc is null");
    // Stored before StateChange, which may run all the passes and the callback before it returns.
    m_dgDownLoadSuc = std::move(dgLoadSuc);
    InitDllInfo();
    StateChange();
}

void HybridInitSplit::InitDllInfo() {
    // The lists are emptied so that another Load does not add its entries to those of the previous
    // one, which would change the pass sizes.
    m_vdownLoadDlls_AOT.clear();
    m_vdownLoadDlls_HOT.clear();
    m_vReLoadDlls_AOT.clear();
    m_vReLoadDlls_HOT.clear();
    const auto aot = HybridBuildSettings::AotAssemblyNames();
    // All image names are declared before the first pass loads metadata for one of them.
    HotRuntime::DeclareAotImages({aot.begin(), aot.end()});
    for (const std::string& name : aot) m_vdownLoadDlls_AOT.push_back(HybridBuildSettings::AssemblyFileEntry(name));
    for (const std::string& name : HybridBuildSettings::HotAssemblyNames())
        m_vdownLoadDlls_HOT.push_back(HybridBuildSettings::AssemblyFileEntry(name));
    m_emLoadState = EMLoadState::MetadataS;
}

void HybridInitSplit::StateChange() {
    LogInfo("StateChange = " + StateName(m_emLoadState));
    // Must be reset before the pass starts, since entries that are local finish inside the calls
    // below.
    m_nDownLoadCount = 0;
    // Each case returns right after its call: by then later passes may have run and m_emLoadState
    // may have moved on.
    switch (m_emLoadState) {
        case EMLoadState::MetadataS: LoadMetadataForAOTAssemblies(m_vdownLoadDlls_AOT, true); return;
        case EMLoadState::HotDllS: LoadHotAssembly(m_vdownLoadDlls_HOT, true); return;
        case EMLoadState::MetadataNS: LoadMetadataForAOTAssemblies(m_vReLoadDlls_AOT, false); return;
        case EMLoadState::HotDllNS: LoadHotAssembly(m_vReLoadDlls_HOT, false); return;
        case EMLoadState::Suc: m_dgDownLoadSuc(); return;
    }
    throw std::invalid_argument("m_emLoadState = " + StateName(m_emLoadState));
}

std::size_t HybridInitSplit::PassSize() const {
    switch (m_emLoadState) {
        case EMLoadState::MetadataS: return m_vdownLoadDlls_AOT.size();
        case EMLoadState::HotDllS: return m_vdownLoadDlls_HOT.size();
        case EMLoadState::MetadataNS: return m_vReLoadDlls_AOT.size();
        case EMLoadState::HotDllNS: return m_vReLoadDlls_HOT.size();
        case EMLoadState::Suc: break;
    }
    // Suc has no list, so an entry that reports after the last pass raises here.
    throw std::invalid_argument("m_emLoadState = " + StateName(m_emLoadState));
}

bool HybridInitSplit::StateCheck() {
    // The test is for equality, so an entry counted twice could step past the size and the pass
    // would never end.
    if (static_cast<std::size_t>(m_nDownLoadCount) != PassSize()) return false;
    // Adding one relies on the enum values following the pass order. With two hot modules, the
    // first finish leaves 1 against 2 and returns false; the second gives 2, and HotDllS (1)
    // becomes MetadataNS (2).
    m_emLoadState = static_cast<EMLoadState>(static_cast<std::int32_t>(m_emLoadState) + 1);
    return true;
}

void HybridInitSplit::LoadOver() {
    // Checks without counting, for a pass that has no entries: 0 equals 0 and the state advances.
    if (StateCheck()) StateChange();
}

void HybridInitSplit::LoadOver_Add() {
    ++m_nDownLoadCount;
    if (StateCheck()) StateChange();
}

void HybridInitSplit::LoadMetadataForAOTAssemblies(const std::vector<std::string>& names, bool bShift) {
    LoadPass(names, EMDllInit::Metadata, bShift);
}

void HybridInitSplit::LoadHotAssembly(const std::vector<std::string>& names, bool bShift) {
    LoadPass(names, EMDllInit::HotDll, bShift);
}

// The loop walks a copy: when the last entry finishes at once, the next
// passes run (and fill their lists) before the loop returns.
void HybridInitSplit::LoadPass(const std::vector<std::string>& names, EMDllInit kind, bool bShift) {
    const std::vector<std::string> entries = names;
    for (const std::string& entry : entries) {
        // The callback captures its values by copy because a shipped read can answer after this
        // loop and its locals are gone.
        LoadBytesASync(
            entry,
            [this, kind, bShift](const std::string& path, const std::optional<encoding::Bytes>& bytes) {
                if (kind == EMDllInit::Metadata) OnMetadataBytes(path, bytes, bShift);
                else OnHotDllBytes(path, bytes, bShift);
            },
            kind, bShift);
    }
    // An empty list produces no callback, so the pass has to be closed here; this is the normal
    // course of a retry pass when nothing failed. With entries present, the last one closes the
    // pass through LoadOver_Add.
    if (entries.empty()) LoadOver();
}

// The bytes of an entry that was found, logged under `line` and
// unscrambled in the first passes; none (the entry counted as finished)
// for one found nowhere.
std::optional<encoding::Bytes> HybridInitSplit::Received(const std::string& path,
                                                         const std::optional<encoding::Bytes>& bytes, bool bShift,
                                                         const char* line) {
    if (!bytes) {
        // A file found nowhere is counted but not added to a retry list, so the pass can still
        // end.
        LoadOver_Add();
        return std::nullopt;
    }
    LogInfo(line + path);
    // A copy is needed because the decoding changes the bytes in place and the input is const. The
    // retry passes read plain files and skip the decoding.
    encoding::Bytes data = *bytes;
    if (bShift) CFileMiddle::Decode_ShiftByte(data);
    return data;
}

void HybridInitSplit::LoadBytesASync(const std::string& name, DGLoadBytes callback, EMDllInit kind, bool bShift) {
    const std::string fileName = FileName(name, bShift);
    const std::string path = CResPath::GetLocal_ABHybrid() + fileName;
    LogInfo("LoadBytesASync " + path);
    // The shipped reads may answer after this object is gone.
    DGLoadBytes guarded = platform::Guarded(m_lifetime.Token(), std::move(callback));
    // A local file is answered within this call, so the callback can run the rest of the load
    // before the return below.
    if (std::optional<XTFile::Bytes> bytes = XTFile::ReadFileBin(path)) {
        // Only code modules need the signature. When it fails, control falls through to the
        // shipped read with the same file name, and the callback has not yet been called, so the
        // entry is still answered once.
        if (kind == EMDllInit::Metadata || SignedByPublisher(path, *bytes)) {
            guarded(path, bytes);
            return;
        }
        TCK::TERRO("HybridInitSplit: the downloaded code module " + path +
                   " has no valid signature; it is not loaded, the package's copy is read instead");
    }
    const std::string shipped = CResPath::GetStream_ABHybrid() + fileName;
    // The guarded callback is moved away only here, after the local branch has had its chance to
    // use it.
    if (kind == EMDllInit::HotDll)
        UpdateManager().LoadHybridForStreamHOT(shipped, std::move(guarded));
    else
        UpdateManager().LoadHybridForStreamAOT(shipped, std::move(guarded));
}

void HybridInitSplit::LogInfo(const std::string& text) { TCK::TINFO(text); }

// A retry entry is the failed entry's plain name, so the retry pass reads
// NAME.dll.bytes from the downloaded folder, then the shipped one.
std::string HybridInitSplit::EntryOfPath(const std::string& path, const std::vector<std::string>& entries) {
    // The shipped reads report only the path, so the entry is found again by its file name.
    const std::string fileName = path.substr(path.rfind('/') + 1);
    // Each entry is turned into its published name and compared, and the plain entry is returned.
    // For a path without '/', rfind gives npos, and npos + 1 wraps to 0, so the whole path is
    // compared.
    for (const std::string& entry : entries)
        if (FileName(entry, true) == fileName) return entry;
    return fileName;
}

void HybridInitSplit::OnMetadataBytes(const std::string& path, const std::optional<encoding::Bytes>& bytes,
                                      bool bShift) {
    const std::optional<encoding::Bytes> data = Received(path, bytes, bShift, "LoadByteSuc Aot ");
    // Received has already counted the missing entry, so calling LoadOver_Add here would count it
    // twice.
    if (!data) return;
    const platform::LoadImageErrorCode code =
        HotRuntime::LoadMetadataForAOTAssembly(*data, platform::HomologousImageMode::Consistent);
    if (code != platform::LoadImageErrorCode::OK) {
        // Only the first pass records a failure, so an entry is retried once at most. The push
        // must come before LoadOver_Add, which may start the later passes, and those copy this
        // list.
        if (bShift) m_vReLoadDlls_AOT.push_back(EntryOfPath(path, m_vdownLoadDlls_AOT));
        LogInfo(std::string("LoadAOTError ") + BoolText(bShift) + " " + platform::ToString(code) + " " + path + " ");
    }
    // Failed or not, the entry is finished; this comes last because it may start the next pass.
    LoadOver_Add();
}

void HybridInitSplit::OnHotDllBytes(const std::string& path, const std::optional<encoding::Bytes>& bytes,
                                    bool bShift) {
    const std::optional<encoding::Bytes> data = Received(path, bytes, bShift, "LoadByteSuc Hot ");
    if (!data) return;
    // Only CodeModuleError leads to a retry; another exception type passes through to whoever
    // delivered the bytes.
    try {
        HotRuntime::LoadAssembly(*data, path);
    } catch (const platform::CodeModuleError& error) {
        // The plain entry is stored, not the hashed name in path, because the retry pass uses the
        // entry directly as its file name.
        if (bShift) m_vReLoadDlls_HOT.push_back(EntryOfPath(path, m_vdownLoadDlls_HOT));
        LogInfo(std::string("LoadHotError ") + BoolText(bShift) + " " + error.what() + " " + path);
    }
    LoadOver_Add();
}
