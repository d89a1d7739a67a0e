#pragma once
// InsertionOrderedMap<K, V>: a hash map that walks its pairs in the order
// their keys were first added, with the std::unordered_map calls the package
// uses (find, contains, at, operator[], emplace, try_emplace,
// insert_or_assign, erase, size, clear). Lookups are one hash probe; pairs
// never move, so pointers and references to them stay valid until their own
// erase. Iterators are those of the pair list.

#include <functional>
#include <list>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace Korrin::Common {

template <class K, class V, class Hash = std::hash<K>, class Equal = std::equal_to<K>>
class InsertionOrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;
    using iterator = typename std::list<value_type>::iterator;
    using const_iterator = typename std::list<value_type>::const_iterator;
    using size_type = std::size_t;

    InsertionOrderedMap() = default;
    InsertionOrderedMap(const InsertionOrderedMap& other) : m_pairs(other.m_pairs) { Reindex(); }
    InsertionOrderedMap& operator=(const InsertionOrderedMap& other) {
        if (this != &other) {
            m_pairs = other.m_pairs;
            Reindex();
        }
        return *this;
    }
    // Moving keeps the pair nodes, so the index stays right.
    InsertionOrderedMap(InsertionOrderedMap&&) = default;
    InsertionOrderedMap& operator=(InsertionOrderedMap&&) = default;

    iterator begin() { return m_pairs.begin(); }
    iterator end() { return m_pairs.end(); }
    const_iterator begin() const { return m_pairs.begin(); }
    const_iterator end() const { return m_pairs.end(); }
    size_type size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }

    iterator find(const K& key) {
        const auto it = m_index.find(std::cref(key));
        return it == m_index.end() ? m_pairs.end() : it->second;
    }
    const_iterator find(const K& key) const {
        const auto it = m_index.find(std::cref(key));
        return it == m_index.end() ? m_pairs.end() : const_iterator(it->second);
    }
    bool contains(const K& key) const { return m_index.contains(std::cref(key)); }
    size_type count(const K& key) const { return contains(key) ? 1 : 0; }

    V& at(const K& key) {
        const auto it = find(key);
        if (it == end()) throw std::out_of_range("InsertionOrderedMap::at: no such key");
        return it->second;
    }
    const V& at(const K& key) const {
        const auto it = find(key);
        if (it == end()) throw std::out_of_range("InsertionOrderedMap::at: no such key");
        return it->second;
    }
    V& operator[](const K& key) { return try_emplace(key).first->second; }

    // A new key goes to the end; an existing one is left as it is.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
        if (const auto it = find(key); it != end()) return {it, false};
        m_pairs.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<Args>(args)...));
        const iterator added = std::prev(m_pairs.end());
        m_index.emplace(std::cref(added->first), added);
        return {added, true};
    }
    template <class M>
    std::pair<iterator, bool> emplace(const K& key, M&& value) {
        return try_emplace(key, std::forward<M>(value));
    }
    // An existing key keeps its place and takes the value.
    template <class M>
    std::pair<iterator, bool> insert_or_assign(const K& key, M&& value) {
        if (const auto it = find(key); it != end()) {
            it->second = std::forward<M>(value);
            return {it, false};
        }
        return try_emplace(key, std::forward<M>(value));
    }

    size_type erase(const K& key) {
        const auto it = find(key);
        if (it == end()) return 0;
        erase(it);
        return 1;
    }
    iterator erase(iterator it) {
        m_index.erase(std::cref(it->first));
        return m_pairs.erase(it);
    }
    void clear() {
        m_index.clear();
        m_pairs.clear();
    }

private:
    struct RefHash {
        std::size_t operator()(std::reference_wrapper<const K> key) const { return Hash{}(key.get()); }
    };
    struct RefEqual {
        bool operator()(std::reference_wrapper<const K> a, std::reference_wrapper<const K> b) const {
            return Equal{}(a.get(), b.get());
        }
    };

    void Reindex() {
        m_index.clear();
        for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it) m_index.emplace(std::cref(it->first), it);
    }

    std::list<value_type> m_pairs;
    // Keys refer to the keys inside the pair nodes.
    std::unordered_map<std::reference_wrapper<const K>, iterator, RefHash, RefEqual> m_index;
};

}  // namespace Korrin::Common
