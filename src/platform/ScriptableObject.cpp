/*
 * Keeps one table of data record types, reachable by registered name and by C++ type, and uses it
 * to turn records into JSON and back. Reading starts from the payload's type name, which picks the
 * factory and then the field reader. Writing starts from the object's dynamic type, which leads to
 * the name and the field writer. A type must therefore be registered before its records can be
 * decoded.
 */
#include "platform/ScriptableObject.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/AssetDecoders.h"
#include "platform/StringUtil.h"

namespace platform {
namespace {

using Json = nlohmann::json;

struct RecordType {
    const AssetType* assetType = nullptr;
    std::type_index cppType = typeid(void);
    ScriptableObject::Create create;
    ScriptableObject::Read read;
    ScriptableObject::Write write;
};

// Both maps are filled under one lock and nothing is erased, so a name found in nameOf has an
// entry in byName and at() does not throw.
struct RecordTypes {
    std::mutex mutex;
    std::unordered_map<std::string, RecordType> byName;
    std::unordered_map<std::type_index, std::string> nameOf;

    // Returns a copy, so callers run the callbacks after the lock is released. The mutex is not
    // recursive: a factory or reader that creates another record would otherwise lock it twice.
    std::optional<RecordType> Find(std::string_view name) {
        std::lock_guard lock(mutex);
        const auto it = byName.find(std::string(name));
        if (it == byName.end()) return std::nullopt;
        return it->second;
    }
    std::optional<RecordType> Find(std::type_index type) {
        std::lock_guard lock(mutex);
        const auto it = nameOf.find(type);
        if (it == nameOf.end()) return std::nullopt;
        return byName.at(it->second);
    }
};

// Built on first use, so a registration made during static initialization finds the table ready
// whatever the order of the source files.
RecordTypes& Records() {
    static RecordTypes records;
    return records;
}

}  // namespace

const AssetType& ScriptableObject::RegisterType(std::string name, std::type_index type, Create create, Read read,
                                                Write write) {
    const AssetType& assetType = AssetType::Register(name, AssetType::Of<ScriptableObject>(), AssetType::DecodeOn::Main,
                                                     detail::DecodeScriptableObject);
    RecordTypes& records = Records();
    std::lock_guard lock(records.mutex);
    records.byName[name] = RecordType{&assetType, type, std::move(create), std::move(read), std::move(write)};
    // The name is moved only here, after it has served as the key above.
    records.nameOf[type] = std::move(name);
    return assetType;
}

std::shared_ptr<ScriptableObject> ScriptableObject::CreateInstance(std::string_view typeName) {
    const auto record = Records().Find(typeName);
    return record ? record->create() : nullptr;
}

// typeid(*this) yields the most derived class, so this one override serves the registered record
// classes.
const AssetType& ScriptableObject::Type() const {
    const auto record = Records().Find(std::type_index(typeid(*this)));
    return record ? *record->assetType : AssetType::Of<ScriptableObject>();
}

std::string ScriptableObject::ToJson() const {
    Json fields = Json::object();
    const auto record = Records().Find(std::type_index(typeid(*this)));
    AssetRefs refs(Name());
    if (record) record->write(*this, fields, refs);
    return Json{{"type", Type().Name()}, {"fields", std::move(fields)}}.dump();
}

std::shared_ptr<ScriptableObject> ScriptableObject::FromJson(const Json& payload, AssetRefs& refs) {
    const Json* typeName = detail::Member(payload, "type");
    if (!typeName || !typeName->is_string()) {
        refs.Error("a data record is a JSON object with a \"type\"");
        return nullptr;
    }
    const std::string& name = typeName->get_ref<const std::string&>();
    const auto record = Records().Find(name);
    if (!record) {
        refs.Error("unknown data record type " + detail::Quoted(name));
        return nullptr;
    }
    std::shared_ptr<ScriptableObject> object = record->create();
    const auto fields = payload.find("fields");
    // Absent fields are no error and give a default record; a null value counts as present and
    // fails the object check below.
    if (fields == payload.end()) return object;
    try {
        if (!fields->is_object()) throw std::invalid_argument("\"fields\" is not an object");
        record->read(*object, *fields, refs);
    } catch (const std::exception& e) {
        refs.Error("the fields of data record " + detail::Quoted(name) + " are malformed (" + detail::Quoted(e.what()) +
                   "); its defaults are kept");
        // The reader may have set some fields before it threw. If it stored the first and failed
        // on the second, a fresh record puts both back to their defaults.
        object = record->create();
    }
    return object;
}

namespace detail {
std::shared_ptr<Asset> DecodeScriptableObject(std::vector<std::uint8_t> bytes, AssetRefs& refs) {
    Json json;
    if (!ParseJson(bytes, json, refs)) return nullptr;
    return ScriptableObject::FromJson(json, refs);
}
}  // namespace detail

}  // namespace platform
