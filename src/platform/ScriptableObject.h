#pragma once
// ScriptableObject: the base of data records, assets that are plain fields
// (a configuration record, a stored object). Record types register by name
// with a factory and the reading and writing of their fields as JSON; a
// record's payload is {"type": "<record type>", "fields": {...}}.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/Asset.h"

namespace platform {

class ScriptableObject : public Asset {
public:
    static constexpr const char* kTypeName = "ScriptableObject";

    using Create = std::function<std::shared_ptr<ScriptableObject>()>;
    // Reads `fields` into the record; may throw on fields of the wrong shape
    // (the record is then loaded with its defaults and an error).
    using Read = std::function<void(ScriptableObject&, const nlohmann::json& fields, AssetRefs& refs)>;
    using Write = std::function<void(const ScriptableObject&, nlohmann::json& fields, AssetRefs& refs)>;

    // Registers record type T (default-constructible, derived from
    // ScriptableObject) as an asset type below ScriptableObject. A later
    // registration of the same name replaces the earlier one.
    template <class T>
    static const AssetType& RegisterType(std::string name, std::function<void(T&, const nlohmann::json&, AssetRefs&)> read,
                                         std::function<void(const T&, nlohmann::json&, AssetRefs&)> write) {
        static_assert(std::is_base_of_v<ScriptableObject, T>);
        return RegisterType(
            std::move(name), typeid(T), [] { return std::make_shared<T>(); },
            [read = std::move(read)](ScriptableObject& o, const nlohmann::json& j, AssetRefs& r) {
                read(static_cast<T&>(o), j, r);
            },
            [write = std::move(write)](const ScriptableObject& o, nlohmann::json& j, AssetRefs& r) {
                write(static_cast<const T&>(o), j, r);
            });
    }
    static const AssetType& RegisterType(std::string name, std::type_index type, Create create, Read read, Write write);

    // A new record of a registered type with its default fields; null when
    // no type has that name.
    static std::shared_ptr<ScriptableObject> CreateInstance(std::string_view typeName);

    // The registered type of this record; ScriptableObject for one of a
    // class that was never registered.
    const AssetType& Type() const override;

    // The record's payload: {"type": ..., "fields": {...}}, references
    // written as {"$asset": path, "type": name}.
    std::string ToJson() const;
    // Reads a payload into a new record; null, with errors in `refs`, when
    // it is no record or names an unknown type.
    static std::shared_ptr<ScriptableObject> FromJson(const nlohmann::json& payload, AssetRefs& refs);

protected:
    ScriptableObject() = default;
};

}  // namespace platform
