/*
 * Copies the packing settings between the component's own fields and its m_Data record, one
 * direction per method. Neither method calls the other, so a change on one side reaches the other
 * only through the matching call.
 */
#include "bundle/ALBuildAssetNode.h"

void ALBuildAssetNode::ImportData() {
    m_bOnlyEncryp = m_Data.m_bOnlyEncryp;
    m_bBuildScene = m_Data.m_bBuildScene;
    m_bBuildCombin = m_Data.m_bBuildCombin;
    m_szPackageDir = m_Data.m_szPackageDir;
    m_szPackageSubDir = m_Data.m_szPackageSubDir;
    m_arrBuildDir = m_Data.m_arrBuildDir;
    m_arrDependDir = m_Data.m_arrDependDir;
    m_szFileSuffix = m_Data.m_szFileSuffix;
    m_szBuildFlag = m_Data.m_szBuildFlag;
    m_szRelationFile = m_Data.m_szRelationFile;
}

void ALBuildAssetNode::CopyToData() {
    // The whole record is replaced, so ImportData followed by CopyToData does not keep a true
    // m_bMD5Compare or a filled m_arrLanguageConfig. The initializers must stay in the declaration
    // order of ALBuildNodeData.
    m_Data = ALBuildNodeData{.m_bOnlyEncryp = m_bOnlyEncryp,
                             .m_bBuildScene = m_bBuildScene,
                             .m_bMD5Compare = false,
                             .m_bBuildCombin = m_bBuildCombin,
                             .m_szPackageDir = m_szPackageDir,
                             .m_szPackageSubDir = m_szPackageSubDir,
                             .m_arrBuildDir = m_arrBuildDir,
                             .m_arrDependDir = m_arrDependDir,
                             .m_szFileSuffix = m_szFileSuffix,
                             .m_szBuildFlag = m_szBuildFlag,
                             .m_szRelationFile = m_szRelationFile,
                             .m_arrLanguageConfig = {}};
}
