#pragma once
// WeakReference<T>: a weak reference (it keeps nothing alive) that also
// remembers the identity hash of the target it was last given, so a caller
// can ask "is this still that object" after the target went. WeakList<T>:
// a list of such references that reads gone targets as null. Both pool
// themselves through the global pools. Main thread only.
//
// The identity hash is the instance id of an engine object and the address
// of any other object; an engine object reads as gone from its Destroy call
// on, before it is freed.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "korrin/Allocators.h"
#include "platform/Object.h"

namespace Korrin::Common {

// The identity hash of `obj` (see above).
template <class T>
std::int32_t IdentityHash(const T& obj) {
    if constexpr (std::is_base_of_v<platform::Object, T>) {
        return obj.GetHashCode();
    } else {
        return static_cast<std::int32_t>(std::hash<const void*>{}(&obj));
    }
}

template <class T>
class WeakReference {
public:
    using Ptr = std::shared_ptr<WeakReference>;
    // The hash of a reference that was never given a target.
    static constexpr std::int32_t kNoTarget = std::numeric_limits<std::int32_t>::min();

    WeakReference() = default;
    explicit WeakReference(const std::shared_ptr<T>& target) { SetTarget(target); }

    std::int32_t hash() const { return m_nHash; }
    // The target while it lives, else null.
    std::shared_ptr<T> Object() const {
        std::shared_ptr<T> target = m_target.lock();
        if constexpr (std::is_base_of_v<platform::Object, T>) {
            if (target && target->IsDestroyed()) return nullptr;
        }
        return target;
    }
    bool IsAlive() const { return Object() != nullptr; }

    // Sets the target and its hash (kNoTarget for null).
    WeakReference& SetTarget(const std::shared_ptr<T>& target) {
        m_target = target;
        m_nHash = target ? IdentityHash(*target) : kNoTarget;
        return *this;
    }
    void Clear() { SetTarget(nullptr); }
    // The remembered hash is `hashCode` and the target still lives.
    bool EqualsTo(std::int32_t hashCode) const { return m_nHash == hashCode && IsAlive(); }

    // From the global pool, with `ins` as its target.
    static Ptr Allocate() { return ContainerUtilities::GlobalAllocator<WeakReference>::Allocate(); }
    static Ptr Allocate(const std::shared_ptr<T>& ins) {
        Ptr reference = Allocate();
        reference->SetTarget(ins);
        return reference;
    }
    // Clears the reference, hands it back and sets the caller's variable to null.
    static void DeAllocate(Ptr& ins) {
        if (!ins) return;
        ins->Clear();
        ContainerUtilities::GlobalAllocator<WeakReference>::DeAllocate(ins);
        ins = nullptr;
    }

    // Arrays of (null) references through the global array pool.
    static ContainerUtilities::Array<Ptr> AllocateArray(int size, bool forcePowerof2) {
        return ContainerUtilities::GlobalArrayAllocator<Ptr>::Allocate(size, forcePowerof2);
    }
    // Every element goes back to the reference pool, then the array to the
    // array pool; the caller's variable becomes null.
    static void DeAllocateArray(ContainerUtilities::Array<Ptr>& data, bool forcePowerof2) {
        if (!data) return;
        for (Ptr& element : *data) DeAllocate(element);
        ContainerUtilities::GlobalArrayAllocator<Ptr>::DeAllocate(data, forcePowerof2);
        data = nullptr;
    }

private:
    std::weak_ptr<T> m_target;
    std::int32_t m_nHash = kNoTarget;
};

// Indexing reads a slot's target (null when gone or out of range); the
// list is also its own enumerator (MoveNext / Current / Reset). Count
// counts slots, dead or alive.
template <class T>
class WeakList {
public:
    using Ref = WeakReference<T>;
    using Ptr = std::shared_ptr<WeakList>;

    WeakList() = default;
    WeakList(const WeakList&) = delete;
    WeakList& operator=(const WeakList&) = delete;
    ~WeakList() { Clear(); }

    int Count() const { return static_cast<int>(_refList.size()); }
    std::shared_ptr<T> operator[](int index) const {
        return InRange(index) && _refList[Slot(index)] ? _refList[Slot(index)]->Object() : nullptr;
    }
    // Writing a slot.
    bool Set(int index, const std::shared_ptr<T>& value) { return Replace(index, value); }

    // Appends a pooled reference to `ins`; null is ignored.
    void Add(const std::shared_ptr<T>& ins) {
        if (ins) _refList.push_back(Ref::Allocate(ins));
    }
    template <class Range>
    void AddRange(const Range& items) {
        for (const auto& item : items) Add(item);
    }
    // Removes the last slot that still refers to `ins`.
    bool Remove(const std::shared_ptr<T>& ins) {
        if (!ins) return false;
        const std::int32_t hash = IdentityHash(*ins);
        for (int i = Count() - 1; i >= 0; --i) {
            if (_refList[Slot(i)] && _refList[Slot(i)]->EqualsTo(hash)) return RemoveAt(i);
        }
        return false;
    }
    bool Contains(const std::shared_ptr<T>& ins) const { return IndexOf(ins) >= 0; }
    int IndexOf(const std::shared_ptr<T>& ins) const {
        if (!ins) return -1;
        const std::int32_t hash = IdentityHash(*ins);
        for (int i = 0; i < Count(); ++i) {
            if (_refList[Slot(i)] && _refList[Slot(i)]->EqualsTo(hash)) return i;
        }
        return -1;
    }
    // For 0 <= index <= Count; other indexes are ignored.
    void Insert(int index, const std::shared_ptr<T>& item) {
        if (index < 0 || index > Count()) return;
        _refList.insert(_refList.begin() + index, Ref::Allocate(item));
    }
    bool RemoveAt(int index) {
        if (!InRange(index)) return false;
        Ref::DeAllocate(_refList[Slot(index)]);
        _refList.erase(_refList.begin() + index);
        return true;
    }
    // Removes `count` slots from `index` (clipped to the list).
    void RemoveRange(int index, int count) {
        if (index < 0 || count <= 0 || index >= Count()) return;
        const int end = std::min(Count(), index + count);
        for (int i = index; i < end; ++i) Ref::DeAllocate(_refList[Slot(i)]);
        _refList.erase(_refList.begin() + index, _refList.begin() + end);
    }
    // Every reference goes back to its pool.
    void Clear() {
        for (auto& reference : _refList) Ref::DeAllocate(reference);
        _refList.clear();
        _index = -1;
    }

    // Copies the targets of the first min(array size, Count) - arrayIndex
    // slots to `array` from `arrayIndex`; nothing when `arrayIndex` lies
    // outside the array or the list.
    void CopyTo(std::vector<std::shared_ptr<T>>& array, int arrayIndex) const {
        const int arrayLength = static_cast<int>(array.size());
        if (arrayIndex < 0 || arrayIndex >= arrayLength || arrayIndex >= Count()) return;
        const int count = std::min(arrayLength, Count()) - arrayIndex;
        for (int i = 0; i < count; ++i) array[Slot(arrayIndex + i)] = (*this)[i];
    }
    // The targets (null for gone ones); empty for an empty list.
    std::vector<std::shared_ptr<T>> ToArray() const {
        std::vector<std::shared_ptr<T>> targets;
        targets.reserve(_refList.size());
        for (int i = 0; i < Count(); ++i) targets.push_back((*this)[i]);
        return targets;
    }

    // Retargets slot `index` (a pooled reference fills an empty slot);
    // false outside the list.
    bool Replace(int index, const std::shared_ptr<T>& ins) {
        if (!InRange(index)) return false;
        auto& reference = _refList[Slot(index)];
        if (reference) {
            reference->SetTarget(ins);
        } else {
            reference = Ref::Allocate(ins);
        }
        return true;
    }
    // Retargets the first slot whose target is `oldItem` to `newItem`;
    // `hash` receives the slot's remembered hash. The slot's index, or -1.
    int Replace(const std::shared_ptr<T>& oldItem, const std::shared_ptr<T>& newItem, std::int32_t& hash) {
        for (int i = 0; i < Count(); ++i) {
            auto& reference = _refList[Slot(i)];
            if (!reference || !oldItem || reference->Object() != oldItem) continue;
            hash = reference->hash();
            reference->SetTarget(newItem);
            return i;
        }
        return -1;
    }

    // The list as its own enumerator.
    WeakList& GetEnumerator() { return *this; }
    bool MoveNext() { return ++_index < Count(); }
    std::shared_ptr<T> Current() const { return (*this)[_index]; }
    void Reset() { _index = -1; }

    static Ptr Allocate() { return ContainerUtilities::GlobalAllocator<WeakList>::Allocate(); }
    // Clears the list, hands it back and sets the caller's variable to null.
    static void DeAllocate(Ptr& ins) {
        if (!ins) return;
        ins->Clear();
        ContainerUtilities::GlobalAllocator<WeakList>::DeAllocate(ins);
        ins = nullptr;
    }

private:
    bool InRange(int index) const { return index >= 0 && index < Count(); }
    static std::size_t Slot(int index) { return static_cast<std::size_t>(index); }

    std::vector<typename Ref::Ptr> _refList;
    int _index = -1;
};

}  // namespace Korrin::Common
