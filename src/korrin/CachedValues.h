#pragma once
// Cached values: PreCacheData<T> makes its value on the first read and keeps
// it; PlayerPrefsData<T> keeps its value in the player preferences under a
// key, loaded on the first read and saved on every change. Main thread only.
//
// A value's text form (ValueText) is the text itself for std::string,
// "True"/"False" for bool (read back in any case) and the shortest
// round-trip decimal form for numbers; other types give no text form, so a
// PlayerPrefsData of them needs its serialize and deserialize functions.
// The engine's "new T or none" default is T{} here.

#include <charconv>
#include <concepts>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/PlayerPrefs.h"

namespace Korrin::Common {

template <class T>
struct ValueText {
    static constexpr bool kHasText =
        std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_arithmetic_v<T>;

    // The text form; none for types without one.
    static std::optional<std::string> ToText(const T& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            return value;
        } else if constexpr (std::is_same_v<T, bool>) {
            return std::string(value ? "True" : "False");
        } else if constexpr (std::is_arithmetic_v<T>) {
            char buffer[64];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
            return std::string(buffer, result.ptr);
        } else {
            return std::nullopt;
        }
    }
    // The value a whole text stands for; raises std::invalid_argument when it
    // stands for none.
    static T FromText(const std::string& text) {
        if constexpr (std::is_same_v<T, std::string>) {
            return text;
        } else if constexpr (std::is_same_v<T, bool>) {
            if (EqualsNoCase(text, "true")) return true;
            if (EqualsNoCase(text, "false")) return false;
            throw std::invalid_argument("not a bool: " + text.substr(0, 64));
        } else if constexpr (std::is_arithmetic_v<T>) {
            T value{};
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
                throw std::invalid_argument("not a number: " + text.substr(0, 64));
            }
            return value;
        } else {
            throw std::invalid_argument("no text form");
        }
    }

private:
    static bool EqualsNoCase(const std::string& text, const char* word) {
        std::size_t i = 0;
        for (; word[i] && i < text.size(); ++i) {
            if ((text[i] | 0x20) != word[i]) return false;
        }
        return !word[i] && i == text.size();
    }
};

namespace detail {
template <class T>
bool SameValue(const T& a, const T& b) {
    if constexpr (std::equality_comparable<T>) {
        return a == b;
    } else {
        return false;
    }
}
}  // namespace detail

template <class T>
class PreCacheData {
public:
    PreCacheData() = default;
    explicit PreCacheData(std::function<T()> defaultVal) : _defaultVal(std::move(defaultVal)) {}

    // The kept value; the first read runs the factory (when given).
    const T& data() {
        if (!_get) {
            if (_defaultVal) _data = _defaultVal();
            _get = true;
        }
        return _data;
    }
    // A value equal to the one already read changes nothing.
    void data(T value) {
        if (_get && detail::SameValue(_data, value)) return;
        _data = std::move(value);
        _get = true;
    }
    const T& GetData() { return data(); }
    operator std::string() { return ValueText<T>::ToText(data()).value_or(std::string()); }

private:
    T _data{};
    std::function<T()> _defaultVal;
    bool _get = false;
};

template <class T>
class PlayerPrefsData {
public:
    using SerializeFunc = std::function<std::string(const T&)>;
    using DeserializeFunc = std::function<T(const std::string&)>;
    using LoadFunc = std::function<std::string(const std::string& key)>;
    using SaveFunc = std::function<void(const std::string& text)>;

    // The default is T{}, `defaultValue`, or what `defaultValFunc` makes.
    explicit PlayerPrefsData(std::string saveKey) : _saveKey(std::move(saveKey)) {}
    PlayerPrefsData(std::string saveKey, T defaultValue)
        : _saveKey(std::move(saveKey)), _defaultValFunc([value = std::move(defaultValue)] { return value; }) {}
    PlayerPrefsData(std::string saveKey, std::function<T()> defaultValFunc)
        : _saveKey(std::move(saveKey)), _defaultValFunc(std::move(defaultValFunc)) {}

    PlayerPrefsData& Set(SerializeFunc serializeFunc, DeserializeFunc deserializeFunc, LoadFunc loadFunc,
                         SaveFunc saveFunc) {
        _serializeFunc = std::move(serializeFunc);
        _deserializeFunc = std::move(deserializeFunc);
        _loadFunc = std::move(loadFunc);
        _saveFunc = std::move(saveFunc);
        return *this;
    }

    const std::string& saveKey() const { return _saveKey; }

    // The value; the first read loads it.
    const T& data() {
        if (!_get) {
            _data = Load();
            _get = true;
        }
        return _data;
    }
    // A value equal to the one already read changes nothing; otherwise it
    // is kept and saved, and the preferences are written out.
    void data(T value) {
        if (_get && detail::SameValue(_data, value)) return;
        _data = std::move(value);
        _get = true;
        Save(true);
    }

    // The stored value, or the default for no text or any error.
    T Load() {
        try {
            const std::string text = _loadFunc ? _loadFunc(_saveKey) : platform::PlayerPrefs::GetString(_saveKey);
            if (!text.empty()) return _deserializeFunc ? _deserializeFunc(text) : ValueText<T>::FromText(text);
        } catch (const std::exception&) {
        }
        return Default();
    }
    // Stores the value's text; with `doSave` the preferences are written out,
    // also when storing raised (the error is raised again).
    void Save(bool doSave) {
        try {
            const T& value = data();
            const std::string text =
                _serializeFunc ? _serializeFunc(value) : ValueText<T>::ToText(value).value_or(std::string());
            if (_saveFunc) {
                _saveFunc(text);
            } else {
                platform::PlayerPrefs::SetString(_saveKey, text);
            }
        } catch (...) {
            if (doSave) platform::PlayerPrefs::Save();
            throw;
        }
        if (doSave) platform::PlayerPrefs::Save();
    }

private:
    T Default() const { return _defaultValFunc ? _defaultValFunc() : T{}; }

    std::string _saveKey;
    T _data{};
    std::function<T()> _defaultValFunc;
    SerializeFunc _serializeFunc;
    DeserializeFunc _deserializeFunc;
    LoadFunc _loadFunc;
    SaveFunc _saveFunc;
    bool _get = false;
};

}  // namespace Korrin::Common
