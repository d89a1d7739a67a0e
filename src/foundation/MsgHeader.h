#pragma once
// The plain records of a message header, shared with the game logic's network
// layer (which owns their byte order and packing on the wire).

#include <cstdint>

// Bits of MsgCommonHeader::msgFlag.
enum enumMsgFlag : std::uint8_t {
    msgflag_normal = 0,
    msgflag_compress = 1,
    msgflag_encrypt = 2,
    msgflag_route = 4,
    msgflag_addition = 8,
    msgflag_extern = 16,
};

struct MsgCommonHeader {
    std::int32_t length = 0;
    std::uint8_t msgFlag = msgflag_normal;
};

struct MsgHeader {
    std::uint16_t dwType = 0;
};

struct Msg {
    MsgHeader header;

    std::uint32_t GetMsgType() const { return header.dwType; }
};

struct MsgCommDef {
    static constexpr std::uint16_t DWTYPE = 1001;

    MsgHeader header;

    MsgCommDef() = default;
    explicit MsgCommDef(std::uint16_t type) : header{type} {}

    std::uint32_t GetMsgType() const { return header.dwType; }
};
