/*
 * Builds a release's bundles from an asset folder and a build map. The plan decides which assets
 * share a bundle; each bundle is then written and hashed, followed by the version bundle and
 * finally the manifest, which needs the hashes gathered before it. Failures reported here are
 * thrown as ReleaseError and leave files already written in place.
 */
#include <filesystem>
#include <fstream>
#include <span>
#include <system_error>

#include "ReleaseBundlePlan.h"
#include "ReleaseTool.h"
#include "foundation/Digest.h"
#include "korrin/OffSizeFillUtil.h"
#include "platform/BundleFile.h"

namespace fs = std::filesystem;
using Korrin::AssetLoad::OffSizeFillUtil;

namespace release {

namespace {

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    // The error code is not examined here: if the folder is missing, the open fails and the check
    // after close reports it. Closing first makes that check cover the final flush too.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw ReleaseError("Cannot write " + path.string());
}

// Returns a view that owns nothing. The temporary texts passed in below live until the end of the
// full expression, so they outlast the call to Add.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes one bundle: with the offset header into the output folder, without
// it into the remote folder when there is one. Returns the bundle's MD5.
std::string WriteBundle(const std::string& name, const platform::BundleWriter& writer, const BundleOptions& options) {
    const std::vector<std::uint8_t> bytes = writer.Finish();
    const fs::path packaged = fs::path(options.outDir) / name;
    // Without a remote folder both paths are the same, so the header step gets one file as source
    // and target.
    const fs::path plain = options.remoteDir.empty() ? packaged : fs::path(options.remoteDir) / name;
    WriteBytes(plain, bytes);
    OffSizeFillUtil::OffSizeFillWrite(plain.string(), packaged.string());
    // The hash covers the bytes as they were before the header step.
    return digest::Md5Hex({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace

BundleSummary BuildBundles(const BundleOptions& options, const Progress& progress) {
    if (options.label.empty()) throw ReleaseError("The version label is empty");
    const BundlePlan plan = PlanBundles(ScanProject(options.assetsDir), ReadFile(options.mapPath));
    std::map<std::string, std::string> hashes;
    std::size_t done = 0;
    for (const auto& [name, bundle] : plan.bundles) {
        platform::BundleWriter writer;
        for (const ProjectAsset* asset : bundle.assets)
            writer.Add(asset->name, asset->type, AsBytes(ReadFile(asset->sourcePath)));
        hashes[name] = WriteBundle(name, writer, options);
        if (progress) progress("bundles", ++done, plan.bundles.size());
    }
    platform::BundleWriter version;
    version.Add(kVersionObjectName, "GameObject", AsBytes(VersionTreeJson(plan, options.label)));
    hashes[kVersionBundleName] = WriteBundle(kVersionBundleName, version, options);
    platform::BundleWriter manifest;
    manifest.Add(kManifestBundleName, "AssetBundleManifest", AsBytes(ManifestJson(plan, hashes)));
    // This hash is dropped, because the manifest cannot list its own; the version bundle's hash is
    // listed.
    WriteBundle(kManifestBundleName, manifest, options);
    return {plan.bundles.size(), plan.assets.size()};
}

}  // namespace release
