#pragma once
// CFileMiddlePN: typed serialised objects (".pn") for any protocol-buffers
// message, stored scrambled through CFileMiddle::WritePNFile / ReadPNFile.

#include <concepts>
#include <optional>
#include <string>

#include "platform/Console.h"
#include "tables/CFileMiddle.h"

// What a generated message offers for storing and reading.
template <class T>
concept PNMessage = std::default_initializable<T> && requires(const T& t, T& m, const void* data, int size) {
    { t.SerializeAsString() } -> std::convertible_to<std::string>;
    { m.ParseFromArray(data, size) } -> std::convertible_to<bool>;
};

class CFileMiddlePN {
public:
    // Stores t; returns the full path written.
    template <PNMessage T>
    static std::string WritePNFile(const T& t, const std::string& strPath, bool bMD5Name) {
        const std::string bytes = t.SerializeAsString();
        return CFileMiddle::WritePNFile(CFileMiddle::Bytes(bytes.begin(), bytes.end()), strPath, bMD5Name);
    }

    // The stored object, or none when the file does not exist; a damaged file
    // throws platform::Exception.
    template <PNMessage T>
    static std::optional<T> ReadPNFile(const std::string& strPath, bool bRelativeRoot, bool bMD5Name) {
        const std::optional<CFileMiddle::Bytes> bytes = CFileMiddle::ReadPNFile(strPath, bRelativeRoot, bMD5Name);
        if (!bytes) return std::nullopt;
        T t;
        if (!t.ParseFromArray(bytes->data(), static_cast<int>(bytes->size())))
            throw platform::Exception("ReadPNFile damaged file: " + strPath);
        return t;
    }
};
