/*
 * Hands out shared table loaders, building one from its parsed brief on the first request and
 * keeping it under its lower-cased path. A later request ends at the cache lookup. The drama
 * variant only rewrites the path before taking the same route, so its loaders are cached under the
 * rewritten name.
 */
#include "tables/CTBLLoaderMgr.h"

#include "platform/StringUtil.h"
#include "foundation/TCFC.h"
#include "platform/Console.h"
#include "tables/CTBLFileBrief.h"
#include "tables/ClogicKEWADrama.h"

std::unique_ptr<CTBLLoaderMgr> CTBLLoaderMgr::s_inst;

CTBLLoaderMgr& CTBLLoaderMgr::Inst() {
    if (!s_inst) s_inst.reset(new CTBLLoaderMgr());
    return *s_inst;
}

void CTBLLoaderMgr::Destroy() { s_inst.reset(); }

std::shared_ptr<CTBLLoader> CTBLLoaderMgr::GetLoader(const std::string& strPath, bool bArea) {
    // A hit ignores bArea, so the first successful call for a path decides which variant it
    // serves.
    if (auto cached = _GetLoader(strPath)) return cached;
    const std::string p = bArea ? TCFC::TransFilePathByAuditMode(strPath, true) : strPath;
    std::shared_ptr<CTBLFileBrief> brf = CTBLFileBrief::Parse(CTBLFileBrief::_GetSerizPath(p));
    // Nothing is cached on failure, so the next call for this path parses again.
    if (!brf) {
        platform::Console::LogWarning("CTBLFileBrief Parse Fail:" + p);
        return nullptr;
    }
    auto loader = std::make_shared<CTBLLoader>();
    loader->SetBrief(std::move(brf));
    // Cached under the path the caller asked for, before the review-mode change.
    _AddLoader(strPath, loader);
    return loader;
}

std::shared_ptr<CTBLLoader> CTBLLoaderMgr::GetLoader_Virtual(const std::string& strPath, bool bArea) {
    return GetLoader(ClogicKEWADrama::TransFilePathByDrama(strPath), bArea);
}

std::shared_ptr<CTBLLoader> CTBLLoaderMgr::_GetLoader(const std::string& strPath) const {
    const auto it = m_mLoader.find(strutil::ToLower(strPath));
    return it == m_mLoader.end() ? nullptr : it->second;
}

void CTBLLoaderMgr::_AddLoader(const std::string& strPath, std::shared_ptr<CTBLLoader> loader) {
    if (!m_mLoader.emplace(strutil::ToLower(strPath), std::move(loader)).second) {
        throw TBLFormatError("CTBLLoaderMgr: loader added twice:" + strPath);
    }
}
