/*
 * Carries records between their field lists and JSON text, and keeps the nlohmann calls behind
 * small functions the header templates use. Writing goes from ToJson through WriteJson and Fields
 * to Member and Put; reading goes from FromJsonOverwrite through ReadJson to Find and Get. Nested
 * records re-enter WriteJson and ReadJson, so their hooks run as well.
 */
#include "korrin/JsonSerialization.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "korrin/FileAccessWrappedFunction.h"

namespace Korrin::Common {

using nlohmann::json;

void BaseJsonSerialization::WriteJson(json& out) {
    // Runs first because a hook may refill the very fields about to be written, as
    // SerialiserableDictionary does with its two lists.
    OnBeforeSerialize();
    out = json::object();
    JsonFields fields = JsonFields::Writer(out);
    Fields(fields);
}

void BaseJsonSerialization::ReadJson(const json& in) {
    // Without this test a non-object would pass silently, as find on it matches nothing and every
    // field would keep its value. If a later field raises, the fields read before it stay changed
    // and OnAfterDeserialize does not run.
    if (!in.is_object()) throw std::invalid_argument("a JSON record must be an object, not " + std::string(in.type_name()));
    JsonFields fields = JsonFields::Reader(in);
    Fields(fields);
    OnAfterDeserialize();
}

std::string BaseJsonSerialization::ToJson() {
    json out;
    WriteJson(out);
    // An indent of -1 gives compact text, non-ASCII characters stay unescaped, and invalid UTF-8
    // is replaced instead of raising.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

void BaseJsonSerialization::FromJsonOverwrite(const std::string& text) { ReadJson(json::parse(text)); }

namespace detail {

json& Member(json& object, const char* key) { return object[key]; }

const json* Find(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

void MakeArray(json& value) { value = json::array(); }
// The reference holds only until the next append, which may move the elements; WriteValue fills
// each element before adding another.
json& Append(json& array) { return array.emplace_back(); }
std::size_t Size(const json& array) {
    // size() also answers for other kinds, such as 0 for null and 1 for a number, so the kind is
    // tested first.
    if (!array.is_array()) throw std::invalid_argument("expected a JSON array, not " + std::string(array.type_name()));
    return array.size();
}
const json& At(const json& array, std::size_t index) { return array.at(index); }

void Put(json& value, const std::string& text) { value = text; }
void Put(json& value, bool flag) { value = flag; }
void Put(json& value, std::int64_t number) { value = number; }
void Put(json& value, std::uint64_t number) { value = number; }
void Put(json& value, double number) { value = number; }
void Get(const json& value, std::string& text) { text = value.get<std::string>(); }
void Get(const json& value, bool& flag) { flag = value.get<bool>(); }
// A fractional JSON number is truncated (2.7 reads as 2); a text or bool raises.
void Get(const json& value, std::int64_t& number) { number = value.get<std::int64_t>(); }
void Get(const json& value, std::uint64_t& number) { number = value.get<std::uint64_t>(); }
void Get(const json& value, double& number) { number = value.get<double>(); }

}  // namespace detail

bool JsonSerializationHelper::SaveJsonSerialization(BaseJsonSerialization& data, const std::string& savePath) {
    return FileAccessWrappedFunction::WriteStringToFile(savePath, data.ToJson(), false, false);
}

std::optional<std::string> JsonSerializationHelper::ReadFile(const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // An empty file sets the fail bit on `text`, but str() still returns an empty string, distinct
    // from the none of a file that cannot be opened.
    text << in.rdbuf();
    return text.str();
}

}  // namespace Korrin::Common
