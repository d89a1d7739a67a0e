#pragma once
// Message digests as hexadecimal text: MD5 and SHA-1 of a byte string, and an
// MD5 fed piece by piece for data read in chunks (files).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace digest {

// 32 hex digits; lower case unless `upper`.
std::string Md5Hex(std::string_view bytes, bool upper = false);
// 40 hex digits; lower case unless `upper`.
std::string Sha1Hex(std::string_view bytes, bool upper = false);

// MD5 over data that arrives in pieces: Update as often as needed, then
// FinalHex once.
class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    void Update(const void* data, std::size_t size);
    std::string FinalHex(bool upper = false);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace digest
