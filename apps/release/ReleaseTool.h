#pragma once
// The commands of preflight-release: packing a compared step onto the
// resource server, the client's shipped archive, version files, asset
// bundles, the game logic's published code files and their signing key, and
// the command line that drives them. A failure throws ReleaseError.

#include <cstddef>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace release {

class ReleaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reports a stage and how many of its items are done; may be empty.
using Progress = std::function<void(std::string_view stage, std::size_t done, std::size_t total)>;

// One line of an update list.
struct UpdateLine {
    std::string path;
    long long length = 0;
    int mode = 0;  // 0 addition, 1 modification, 2 deletion
};

// A relative path that stays inside its root: not empty, not absolute, no
// "." / ".." / empty component, no backslash. Throws otherwise.
void CheckRelativePath(const std::string& path);
// A version the client can order, and so also a safe file name: two to four
// dotted numbers. Throws otherwise.
void CheckVersionText(const std::string& version);

// The whole file; throws when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes to a temporary file beside the target and moves it in place, so a
// reader never sees half a file; throws naming the path and the reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The update list text: LF lines of path TAB length TAB mode; every path
// confined. A malformed line throws with its line number.
std::vector<UpdateLine> ParseUpdateList(std::string_view text);

// The checks a comparison job passes before it touches the disk: the target
// is a version text (so the step folder stays inside the export folder), the
// two releases are existing folders, and there is an export folder.
void CheckCompareJob(const std::string& oldDir, const std::string& newDir, const std::string& exportDir,
                     const std::string& target);

struct CompareCounts {
    std::size_t added = 0;
    std::size_t modified = 0;
    std::size_t deleted = 0;
};
// Compares two releases into the export folder: Version/TARGET.txt,
// CheckList.txt and the step's files under TARGET/. Links in a release are
// skipped with a console warning. A failure throws with the comparison's reason.
CompareCounts CompareReleases(const std::string& oldDir, const std::string& newDir, const std::string& exportDir,
                              const std::string& target, const Progress& progress = {});

// Runs the comparison jobs of a table once every line has passed
// CheckCompareJob; returns how many ran. Throws at the first bad line (no
// job runs then) or when a job failed.
std::size_t BatchCompare(const std::string& tablePath, const Progress& progress = {});

// Writes, from a comparison's export folder, the step archive, the per-file
// step folder and the step list under serverDir/ab_ad/Res/, and records the
// step in serverDir/VersionList.txt as "version|size|base" (replacing a line
// of the same version). The base, the version the step is a delta from, is
// the step listed before it; `base` names it for the first step and, when
// given otherwise, must be that step. A first step without one is listed
// without a base, with a console warning.
void PackStep(const std::string& exportDir, const std::string& target, const std::string& serverDir,
              const std::string& base = {}, const Progress& progress = {});

// Compares two releases into a temporary folder and packs the step.
void PublishStep(const std::string& oldDir, const std::string& newDir, const std::string& serverDir,
                 const std::string& version, const std::string& base = {}, const Progress& progress = {});

// Writes streamingDir/ab_ad.zip (every release file under "ab_ad/") and
// streamingDir/StreamVersion.txt ("version:count:length", UTF-16 LE).
void WriteClient(const std::string& releaseDir, const std::string& version, const std::string& streamingDir,
                 const Progress& progress = {});

// UTF-8 text (a leading UTF-8 mark dropped) to UTF-16 LE with its mark
// FF FE, the form the client decodes version and notice files from.
void WriteVerFile(const std::string& inPath, const std::string& outPath);

// One archive entry: its name and the file it holds.
struct ZipEntry {
    std::string name;
    std::string sourcePath;
};
// Writes the archive next to zipPath and moves it there once complete. Every
// source must be a regular file, not a link.
void WriteZip(const std::string& zipPath, const std::vector<ZipEntry>& entries, const Progress& progress = {});

// A bundle build: the project's asset folder ("Assets"), the build map, the
// output folder (bundles with the offset header), the version label, and
// an optional folder for the same bundles without the header (remote mode).
struct BundleOptions {
    std::string assetsDir;
    std::string mapPath;
    std::string outDir;
    std::string label;
    std::string remoteDir;
};
struct BundleSummary {
    std::size_t bundles = 0;  // asset bundles, besides the manifest and the version tree
    std::size_t assets = 0;
};
// Builds every bundle the map and the default names give, each bundle's
// dependencies from the assets' references, the manifest
// "AssetBundleManifest" and the version tree "versioninfo.ab". The output is
// the same, byte for byte, for the same input. A failure throws naming the
// asset, map line or bundles at fault.
BundleSummary BuildBundles(const BundleOptions& options, const Progress& progress = {});

// A relation build: the asset project and build map of a bundle build, the
// relation file to write (".txt": the relation text; ".pb": a relation
// bundle, without the offset header, whose one asset is that text) and the
// export folder every record names.
struct RelationOptions {
    std::string assetsDir;
    std::string mapPath;
    std::string outPath;
    std::string exportDir;
};
// Writes, for every asset of the bundle build, a record of its bundle and
// all the bundles that bundle depends on (JSON array of objects with the
// members m_szTgtObject, m_szHostObject, m_szExportDir, m_szAssetType,
// m_arrDepend), in bundle and asset name order. Returns the number of
// records. Throws for another extension and for what fails the bundle build.
std::size_t WriteRelations(const RelationOptions& options);

// Lists a bundle file's entries (and a manifest's bundles) to out; the file
// may start with the offset header. Throws for a file that does not read.
void InspectBundle(const std::string& path, std::ostream& out);

// The key pair that signs published code modules (Ed25519).
struct CodeKeyFiles {
    std::string privateKeyPath;  // DIR/code-key.pem: PEM PKCS#8, unencrypted, mode 0600
    std::string publicKeyPath;   // DIR/code-key.pub: the raw public key as 64 hex digits and a newline
    std::string publicKeyHex;    // the form of the build setting PREFLIGHT_CODE_PUBLIC_KEY
};
// Makes a fresh pair in outDir (created when missing). Refuses, writing
// nothing, when either file exists.
CodeKeyFiles MakeCodeKey(const std::string& outDir);

// A file a command wrote and what it holds.
struct WrittenFile {
    std::string path;
    std::string content;
};
// Publishes code modules ("NAME.dll.bytes" files, any bytes) into outDir:
// each under its first-pass name (the MD5 text of its file name + ".proto"),
// scrambled with the file middle layer's byte transform, with "<that>.sig"
// beside it, the Ed25519 signature by the PEM private key at keyPath over
// the bytes as written; then the metadata descriptor of each ahead-of-time
// image of the build under the same naming, scrambled, unsigned. Every input
// is checked before anything is written. The key never appears in an error.
std::vector<WrittenFile> PublishCode(const std::vector<std::string>& modulePaths, const std::string& keyPath,
                                     const std::string& outDir);

// A progress line on stderr when it is a terminal; nothing otherwise.
Progress TerminalProgress();

// The command line: returns a cli::ExitCode. Console warnings of the layer
// go to err after a command that succeeded.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace release
