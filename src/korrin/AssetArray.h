#pragma once
// AssetArray: the package's array of engine objects, as a load hands its
// results back: the element type the request named and the assets. Held by
// std::shared_ptr; its identity hash (GetHashCode) is fixed for its life and
// never handed out twice in a run, and never equals an engine object's
// instance id, so weak references to arrays and to objects do not mix up.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Asset.h"

namespace Korrin::AssetLoad {

class AssetArray {
public:
    // `length` empty slots of element type `elementType` (null: any asset).
    AssetArray(const platform::AssetType* elementType, std::size_t length)
        : items(length), m_elementType(elementType), m_nHash(s_nNextHash--) {}
    AssetArray(const AssetArray&) = delete;
    AssetArray& operator=(const AssetArray&) = delete;

    const platform::AssetType* elementType() const { return m_elementType; }
    std::size_t Length() const { return items.size(); }
    std::int32_t GetHashCode() const { return m_nHash; }

    std::vector<std::shared_ptr<platform::Asset>> items;

private:
    // Engine objects count their ids up from 1; arrays count down from -1.
    static inline std::int32_t s_nNextHash = -1;

    const platform::AssetType* m_elementType;
    std::int32_t m_nHash;
};

}  // namespace Korrin::AssetLoad
