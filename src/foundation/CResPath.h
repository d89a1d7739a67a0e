#pragma once
// CResPath: the resource-update paths: the local resource root, version and
// list files, the shipped archive, the code assembly, and the addresses of
// the resource service.

#include <string>
#include <string_view>

class CResPath {
public:
    static constexpr std::string_view m_szLocalVersionFile = "LocalVersion.txt";
    static constexpr std::string_view m_szStreamVersionFile = "StreamVersion.txt";
    static constexpr std::string_view m_szLocalPackages = "LocalPackages.txt";
    static constexpr std::string_view m_szVersionListFile = "VersionList.txt";
    static constexpr std::string_view m_szUpdateListFile = "UpdateList.txt";
    static constexpr std::string_view m_szTempCacheFolder = "TempCache";
    static constexpr std::string_view m_szRelationFolder = "AssetRelation";
    static constexpr std::string_view m_szVersionListFolder = "Version";
    static constexpr std::string_view m_szILCodeDLL = "ILCode.dll";
    static constexpr std::string_view m_szABHybrid = "ABH/";

    // Windows editor: data folder + "/.."; elsewhere the persistent-data
    // folder. Cached once the engine has a value.
    static std::string DataLocalPath();
    // DataLocalPath + "/ab_ad/" + p: the root under which every downloaded
    // file is written and read.
    static std::string GetLocalPath(std::string_view p);
    static std::string GetAssetBundle_LocalPath(std::string_view p);
    static std::string GetLocalRoot();
    static std::string GetLocalRoot(std::string_view p);
    static std::string GetLocalZipPath();
    static std::string GetCompressAssetPath();
    // The resource archive shipped in the package.
    static std::string StreamAssetZipPath();
    static std::string ExportAssetZipPath();
    static std::string GetAssetFlag();
    static std::string GetRemoteResDir();

    static void InitRemoteUrl(std::string url);
    static void InitILDllRmoteUrl(std::string url);
    static std::string GetResources_RemoteUrl(std::string_view p);
    static std::string GetConfig_RemoteUrl(std::string_view p);
    static std::string GetVersionList_RemoteUrl();
    static std::string GetVersionList_LocalPath();
    static std::string GetUpdateList_RemoteUrl(std::string_view version);
    static std::string GetUpdateList_LocalPath(std::string_view version);
    // The name of the folder that holds the last element of p.
    static std::string GetUpdateListRemoteUrl_Version(std::string_view p);
    static std::string GetUpdateListFileName();
    static std::string GetVersionListFileName();
    static std::string GetLocalVersionFile();  // a bare name; the file layer places it
    static std::string GetLocalPackages();
    static std::string GetTempCache_LocalPath();
    static std::string GetRelationFolder();
    static std::string GetPackageRelation_LocalPath();
    static std::string GetRealRelationDir();

    static std::string GetLocalUrl(std::string_view p);
    static std::string GetStreamAsset_LocalPath(std::string_view p);
    static std::string GetStream_LocalPath(std::string_view p);
    static std::string GetStreamFile(std::string_view p, bool bLoadLocal);
    static std::string GetStream_LocalVersion();
    static std::string GetStreamAsset_LocalPath_Version();
    static std::string GetStream_ILCodeDLL();
    static std::string GetStream_ILCodeDLL_NoStartfile();
    static std::string GetLocal_ILCodeDLL();
    static std::string GetStaticString_ILCodeDLL();
    static std::string GetILCodeDll_RemoteUrl();
    // Folder of the code assemblies shipped in the package.
    static std::string GetStream_ABHybrid();
    // Folder of the downloaded code assemblies.
    static std::string GetLocal_ABHybrid();

    // Forgets the cached DataLocalPath.
    static void ResetCache();

private:
    static std::string m_szResRemoteUrl;
    static std::string m_szILCodeDllRemoteUrl;
    static std::string m_dataLocalPath;
};
