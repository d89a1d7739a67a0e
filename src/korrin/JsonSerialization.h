#pragma once
// JSON records: BaseJsonSerialization is a plain record that lists its
// stored fields once, in Fields, and is written and read through that list:
//
//   struct AssetFile : BaseJsonSerialization {
//       std::string _name;
//       std::vector<std::string> FinalFullNames;
//       void Fields(JsonFields& fields) override { fields("_name", _name)("FinalFullNames", FinalFullNames); }
//   };
//
// A field is a text, a bool, a number, an enumeration (as its number), a
// record, or a std::vector of those; the name given is its key. Reading
// leaves fields whose key is absent (or null) as they were; a value of the
// wrong JSON type raises std::exception. OnBeforeSerialize runs before a
// record is written, OnAfterDeserialize after it was read. The JSON form is
// compact, as the engine's writer for plain records gives it.
//
// nlohmann::json is only declared here; the conversions live in the .cpp, so
// records and the templates of JsonSerializationContainers.h compile without it.

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace Korrin::Common {

class JsonFields;

class BaseJsonSerialization {
public:
    virtual ~BaseJsonSerialization() = default;

    virtual void OnBeforeSerialize() {}
    virtual void OnAfterDeserialize() {}
    // Names every stored field once (see above); none by default.
    virtual void Fields(JsonFields& fields) {}

    // OnBeforeSerialize, then the fields as a JSON object in `out`.
    void WriteJson(nlohmann::json& out);
    // The fields found in the object `in`, then OnAfterDeserialize.
    void ReadJson(const nlohmann::json& in);

    std::string ToJson();
    // Reads `text` over the current values; raises std::exception when it
    // does not parse.
    void FromJsonOverwrite(const std::string& text);
};

namespace detail {
// The few operations on a JSON value the templates need (in the .cpp).
nlohmann::json& Member(nlohmann::json& object, const char* key);
const nlohmann::json* Find(const nlohmann::json& object, const char* key);
void MakeArray(nlohmann::json& value);
nlohmann::json& Append(nlohmann::json& array);
std::size_t Size(const nlohmann::json& array);
const nlohmann::json& At(const nlohmann::json& array, std::size_t index);

void Put(nlohmann::json& value, const std::string& text);
void Put(nlohmann::json& value, bool flag);
void Put(nlohmann::json& value, std::int64_t number);
void Put(nlohmann::json& value, std::uint64_t number);
void Put(nlohmann::json& value, double number);
void Get(const nlohmann::json& value, std::string& text);
void Get(const nlohmann::json& value, bool& flag);
void Get(const nlohmann::json& value, std::int64_t& number);
void Get(const nlohmann::json& value, std::uint64_t& number);
void Get(const nlohmann::json& value, double& number);

template <class T>
inline constexpr bool kIsVector = false;
template <class T, class A>
inline constexpr bool kIsVector<std::vector<T, A>> = true;
}  // namespace detail

// One field value into and out of JSON.
template <class T>
void WriteValue(nlohmann::json& out, T& value) {
    if constexpr (std::is_base_of_v<BaseJsonSerialization, T>) {
        value.WriteJson(out);
    } else if constexpr (detail::kIsVector<T>) {
        detail::MakeArray(out);
        for (auto& element : value) WriteValue(detail::Append(out), element);
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
        detail::Put(out, value);
    } else if constexpr (std::is_enum_v<T>) {
        detail::Put(out, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        detail::Put(out, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        detail::Put(out, static_cast<std::uint64_t>(value));
    } else {
        static_assert(std::is_floating_point_v<T>, "a stored field is a text, bool, number, record or vector");
        detail::Put(out, static_cast<double>(value));
    }
}

template <class T>
void ReadValue(const nlohmann::json& in, T& value) {
    if constexpr (std::is_base_of_v<BaseJsonSerialization, T>) {
        value.ReadJson(in);
    } else if constexpr (detail::kIsVector<T>) {
        value.clear();
        value.resize(detail::Size(in));
        for (std::size_t i = 0; i < value.size(); ++i) ReadValue(detail::At(in, i), value[i]);
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
        detail::Get(in, value);
    } else if constexpr (std::is_enum_v<T> || (std::is_integral_v<T> && std::is_signed_v<T>)) {
        std::int64_t number = 0;
        detail::Get(in, number);
        value = static_cast<T>(number);
    } else if constexpr (std::is_integral_v<T>) {
        std::uint64_t number = 0;
        detail::Get(in, number);
        value = static_cast<T>(number);
    } else {
        static_assert(std::is_floating_point_v<T>, "a stored field is a text, bool, number, record or vector");
        double number = 0;
        detail::Get(in, number);
        value = static_cast<T>(number);
    }
}

// The visitor a record's Fields is given: writes or reads each named field.
class JsonFields {
public:
    static JsonFields Writer(nlohmann::json& out) { return JsonFields(&out, nullptr); }
    static JsonFields Reader(const nlohmann::json& in) { return JsonFields(nullptr, &in); }

    template <class T>
    JsonFields& operator()(const char* key, T& value) {
        if (m_out) {
            WriteValue(detail::Member(*m_out, key), value);
        } else if (const nlohmann::json* found = detail::Find(*m_in, key)) {
            ReadValue(*found, value);
        }
        return *this;
    }
    bool IsWriting() const { return m_out != nullptr; }

private:
    JsonFields(nlohmann::json* out, const nlohmann::json* in) : m_out(out), m_in(in) {}

    nlohmann::json* m_out;
    const nlohmann::json* m_in;
};

class JsonSerializationHelper {
public:
    // A T read from `jsonStr`; null for an empty text. Raises std::exception
    // when the text does not parse.
    template <class T>
    static std::shared_ptr<T> CreateFromJson(const std::string& jsonStr) {
        if (jsonStr.empty()) return nullptr;
        auto data = std::make_shared<T>();
        data->FromJsonOverwrite(jsonStr);
        return data;
    }
    // The same from the whole file; null when it does not exist.
    template <class T>
    static std::shared_ptr<T> CreateFromJsonFile(const std::string& filePath) {
        const std::optional<std::string> text = ReadFile(filePath);
        return text ? CreateFromJson<T>(*text) : nullptr;
    }
    // Writes data.ToJson() to `savePath` (replacing it, with a line end).
    static bool SaveJsonSerialization(BaseJsonSerialization& data, const std::string& savePath);

private:
    static std::optional<std::string> ReadFile(const std::string& filePath);
};

}  // namespace Korrin::Common
