/*
 * Prints the contents of a bundle file as tab-separated tables. InspectBundle first asks
 * HeaderLength where the bundle data starts, opens the reader at that offset and lists the
 * entries, then has PrintManifest decode each manifest entry. Texts taken from the file go through
 * Cell, so they cannot break the table's lines or columns.
 */
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ReleaseTool.h"
#include "korrin/OffSizeFillUtil.h"
#include "platform/BundleFile.h"
#include "platform/StringUtil.h"

using Korrin::AssetLoad::OffSizeFillUtil;

namespace release {

namespace {

// A text from the file as one bounded cell of a tab-separated line.
std::string Cell(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so that an escape cannot be confused with the same
        // characters in the file: a tab becomes \x09 and a backslash \x5c. Bytes from 0x80 up pass
        // through, which keeps UTF-8 text whole.
        if (byte >= 0x20 && byte != 0x7F && c != '\\') {
            out += c;
            continue;
        }
        // Four characters and the closing null.
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        out += escaped;
    }
    return strutil::Quote(out);
}

std::uint64_t HeaderLength(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ReleaseError("Cannot read " + path);
    std::vector<std::uint8_t> head(OffSizeFillUtil::OffSizeFillBytesLengthUL());
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than the header is cut to what was really read, so the check does not see the
    // zero filling.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return OffSizeFillUtil::HasOffsetHeader(head) ? OffSizeFillUtil::OffSizeFillBytesLengthUL() : 0;
}

void PrintManifest(const platform::BundleReader& reader, std::size_t index, std::ostream& out) {
    std::string error;
    const auto bytes = reader.ReadEntry(index, error);
    if (!bytes) throw ReleaseError(error);
    try {
        const nlohmann::json manifest = nlohmann::json::parse(bytes->begin(), bytes->end());
        const nlohmann::json& bundles = manifest.at("bundles");
        out << "manifest: " << bundles.size() << " bundle(s)\nbundle\thash\tdependencies\n";
        for (const nlohmann::json& bundle : bundles) {
            std::string dependencies;
            for (const nlohmann::json& dependency : bundle.at("dependencies"))
                dependencies += (dependencies.empty() ? "" : " ") + Cell(dependency.get<std::string>());
            out << Cell(bundle.at("name").get<std::string>()) << "\t" << Cell(bundle.at("hash").get<std::string>())
                << "\t" << dependencies << "\n";
        }
    } catch (const nlohmann::json::exception& e) {
        // Covers broken JSON as well as a missing key or a wrong type; rows printed before the
        // error stay in the output.
        throw ReleaseError(reader.Label() + ": the manifest is malformed: " + e.what());
    }
}

}  // namespace

void InspectBundle(const std::string& path, std::ostream& out) {
    const std::uint64_t offset = HeaderLength(path);
    std::string error;
    const auto reader = platform::BundleReader::OpenFile(path, offset, error);
    if (!reader) throw ReleaseError(error);
    const auto& entries = reader->Entries();
    out << path << ": " << entries.size() << " entr" << (entries.size() == 1 ? "y" : "ies") << ", "
        << (offset ? "after the offset header" : "no offset header") << "\n";
    out << "name\ttype\tcodec\tstored\traw\tcrc32\n";
    for (const platform::BundleEntry& entry : entries) {
        // Eight hex digits and the closing null.
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(entry.checksum));
        out << Cell(entry.name) << "\t" << Cell(entry.type) << "\t"
            << (entry.codec == platform::BundleCodec::Lz4 ? "lz4" : "stored") << "\t" << entry.storedSize << "\t"
            << entry.rawSize << "\t" << crc << "\n";
    }
    // A second pass, so that manifests follow the complete entry table. They are found by type,
    // not by name.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].type == "AssetBundleManifest") PrintManifest(*reader, i, out);
}

}  // namespace release
