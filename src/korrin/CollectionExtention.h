#pragma once
// Operations on standard collections the package repeats: removing by
// predicate, get-or-create, dictionary lookups with a default, truncating a
// queue, and searches and resizes of pooled arrays (Array<T>, where null is
// "none"). Main thread only.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <type_traits>
#include <vector>

#include "korrin/Allocators.h"
#include "korrin/Containers.h"

namespace Korrin::Extention {

class CollectionExtention {
public:
    // Removes every match; each is overwritten by the last element not yet
    // examined (examined next), and the tail goes in one erase, so the order
    // is not kept. The number removed.
    template <class T, class Pred>
    static int FastRemoveAll(std::vector<T>& list, Pred predicateRemove) {
        std::size_t end = list.size();
        std::size_t i = 0;
        while (i < end) {
            if (predicateRemove(list[i])) {
                --end;
                if (i != end) list[i] = std::move(list[end]);
            } else {
                ++i;
            }
        }
        const int removed = static_cast<int>(list.size() - end);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(end), list.end());
        return removed;
    }

    // The first element `tagFunc` holds for; else `create()` (or a
    // default-constructed value) appended.
    template <class T>
    static T& GetValue(std::vector<T>& list, const std::type_identity_t<std::function<bool(const T&)>>& tagFunc,
                       const std::type_identity_t<std::function<T()>>& create = nullptr) {
        const auto it = std::find_if(list.begin(), list.end(), tagFunc);
        if (it != list.end()) return *it;
        list.push_back(create ? create() : ContainerUtilities::Containers::NewValue<T>());
        return list.back();
    }

    template <class T, class Pred>
    static bool RemoveFirst(std::vector<T>& list, Pred predicate) {
        const auto it = std::find_if(list.begin(), list.end(), predicate);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    }

    template <class Dict>
    static typename Dict::mapped_type TryGetValue(const Dict& dict, const typename Dict::key_type& key) {
        const auto it = dict.find(key);
        return it == dict.end() ? typename Dict::mapped_type{} : it->second;
    }
    template <class Dict>
    static std::optional<typename Dict::mapped_type> TryGetValue_Nullable(const Dict& dict,
                                                                         const typename Dict::key_type& key) {
        const auto it = dict.find(key);
        if (it == dict.end()) return std::nullopt;
        return it->second;
    }

    // Removes every pair `predicate(key, value)` holds for; the number removed.
    template <class Dict, class Pred>
    static int RemoveAll(Dict& dict, Pred predicate) {
        using Key = typename Dict::key_type;
        std::shared_ptr<std::vector<Key>> keys = ContainerUtilities::GlobalAllocator<std::vector<Key>>::Allocate();
        keys->clear();
        for (const auto& [key, value] : dict) {
            if (predicate(key, value)) keys->push_back(key);
        }
        for (const Key& key : *keys) dict.erase(key);
        const int removed = static_cast<int>(keys->size());
        keys->clear();
        ContainerUtilities::GlobalAllocator<std::vector<Key>>::DeAllocate(keys);
        return removed;
    }

    // The value of `key` when it is not none, else `create()` (or a
    // default-constructed value) stored under it.
    template <class Dict>
    static typename Dict::mapped_type& GetValue(Dict& dict, const typename Dict::key_type& key,
                                                const std::function<typename Dict::mapped_type()>& create = nullptr) {
        using Value = typename Dict::mapped_type;
        const auto it = dict.find(key);
        if (it != dict.end() && !ContainerUtilities::detail::IsNone(it->second)) return it->second;
        auto& slot = dict[key];
        slot = create ? create() : ContainerUtilities::Containers::NewValue<Value>();
        return slot;
    }

    // Keeps the first `index` items: 0 empties the queue, `index` at or past
    // the count leaves it.
    template <class T, class Container>
    static void RemoveFrom(std::queue<T, Container>& queue, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= queue.size()) return;
        std::queue<T, Container> kept;
        for (int i = 0; i < index; ++i) {
            kept.push(std::move(queue.front()));
            queue.pop();
        }
        queue = std::move(kept);
    }

    // False for a null array.
    template <class T>
    static bool Contains(const ContainerUtilities::Array<T>& array, const T& item) {
        return ArrayIndexOf(array, item) >= 0;
    }
    // -1 for a null or empty array or a missing item.
    template <class T>
    static int ArrayIndexOf(const ContainerUtilities::Array<T>& array, const T& item) {
        if (!array || array->empty()) return -1;
        const auto it = std::find(array->begin(), array->end(), item);
        return it == array->end() ? -1 : static_cast<int>(it - array->begin());
    }
    // A new array of `setSize` elements holding the common prefix; nothing
    // changes for an equal or negative size. The old length; -1 for null.
    template <class T>
    static int ResizeArray(ContainerUtilities::Array<T>& array, int setSize) {
        if (!array) return -1;
        const int oldLength = static_cast<int>(array->size());
        if (setSize < 0 || setSize == oldLength) return oldLength;
        auto resized = std::make_shared<std::vector<T>>(static_cast<std::size_t>(setSize));
        std::copy_n(array->begin(), std::min(oldLength, setSize), resized->begin());
        array = std::move(resized);
        return oldLength;
    }
};

}  // namespace Korrin::Extention
