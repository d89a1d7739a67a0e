#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "ReleaseTool.h"
#include "foundation/XTFile.h"
#include "platform/AtomicFile.h"
#include "platform/Console.h"
#include "platform/StringUtil.h"
#include "update/ALCommonUtility.h"
#include "update/ALUpdateUtils.h"

namespace fs = std::filesystem;

namespace release {

namespace {

void CopyTree(const fs::path& stepSource, const std::vector<UpdateLine>& lines, const fs::path& stepDir,
              const Progress& progress) {
    const fs::path part = stepDir.string() + ".part";
    fs::remove_all(part);
    std::size_t done = 0;
    for (const UpdateLine& line : lines) {
        if (line.mode != 2) {
            const fs::path dest = part / line.path;
            fs::create_directories(dest.parent_path());
            fs::copy_file(stepSource / line.path, dest, fs::copy_options::overwrite_existing);
        }
        if (progress) progress("files", ++done, lines.size());
    }
    fs::create_directories(part);
    fs::remove_all(stepDir);
    fs::rename(part, stepDir);
}

// A step file is packed from the export folder as it is: a link anywhere
// below the export folder on the way to it would publish an outside file.
void CheckNoLink(const fs::path& exportRoot, const fs::path& relative) {
    fs::path path = exportRoot;
    for (const fs::path& part : relative) {
        path /= part;
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() == fs::file_type::symlink)
            throw ReleaseError("A step path is a link: " + path.string());
    }
}

// In the client's order of versions, which both texts must fit.
bool IsHigher(const std::string& version, const std::string& than) {
    return ALCommonUtility::VersionMax(than, version);
}

// The lines of VersionList.txt and the version of each.
struct ListedSteps {
    std::vector<std::string> lines;
    std::vector<std::string> versions;
};

ListedSteps ReadListed(const std::string& listText) {
    ListedSteps listed;
    for (const std::string& raw : strutil::Split(listText, '\n', true)) {
        const std::string line(strutil::Trim(raw));
        if (line.empty()) continue;
        const std::string version = strutil::Split(line, '|', false).front();
        CheckVersionText(version);
        listed.lines.push_back(line);
        listed.versions.push_back(version);
    }
    return listed;
}

// Checks that a step of `target` may be listed and returns the version it is
// a delta from. Clients read the list in ascending order, so a new step must
// be higher than every listed one (a listed target is replaced in place).
// The base is `base` when given, else the highest listed step below the
// target, so each step follows the one before it; empty for a first step
// published without one. A given base must be below the target and be that
// listed step, when there is one, or clients would find the chain broken.
std::string StepBase(const ListedSteps& listed, const std::string& target, const std::string& base) {
    std::string previous;
    for (const std::string& version : listed.versions) {
        if (version == target) break;
        if (IsHigher(version, target))
            throw ReleaseError("VersionList.txt already holds " + version + ", higher than " + target);
        if (previous.empty() || IsHigher(version, previous)) previous = version;
    }
    if (base.empty()) return previous;
    CheckVersionText(base);
    if (!IsHigher(target, base)) throw ReleaseError("The base " + base + " is not below " + target);
    if (!previous.empty() && previous != base)
        throw ReleaseError("VersionList.txt lists " + previous + " before " + target + ", so " + target +
                           " must be a step from " + previous + ", not from " + base);
    return base;
}

// The version list with the step's line "version|size|base" put in (in
// place of a line of the same version, else at the end).
std::string WithStep(const ListedSteps& listed, const std::string& target, std::uintmax_t size,
                     const std::string& stepBase) {
    const std::string stepLine = target + "|" + std::to_string(size) + (stepBase.empty() ? "" : "|" + stepBase);
    std::string out;
    bool replaced = false;
    for (std::size_t i = 0; i < listed.lines.size(); ++i) {
        replaced = replaced || listed.versions[i] == target;
        out += (listed.versions[i] == target ? stepLine : listed.lines[i]) + "\n";
    }
    if (!replaced) out += stepLine + "\n";
    return out;
}

}  // namespace

std::string ReadFile(const std::string& path) {
    const std::optional<XTFile::Bytes> bytes = XTFile::ReadFileBin(path);
    if (!bytes) throw ReleaseError("Cannot read " + path);
    return std::string(bytes->begin(), bytes->end());
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    try {
        platform::WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    } catch (const std::system_error& e) {
        throw ReleaseError("Cannot write " + path + ": " + e.code().message());
    }
}

void CheckRelativePath(const std::string& path) {
    if (path.empty()) throw ReleaseError("Empty path in an update list");
    // Beyond what the client refuses, a published path is also kept free of
    // empty and "." parts, which would name one file in two ways.
    const std::vector<std::string> parts = strutil::Split(path, '/', false);
    const bool odd = std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty() || p == "."; });
    if (odd || !ALUpdateUtils::IsConfinedPath(path)) throw ReleaseError("Path leaves its root: " + path);
}

void CheckVersionText(const std::string& version) {
    // The client orders two to four dotted numbers and reads any other text as
    // broken; a published version is also written with digits and dots only.
    const bool ok =
        version.find_first_not_of("0123456789.") == std::string::npos && ALCommonUtility::IsVersion(version);
    if (!ok) throw ReleaseError("Not a version: \"" + version + "\" (expected two to four dotted numbers, e.g. 1.0.2)");
}

std::vector<UpdateLine> ParseUpdateList(std::string_view text) {
    std::vector<UpdateLine> lines;
    int number = 0;
    for (const std::string& raw : strutil::Split(text, '\n', false)) {
        ++number;
        const std::string line(strutil::Trim(raw));
        if (line.empty()) continue;
        const std::vector<std::string> fields = strutil::Split(line, '\t', false);
        const auto length = fields.size() == 3 ? strutil::ParseInt64(fields[1]) : std::nullopt;
        const auto mode = fields.size() == 3 ? strutil::ParseInt(fields[2]) : std::nullopt;
        if (!length || !mode || *length < 0 || *mode < 0 || *mode > 2)
            throw ReleaseError("Update list line " + std::to_string(number) + " is not path TAB length TAB mode");
        CheckRelativePath(fields[0]);
        lines.push_back({fields[0], *length, *mode});
    }
    return lines;
}

void PackStep(const std::string& exportDir, const std::string& target, const std::string& serverDir,
              const std::string& base, const Progress& progress) {
    CheckVersionText(target);
    const fs::path exportRoot(exportDir), server(serverDir);
    // The list is checked before anything is written, so a step it refuses
    // leaves the server folder as it was.
    const fs::path versionList = server / "VersionList.txt";
    const ListedSteps listed = ReadListed(fs::exists(versionList) ? ReadFile(versionList.string()) : std::string());
    const std::string stepBase = StepBase(listed, target, base);
    if (stepBase.empty())
        platform::Console::LogWarning(target + " is the first step listed: its base is not recorded (see --base)");
    const fs::path listPath = exportRoot / "Version" / (target + ".txt");
    CheckNoLink(exportRoot, listPath.lexically_relative(exportRoot));
    const std::string listText = ReadFile(listPath.string());
    const std::vector<UpdateLine> lines = ParseUpdateList(listText);
    const fs::path stepSource = exportRoot / target;

    std::vector<ZipEntry> entries;
    for (const UpdateLine& line : lines) {
        if (line.path == target + ".txt")
            throw ReleaseError("A step file has the name of the step's list: " + line.path);
        if (line.mode == 2) continue;
        CheckNoLink(exportRoot, fs::path(target) / line.path);
        const fs::path source = stepSource / line.path;
        std::error_code ec;
        const auto size = fs::file_size(source, ec);
        if (ec) throw ReleaseError("Listed step file is missing: " + source.string());
        if (static_cast<long long>(size) != line.length)
            throw ReleaseError("Step file " + line.path + " has " + std::to_string(size) + " bytes, the list says " +
                               std::to_string(line.length));
        entries.push_back({line.path, source.string()});
    }
    entries.push_back({target + ".txt", listPath.string()});

    const fs::path resDir = server / "ab_ad" / "Res";
    fs::create_directories(resDir / "Version");
    const fs::path zipPath = resDir / (target + ".zip");
    WriteZip(zipPath.string(), entries, progress);
    CopyTree(stepSource, lines, resDir / target, progress);
    WriteFileAtomically((resDir / "Version" / (target + ".txt")).string(), listText);
    // The version list last: a client sees the step only once all of it is in place.
    WriteFileAtomically(versionList.string(), WithStep(listed, target, fs::file_size(zipPath), stepBase));
}

void PublishStep(const std::string& oldDir, const std::string& newDir, const std::string& serverDir,
                 const std::string& version, const std::string& base, const Progress& progress) {
    CheckVersionText(version);
    std::random_device rd;
    const fs::path work = fs::temp_directory_path() / ("preflight-release-" + std::to_string(rd()));
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{work};
    CompareReleases(oldDir, newDir, work.string(), version, progress);
    PackStep(work.string(), version, serverDir, base, progress);
}

}  // namespace release
