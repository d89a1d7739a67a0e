#pragma once
// The JSON file helpers of ALCommonUtility. This is the one header of the
// layer that includes the JSON library: include it only where records are
// read or written, never from another header.

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/Console.h"
#include "update/ALCommonUtility.h"

namespace alcommonutility_json {

// Text that is no JSON, the JSON null, or a value T cannot take all give none.
template <class T>
std::optional<T> Convert(const std::string& text) {
    try {
        const nlohmann::json json = nlohmann::json::parse(text);
        if (json.is_null()) return std::nullopt;
        return json.get<T>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace alcommonutility_json

template <class T>
std::optional<T> ALCommonUtility::loadObjectFromJsonString(const std::string& text) {
    std::optional<T> result = alcommonutility_json::Convert<T>(text);
    if (!result) platform::Console::LogError("Cannot read data " + text);
    return result;
}

template <class T>
std::optional<T> ALCommonUtility::loadObjectFromJsonFile(const std::string& path) {
    std::optional<T> result;
    if (std::ifstream in{path, std::ios::binary}) {
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.bad()) result = alcommonutility_json::Convert<T>(text);
    }
    if (!result) platform::Console::LogError("Cannot read data from " + path);
    return result;
}

template <class T>
void ALCommonUtility::saveObjectToJsonFile(const T& data, const std::string& path) {
    const nlohmann::json json = data;
    const std::string text = json.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out << text;
    out.close();
    if (!out) throw std::runtime_error("Cannot write data to " + path);
}
