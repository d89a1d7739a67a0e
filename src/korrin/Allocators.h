#pragma once
// Pools of the package: CommonAllocator<T> keeps handed-back objects for
// reuse, ArrayAllocator<T> keeps arrays by length (optionally rounded to
// powers of two), and GlobalAllocator / GlobalArrayAllocator are one shared
// pool of each per type. Main thread only; nothing locks.
//
// Pooled objects are std::shared_ptr<T> and pooled arrays Array<T> (a shared
// std::vector), so that "none" stays expressible as a null pointer, as the
// callers expect of reference types.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Korrin::ContainerUtilities {

template <class T>
using Array = std::shared_ptr<std::vector<T>>;

template <class T>
class CommonAllocator {
public:
    using Create = std::function<std::shared_ptr<T>()>;
    using DeAllocateFunc = std::function<void(const std::shared_ptr<T>&)>;

    virtual ~CommonAllocator() = default;

    // The factory for new objects and the action run on every hand-back.
    CommonAllocator& Set(Create create, DeAllocateFunc deAllocate) {
        _create = std::move(create);
        _deallocate = std::move(deAllocate);
        return *this;
    }

    // A free object, else the factory's, else a default-constructed T.
    virtual std::shared_ptr<T> Allocate() {
        if (!_freeList.empty()) {
            std::shared_ptr<T> ins = std::move(_freeList.front());
            _freeList.pop_front();
            return ins;
        }
        return _create ? _create() : std::make_shared<T>();
    }
    // Keeps `ins` for reuse (after the hand-back action); null is ignored.
    virtual void DeAllocate(const std::shared_ptr<T>& ins) {
        if (!ins) return;
        if (_deallocate) _deallocate(ins);
        _freeList.push_back(ins);
    }
    virtual void Clear() { _freeList.clear(); }
    // Keeps the first `leftCount` free objects.
    virtual void Trim(int leftCount) {
        if (leftCount < 0) leftCount = 0;
        if (_freeList.size() > static_cast<std::size_t>(leftCount)) _freeList.resize(static_cast<std::size_t>(leftCount));
    }

    std::size_t FreeCount() const { return _freeList.size(); }

private:
    std::deque<std::shared_ptr<T>> _freeList;
    Create _create;
    DeAllocateFunc _deallocate;
};

template <class T>
class GlobalAllocator {
public:
    static CommonAllocator<T>& Pool() {
        static CommonAllocator<T> pool;
        return pool;
    }
    static std::shared_ptr<T> Allocate() { return Pool().Allocate(); }
    static void DeAllocate(const std::shared_ptr<T>& ins) { Pool().DeAllocate(ins); }
    static void Clear() { Pool().Clear(); }
    static CommonAllocator<T>& Set(typename CommonAllocator<T>::Create create,
                                   typename CommonAllocator<T>::DeAllocateFunc deAllocate) {
        return Pool().Set(std::move(create), std::move(deAllocate));
    }
};

template <class T>
class ArrayAllocator {
public:
    using DeAllocateFunc = std::function<void(const Array<T>&)>;

    static constexpr int _maxHoldingSize = 2048;
    static constexpr int _forceDisposeSize = 65535;

    virtual ~ArrayAllocator() = default;

    ArrayAllocator& Set(DeAllocateFunc deAllocate) {
        _deallocate = std::move(deAllocate);
        return *this;
    }

    // An array of `size` elements (NextPowerOfTwo(size) with
    // `forcePowerof2`): a free one of exactly that length, else a new one;
    // null for a negative size.
    virtual Array<T> Allocate(int size, bool forcePowerof2) {
        return GetArray(forcePowerof2 ? NextPowerOfTwo(size) : size);
    }
    // Clears the elements and keeps the array, under FloorPowerOfTwo of its
    // length with `forcePowerof2`, else under its length. Null is ignored.
    // An empty array is kept under 0: it must never answer a request for 1.
    virtual void DeAllocate(const Array<T>& data, bool forcePowerof2) {
        if (!data) return;
        if (_deallocate) _deallocate(data);
        std::fill(data->begin(), data->end(), T{});
        const int length = static_cast<int>(data->size());
        _freeList[forcePowerof2 && length > 0 ? FloorPowerOfTwo(length) : length].push_back(data);
    }
    virtual void Trim() { ReleaseFreeListWithAliveNum(_maxHoldingSize); }
    virtual void ReleaseAllFreeBuffer() { ReleaseFreeListWithAliveNum(0); }
    // Keeps at most `num` free arrays of each length, the oldest; lengths
    // above _forceDisposeSize keep none.
    virtual void ReleaseFreeListWithAliveNum(int num) {
        const std::size_t keep = num < 0 ? 0 : static_cast<std::size_t>(num);
        for (auto it = _freeList.begin(); it != _freeList.end();) {
            if (it->first > _forceDisposeSize) {
                it = _freeList.erase(it);
                continue;
            }
            if (it->second.size() > keep) it->second.resize(keep);
            it = it->second.empty() ? _freeList.erase(it) : std::next(it);
        }
    }

    // Free arrays kept under `length`.
    std::size_t FreeCount(int length) const {
        const auto it = _freeList.find(length);
        return it == _freeList.end() ? 0 : it->second.size();
    }

    // A new array, never a pooled one.
    static Array<T> ForceAllocate(int size, bool forcePowerof2) {
        if (forcePowerof2) size = NextPowerOfTwo(size);
        return size < 0 ? nullptr : std::make_shared<std::vector<T>>(static_cast<std::size_t>(size));
    }
    static bool IsPowerOfTwo(int value) { return value > 0 && std::has_single_bit(static_cast<unsigned>(value)); }
    // 2 below 3, else the smallest power of two not below `size` (a size
    // past 2^30 gives a negative result, which allocates nothing).
    static int NextPowerOfTwo(int size) {
        if (size < 3) return 2;
        return static_cast<int>(std::bit_ceil(static_cast<std::uint32_t>(size)));
    }
    static int FloorPowerOfTwo(int value) { return IsPowerOfTwo(value) ? value : NextPowerOfTwo(value) / 2; }

private:
    Array<T> GetArray(int size) {
        if (size < 0) return nullptr;
        const auto it = _freeList.find(size);
        if (it == _freeList.end() || it->second.empty()) return std::make_shared<std::vector<T>>(static_cast<std::size_t>(size));
        Array<T> data = std::move(it->second.front());
        it->second.pop_front();
        return data;
    }

    std::map<int, std::deque<Array<T>>> _freeList;
    DeAllocateFunc _deallocate;
};

template <class T>
class GlobalArrayAllocator {
public:
    static ArrayAllocator<T>& Pool() {
        static ArrayAllocator<T> pool;
        return pool;
    }
    static Array<T> Allocate(int size, bool forcePowerof2) { return Pool().Allocate(size, forcePowerof2); }
    static void DeAllocate(const Array<T>& data, bool forcePowerof2) { Pool().DeAllocate(data, forcePowerof2); }
    static void Trim() { Pool().Trim(); }
    static void ReleaseAllFreeBuffer() { Pool().ReleaseAllFreeBuffer(); }
    static ArrayAllocator<T>& Set(typename ArrayAllocator<T>::DeAllocateFunc deAllocate) {
        return Pool().Set(std::move(deAllocate));
    }
};

}  // namespace Korrin::ContainerUtilities
