#pragma once
// Containers::OrderedDictionary<TKey, TValue>: a hash map that also keeps its
// keys in insertion order, readable by position and walkable as its own
// enumerator. The Containers statics get-or-add and remove by predicate on
// it. Main thread only.

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korrin/Allocators.h"

namespace Korrin::ContainerUtilities {

namespace detail {
// Whether a stored value counts as none (null pointers; values never do).
template <class V>
inline constexpr bool kIsSharedPtr = false;
template <class E>
inline constexpr bool kIsSharedPtr<std::shared_ptr<E>> = true;

template <class V>
bool IsNone(const V& value) {
    if constexpr (requires { value == nullptr; }) {
        return value == nullptr;
    } else {
        return false;
    }
}
}  // namespace detail

class Containers {
public:
    template <class TKey, class TValue>
    class OrderedDictionary {
    public:
        int Count() const { return static_cast<int>(keys.size()); }
        // The value of the key at `index`; the default outside the keys.
        TValue operator[](int index) const {
            if (index < 0 || index >= Count()) return TValue{};
            return table.at(keys[static_cast<std::size_t>(index)]);
        }

        // A new key goes to the end; an existing one keeps its place with
        // `keepSequence`, else moves to the end. The value is replaced.
        void Add(const TKey& key, TValue value, bool keepSequence = true) {
            const auto it = table.find(key);
            if (it == table.end()) {
                keys.push_back(key);
                table.emplace(key, std::move(value));
                return;
            }
            it->second = std::move(value);
            if (!keepSequence) {
                keys.erase(std::find(keys.begin(), keys.end(), key));
                keys.push_back(key);
            }
        }
        bool Remove(const TKey& key) {
            if (table.erase(key) == 0) return false;
            keys.erase(std::find(keys.begin(), keys.end(), key));
            return true;
        }
        bool RemoveAt(int index) {
            if (index < 0 || index >= Count()) return false;
            return Remove(TKey(keys[static_cast<std::size_t>(index)]));
        }
        // Removes the positions from the highest down, so each names the
        // entry it named before the call.
        void RemoveIndexes(std::vector<int>& indexes) {
            std::sort(indexes.begin(), indexes.end());
            for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) RemoveAt(*it);
        }
        bool TryGetValue(const TKey& key, TValue& value) const {
            const auto it = table.find(key);
            if (it == table.end()) return false;
            value = it->second;
            return true;
        }
        TValue TryGetValue(const TKey& key) const {
            const auto it = table.find(key);
            return it == table.end() ? TValue{} : it->second;
        }
        bool ContainsKey(const TKey& key) const { return table.contains(key); }
        void Clear() {
            keys.clear();
            table.clear();
        }

        // Every pair, in the hash map's order.
        void Foreach(const std::function<void(const TKey&, TValue&)>& access) {
            for (auto& [key, value] : table) access(key, value);
        }
        // Pairs in key order until `access` returns false.
        void Iterate(const std::function<bool(const TKey&, TValue&)>& access) {
            for (const TKey& key : std::vector<TKey>(keys)) {
                const auto it = table.find(key);
                if (it != table.end() && !access(key, it->second)) return;
            }
        }

        // The dictionary as its own enumerator, in key order.
        int currentIndex() const { return _index; }
        bool MoveNext() { return ++_index < Count(); }
        std::pair<TKey, TValue> Current() const {
            const TKey& key = keys.at(static_cast<std::size_t>(_index));
            return {key, table.at(key)};
        }
        void Reset() { _index = -1; }
        void Dispose() { _index = -1; }

        std::vector<TKey> keys;
        std::unordered_map<TKey, TValue> table;

    private:
        int _index = -1;
    };

    // The existing value of `key` when it is not none, else a new
    // default-constructed value added in place.
    template <class TKey, class TValue>
    static TValue& GetValue(OrderedDictionary<TKey, TValue>& table, const TKey& key) {
        const auto it = table.table.find(key);
        if (it != table.table.end() && !detail::IsNone(it->second)) return it->second;
        table.Add(key, NewValue<TValue>(), true);
        return table.table.at(key);
    }

    // Removes every pair `predicate(key, value)` holds for.
    template <class TKey, class TValue>
    static void RemoveAll(OrderedDictionary<TKey, TValue>& dict,
                          const std::type_identity_t<std::function<bool(const TKey&, const TValue&)>>& predicate) {
        std::shared_ptr<std::vector<int>> indexes = GlobalAllocator<std::vector<int>>::Allocate();
        indexes->clear();
        for (int i = 0; i < dict.Count(); ++i) {
            const TKey& key = dict.keys[static_cast<std::size_t>(i)];
            if (predicate(key, dict.table.at(key))) indexes->push_back(i);
        }
        dict.RemoveIndexes(*indexes);
        indexes->clear();
        GlobalAllocator<std::vector<int>>::DeAllocate(indexes);
    }

    // A default-constructed value; for a shared pointer, a new object.
    template <class V>
    static V NewValue() {
        if constexpr (detail::kIsSharedPtr<V>) {
            return std::make_shared<typename V::element_type>();
        } else {
            return V{};
        }
    }
};

}  // namespace Korrin::ContainerUtilities
