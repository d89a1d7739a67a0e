#pragma once
// ALBuildNodeData and ALBuildAssetNode: the packing settings of one resource
// folder (how the build tools pack it into bundles), as a plain record and as
// a component that carries them. Data holders only: loading never reads them.

#include <string>
#include <vector>

#include "platform/GameObject.h"

struct ALBuildNodeData {
    bool m_bOnlyEncryp = false;
    bool m_bBuildScene = false;
    bool m_bMD5Compare = false;
    bool m_bBuildCombin = false;
    std::string m_szPackageDir;
    std::string m_szPackageSubDir;
    std::vector<std::string> m_arrBuildDir;
    std::vector<std::string> m_arrDependDir;
    std::string m_szFileSuffix;
    std::string m_szBuildFlag;
    std::string m_szRelationFile;
    std::vector<std::string> m_arrLanguageConfig;

    bool operator==(const ALBuildNodeData&) const = default;
};

// The component's own settings are those of the record without
// m_bMD5Compare and m_arrLanguageConfig.
class ALBuildAssetNode final : public platform::Component {
public:
    // Copies the settings of m_Data into the component.
    void ImportData();
    // Makes a new m_Data from the component's settings (m_bMD5Compare false,
    // no language configuration).
    void CopyToData();

    ALBuildNodeData m_Data;
    bool m_bOnlyEncryp = false;
    bool m_bBuildScene = false;
    bool m_bBuildCombin = false;
    std::string m_szPackageDir;
    std::string m_szPackageSubDir;
    std::vector<std::string> m_arrBuildDir;
    std::vector<std::string> m_arrDependDir;
    std::string m_szFileSuffix;
    std::string m_szBuildFlag;
    std::string m_szRelationFile;
};
