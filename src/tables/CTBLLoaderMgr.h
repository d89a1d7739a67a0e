#pragma once
// CTBLLoaderMgr: the cache of brief-backed table readers, keyed by the
// lower-cased table path. Loaders stay until Destroy drops the instance.

#include <memory>
#include <string>
#include <unordered_map>

#include "tables/CTBLLoader.h"

class CTBLLoaderMgr {
public:
    static CTBLLoaderMgr& Inst();
    static void Destroy();

    // The cached loader of strPath, or a new one over the stored brief of
    // strPath (of its review-mode variant when bArea); none without a brief.
    std::shared_ptr<CTBLLoader> GetLoader(const std::string& strPath, bool bArea);
    // The same after the current drama's file-name replacements.
    std::shared_ptr<CTBLLoader> GetLoader_Virtual(const std::string& strPath, bool bArea);

private:
    std::shared_ptr<CTBLLoader> _GetLoader(const std::string& strPath) const;
    // Adding a path twice raises TBLFormatError.
    void _AddLoader(const std::string& strPath, std::shared_ptr<CTBLLoader> loader);

    static std::unique_ptr<CTBLLoaderMgr> s_inst;
    std::unordered_map<std::string, std::shared_ptr<CTBLLoader>> m_mLoader;
};
