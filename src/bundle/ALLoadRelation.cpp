#include "bundle/ALLoadRelation.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "bundle/ABLoadResource.h"
#include "foundation/CResPath.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "platform/AssetBundle.h"
#include "platform/Console.h"
#include "platform/StringUtil.h"
#include "platform/TextAsset.h"
#include "platform/TextEncoding.h"
#include "update/ALCommonUtilityJson.h"

namespace fs = std::filesystem;
using nlohmann::json;

std::unique_ptr<ALLoadRelation> ALLoadRelation::m_Instance;

namespace {

// Every file ending in `extension` under root, "/"-separated, in name order
// (so the first of two records for one target is always the same one).
// None, with an error, when the folder cannot be listed.
std::optional<std::vector<std::string>> ListFiles(const std::string& root, const std::string& extension) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string path = it->path().generic_string();
        std::replace(path.begin(), path.end(), '\\', '/');
        if (strutil::EndsWith(path, extension)) files.push_back(std::move(path));
    }
    if (ec) {
        TCK::TERRO("Cannot list the relation folder " + root + ": " + ec.message());
        return std::nullopt;
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A text member: absent leaves the default, anything but a string fails.
bool ReadText(const json& record, const char* member, std::string& out) {
    const auto it = record.find(member);
    if (it == record.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool ReadTexts(const json& record, const char* member, std::vector<std::string>& out) {
    const auto it = record.find(member);
    if (it == record.end()) return true;
    if (!it->is_array()) return false;
    for (const json& item : *it) {
        if (!item.is_string()) return false;
        out.push_back(item.get<std::string>());
    }
    return true;
}

std::optional<ALHostRelation> ToRelation(const json& record) {
    ALHostRelation relation;
    if (record.is_object() && ReadText(record, "m_szTgtObject", relation.m_szTgtObject) &&
        ReadText(record, "m_szHostObject", relation.m_szHostObject) &&
        ReadText(record, "m_szExportDir", relation.m_szExportDir) &&
        ReadText(record, "m_szAssetType", relation.m_szAssetType) &&
        ReadTexts(record, "m_arrDepend", relation.m_arrDepend))
        return relation;
    return std::nullopt;
}

std::string InFile(const std::string& file) { return file.empty() ? "" : " (in " + file + ")"; }

}  // namespace

ALLoadRelation& ALLoadRelation::GetInstance() {
    if (!m_Instance) m_Instance.reset(new ALLoadRelation);
    return *m_Instance;
}

void ALLoadRelation::Destroy() { m_Instance.reset(); }


void ALLoadRelation::Reset() {
    m_life.Renew();  // answers of an earlier read still on their way are dropped
    m_dicDependRelation.clear();
    m_dicHostRelation.clear();
    m_lstRelation.clear();
    m_dwLoadCount = 0;
}

void ALLoadRelation::Init(FnLoadRelationComplete _fnLoad) {
    m_fnLoadComplete = std::move(_fnLoad);
    Reset();
    if (LoadPackageRelation() == 0) {
        platform::Console::Log("Init finish immediately");
        FinishWhenAllRead();
    }
}

platform::Routine ALLoadRelation::CoInit() {
    // The flag, not the instance, is what the routine waits on: it may
    // outlive the instance.
    const auto done = std::make_shared<bool>(false);
    Init([done](std::any) { *done = true; });
    while (!*done) co_yield nullptr;
}

int ALLoadRelation::LoadPackageRelation() {
    const std::string folder = CResPath::GetPackageRelation_LocalPath();
    if (!fs::is_directory(folder)) {
        TCK::TERRO("The relation folder " + folder + " does not exist: no relation bundle is read");
        return 0;
    }
    const std::optional<std::vector<std::string>> files = ListFiles(folder, ".pb");
    if (!files) return 0;
    ABLoadResource* loader = ABLoadResource::Inst();
    if (!loader && !files->empty()) {
        TCK::TERRO("LoadPackageRelation: there is no bundle loader (ABLoadResource) to read the relation bundles");
        return 0;
    }
    // Every path is listed before the first is asked for: a bundle the loader
    // already holds answers at once and must not see the count complete early.
    m_lstRelation = *files;
    for (const std::string& path : *files) {
        loader->LoadElement(
            path,
            [this](const std::string& loaded, const std::shared_ptr<platform::AssetBundle>& bundle) {
                OnLoadRelationComplete(loaded, bundle);
            },
            m_life.Token());
    }
    return static_cast<int>(files->size());
}

bool ALLoadRelation::LoadRealRelation(std::string szPath) {
    if (szPath.empty()) szPath = CResPath::GetRealRelationDir();
    if (!fs::is_directory(szPath)) {
        TCK::TERRO("LoadRealRelation: no relation folder " + szPath);
        return false;
    }
    const std::optional<std::vector<std::string>> files = ListFiles(szPath, ".txt");
    if (!files) return false;
    if (files->empty()) {
        TCK::TERRO("##LoadRealRelation Non-Find Relation File");
        return false;
    }
    for (const std::string& file : *files) {
        const std::optional<XTFile::Bytes> bytes = XTFile::ReadFileBin(file);
        if (!bytes) {
            TCK::TERRO("LoadRealRelation: cannot read " + file);
            continue;
        }
        ParseRelation(encoding::DecodeByBom(*bytes), file);
    }
    return true;
}

void ALLoadRelation::ParseRelation(const std::string& _szData, const std::string& _szFile) {
    const std::optional<json> records = alcommonutility_json::Convert<json>(_szData);
    if (!records || !records->is_array() || records->empty()) {
        TCK::TERRO("OnLoadRelationComplete Error _szData = " + strutil::Quote(_szData) + InFile(_szFile));
        return;
    }
    for (std::size_t i = 0; i < records->size(); ++i) {
        const json& record = (*records)[i];
        if (record.is_null()) {
            TCK::TERRO("#### rel == null" + InFile(_szFile));
            continue;
        }
        std::optional<ALHostRelation> relation = ToRelation(record);
        if (!relation) {
            TCK::TERRO("Relation record " + std::to_string(i) + " is no relation: " + strutil::Quote(record.dump()) +
                       InFile(_szFile));
            continue;
        }
        AddRelation(std::move(*relation), _szFile);
    }
}

void ALLoadRelation::AddRelation(ALHostRelation relation, const std::string& file) {
    // A second record for a target leaves the first in place; its host's
    // dependencies still count when the host has none yet.
    if (!relation.m_arrDepend.empty()) m_dicDependRelation.try_emplace(relation.m_szHostObject, relation.m_arrDepend);
    const std::string target = relation.m_szTgtObject;
    if (!m_dicHostRelation.try_emplace(target, std::move(relation)).second)
        TCK::TERRO("An item with the same key has already been added" + InFile(file) +
                   " ## LoadError ahr.m_szTgtObject = " + strutil::Quote(target));
}

void ALLoadRelation::OnLoadRelationComplete(const std::string& _szAssetPath,
                                            const std::shared_ptr<platform::AssetBundle>& _asset) {
    // A bundle that fails is reported and still answers, so the completion
    // comes whatever the files hold.
    if (!_asset) {
        TCK::TERRO("OnLoadRelationComplete: the relation bundle " + _szAssetPath + " failed to open");
    } else if (const std::vector<std::string> names = _asset->GetAllAssetNames(); names.empty()) {
        TCK::TERRO("OnLoadRelationComplete: the relation bundle " + _szAssetPath + " holds no relation text");
    } else if (const auto text = _asset->LoadAsset<platform::TextAsset>(names.front()); !text) {
        TCK::TERRO("OnLoadRelationComplete: the main asset " + strutil::Quote(names.front()) +
                   " of the relation bundle " + _szAssetPath + " is no text");
    } else {
        ParseRelation(text->text(), _szAssetPath);
    }
    // The relation bundle is released at once and unloaded on the next
    // frame; one that failed too, or its empty entry would answer every
    // later read with nothing.
    ABLoadResource::Inst()->RemoveCache(_szAssetPath, 0.f);
    ++m_dwLoadCount;
    FinishWhenAllRead();
}

void ALLoadRelation::FinishWhenAllRead() {
    if (m_dwLoadCount < m_lstRelation.size()) return;
    m_bInit = true;
    if (!m_fnLoadComplete) return;
    // Forgotten before the call, which may start another Init.
    const FnLoadRelationComplete complete = std::move(m_fnLoadComplete);
    m_fnLoadComplete = nullptr;
    complete(std::any());
}

std::optional<ALHostRelation> ALLoadRelation::GetHostData(const std::string& _szAssetPath) const {
    const auto it = m_dicHostRelation.find(_szAssetPath);
    if (it == m_dicHostRelation.end()) return std::nullopt;
    return it->second;
}

std::optional<std::vector<std::string>> ALLoadRelation::GetDependesData(const std::string& _szAssetPath) const {
    const auto it = m_dicDependRelation.find(_szAssetPath);
    if (it == m_dicDependRelation.end()) return std::nullopt;
    return it->second;
}
