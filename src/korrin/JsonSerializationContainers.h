#pragma once
// Dictionaries and lists stored as JSON records:
//   SerialiserableDictionary<TKey, TValue>  a hash map stored as the two
//       parallel lists "keys" and "values" (the form of stored assets, e.g.
//       the version tree's folder files); read with ReadJson, written with
//       WriteJson or ToJson.
//   JsonUtilitySerializationList<T>         {"data": [...]}
//   JsonUtilitySerializationDictionary<TKey, TValue>  {"_keys": [...], "_values": [...]}
// Keys and values are field values as JsonSerialization.h lists them.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "korrin/JsonSerialization.h"

namespace Korrin::Common {

template <class TKey, class TValue>
class SerialiserableDictionary : public std::unordered_map<TKey, TValue>, public BaseJsonSerialization {
public:
    // Both lists refilled from the map, in its order.
    void OnBeforeSerialize() override {
        keys.clear();
        values.clear();
        for (const auto& [key, value] : *this) {
            keys.push_back(key);
            values.push_back(value);
        }
    }
    // The map becomes the pairs up to the shorter list; a key listed twice
    // raises std::invalid_argument.
    void OnAfterDeserialize() override {
        this->clear();
        const std::size_t count = std::min(keys.size(), values.size());
        for (std::size_t i = 0; i < count; ++i) {
            if (!this->emplace(keys[i], values[i]).second) throw std::invalid_argument("a key is listed twice");
        }
    }
    void Fields(JsonFields& fields) override { fields("keys", keys)("values", values); }

    std::vector<TKey> keys;
    std::vector<TValue> values;
};

template <class T>
class JsonUtilitySerializationList : public BaseJsonSerialization {
public:
    // Null for an empty text; raises std::exception when it does not parse.
    static std::shared_ptr<JsonUtilitySerializationList> FromJson(const std::string& text) {
        return JsonSerializationHelper::CreateFromJson<JsonUtilitySerializationList>(text);
    }
    void Fields(JsonFields& fields) override { fields("data", data); }

    std::vector<T> data;
};

template <class TKey, class TValue>
class JsonUtilitySerializationDictionary : public BaseJsonSerialization {
public:
    using Map = std::unordered_map<TKey, TValue>;

    static std::shared_ptr<JsonUtilitySerializationDictionary> FromJson(const std::string& text) {
        return JsonSerializationHelper::CreateFromJson<JsonUtilitySerializationDictionary>(text);
    }

    Map& data() { return _target; }
    // Raises std::out_of_range "key no exists" for an absent key.
    const TValue& operator[](const TKey& key) const {
        const auto it = _target.find(key);
        if (it == _target.end()) throw std::out_of_range("key no exists");
        return it->second;
    }
    void Set(const TKey& key, TValue value) { _target[key] = std::move(value); }

    void OnBeforeSerialize() override {
        _keys.clear();
        _values.clear();
        for (const auto& [key, value] : _target) {
            _keys.push_back(key);
            _values.push_back(value);
        }
    }
    // A new map of the pairs up to the shorter list; a later key wins.
    void OnAfterDeserialize() override {
        _target = Map();
        const std::size_t count = std::min(_keys.size(), _values.size());
        for (std::size_t i = 0; i < count; ++i) _target[_keys[i]] = _values[i];
    }
    void Fields(JsonFields& fields) override { fields("_keys", _keys)("_values", _values); }

private:
    std::vector<TKey> _keys;
    std::vector<TValue> _values;
    Map _target;
};

}  // namespace Korrin::Common
