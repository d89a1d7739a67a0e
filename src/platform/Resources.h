#pragma once
// Resources: the engine's built-in resources, read from
// Application::DataPath() + "/Resources/" by a path without extension
// (".txt" is tried before ".bytes"), and TextAsset, the loaded text or bytes.
// Main-thread calls by engine contract; the lookup itself keeps no shared state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One loaded text resource. text() decodes the bytes by their byte-order mark
// (UTF-16 with FF FE or FE FF, UTF-8 with or without EF BB BF); bytes() is
// the file as stored.
class TextAsset {
public:
    TextAsset(std::string name, std::vector<std::uint8_t> bytes);

    // The last element of the resource path ("StaticString").
    const std::string& name() const { return m_name; }
    std::string text() const;
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    friend class Resources;
    std::string m_name;
    std::vector<std::uint8_t> m_bytes;
};

class Resources {
public:
    // The asset at `path` ("Static/Config/StaticString"), or nullptr when
    // there is none or the path names a folder. Letter case is matched
    // exactly first and then ignored, as the engine's resource lookup does.
    static std::shared_ptr<TextAsset> Load(const std::string& path);
    static bool Exists(const std::string& path);
    // Releases the asset's content: it reads as empty afterwards.
    static void UnloadAsset(const std::shared_ptr<TextAsset>& asset);

    // The file behind `path`, or empty when there is none.
    static std::string FilePath(const std::string& path);
};

}  // namespace platform
