/*
 * Indexes a plain UTF-16 table once, so that single rows can later be fetched from its converted
 * copy without reading the rest. LoadFromFile records the byte range of each kept line, AddDict
 * adds the lookup by id and level, and Seriz writes both out for Parse to rebuild. GetIdxByID then
 * turns an id and level into a line number, and LoadFileLine turns that number into text by
 * shifting the recorded range, reading it and decoding it. ReadLine splits lines on both paths, so
 * ranges are cut and checked by one rule.
 */
#include "tables/CTBLFileBrief.h"

#include <array>
#include <fstream>

#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "foundation/XTFile.h"
#include "tables/CFileMiddle.h"
#include "tables/CTBLLoader.h"
#include "tables/proto/TableBrief.pb.h"
#include "foundation/PathJoin.h"
#include "foundation/XTAppPath.h"

namespace {

constexpr std::array<std::uint8_t, 2> kLF = {0x0A, 0x00};
constexpr std::array<std::uint8_t, 2> kCR = {0x0D, 0x00};
constexpr int kMarkBytes = 2;  // FF FE opens the plain file, not the converted one

// Valid in the table loader's sense, empty lines included. The mark is not
// part of the first line's text, so a comment title line is still a comment.
bool IsBriefLine(const std::string& line) {
    const std::string_view text = tbltext::StripBom(line);
    return text.empty() || CTBLLoader::_IsValidLineString(text);
}

// Exactly `size` bytes at `offset` of a file: one seek, one read.
std::vector<std::uint8_t> ReadRange(const std::string& path, std::int64_t offset, std::int64_t size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw platform::Exception("Cannot open " + path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // A seek past the end shows up only here, as a short or empty read.
    TCK::CHECK(in.gcount() == size, "CTBLFileBrief line outside " + path + " offset:" + std::to_string(offset) +
                                        " size:" + std::to_string(size));
    return bytes;
}

}  // namespace

int CTBLFileBrief::_wcsstr(std::span<const std::uint8_t> buff, int idx, std::span<const std::uint8_t> find) {
    // Stepping by whole units keeps a match from straddling two characters: in 41 0A 00 01 the
    // bytes 0A 00 at offset 1 are the tail of one unit and the head of the next, not a line feed.
    for (std::size_t at = static_cast<std::size_t>(idx); at + 1 < buff.size(); at += 2)
        if (_wcsncmp(buff, static_cast<int>(at), find, 0)) return static_cast<int>(at);
    return -1;
}

bool CTBLFileBrief::_wcsncmp(std::span<const std::uint8_t> lhs, int idxl, std::span<const std::uint8_t> rhs,
                             int idxr) {
    const auto l = static_cast<std::size_t>(idxl), r = static_cast<std::size_t>(idxr);
    if (idxl < 0 || idxr < 0 || l + 1 >= lhs.size() || r + 1 >= rhs.size()) return false;
    return lhs[l] == rhs[r] && lhs[l + 1] == rhs[r + 1];
}

int CTBLFileBrief::ReadLine(std::span<const std::uint8_t> buff, int idx, std::optional<std::string>& strRet) {
    TCK::CHECK(idx >= 0, "ReadLine idx:" + std::to_string(idx));
    const int size = static_cast<int>(buff.size());
    if (idx >= size) {
        strRet.reset();
        return -1;
    }
    TCK::CHECK((size - idx) % 2 == 0, "ReadLine odd byte count from " + std::to_string(idx));
    const int lf = _wcsstr(buff, idx, kLF);
    int end = lf < 0 ? size : lf;
    // For the bytes 41 00 0D 00 0A 00 read from 0, lf is 4 and the carriage return at 2 ends the
    // text at 2, while the result is 6. The test against idx + 2 covers a line that starts with
    // its line feed: looking back there would reach before idx and give a negative length.
    if (lf >= idx + 2 && _wcsncmp(buff, lf - 2, kCR, 0)) end = lf - 2;
    strRet = encoding::Utf16LeToUtf8(buff.data() + idx, static_cast<std::size_t>(end - idx));
    return lf < 0 ? size : lf + 2;
}

void CTBLFileBrief::LoadFromFile(const std::string& strPath) {
    const std::optional<std::vector<std::uint8_t>> bytes = XTFile::ReadCfgFile(strPath);
    if (!bytes) throw platform::Exception("Cannot read " + strPath);
    m_strPath = strPath;
    int nLine = 0;
    std::optional<std::string> line;
    for (int pos = 0; pos < static_cast<int>(bytes->size());) {
        const int next = ReadLine(*bytes, pos, line);
        if (IsBriefLine(*line)) m_mLine[nLine++] = FLine{0, pos, next - pos};
        pos = next;
    }
    m_flag = m_flag | EM_Flag::Line;
}

std::optional<std::string> CTBLFileBrief::LoadFileLine(int idx) const {
    const std::optional<FLine> entry = GetLineByIdx(idx);
    if (!entry) return std::nullopt;
    const std::optional<std::string> converted =
        CFileMiddle::CalcFileFullPath(XTAppPath::Path2ResourcePath(m_strPath), true, true, true);
    if (!converted) throw platform::Exception("No converted table file for " + m_strPath);
    // The converted file holds the text without the mark.
    const bool bTitle = idx == 0;
    const std::int64_t offset = bTitle ? nConvertedTextOffset : std::int64_t{entry->offset} - kMarkBytes + nConvertedTextOffset;
    const std::int64_t size = bTitle ? std::int64_t{entry->size} - kMarkBytes : entry->size;
    // A title made of the mark alone has a recorded size of 2, which comes out as 0 and fails here
    // before ReadRange is called.
    TCK::CHECK(offset >= nConvertedTextOffset && size > 0,
               "CTBLFileBrief bad line " + std::to_string(idx) + " of " + m_strPath);
    std::vector<std::uint8_t> bytes = ReadRange(*converted, offset, size);
    CFileMiddle::Decode_ShiftByte(bytes, 0, bytes.size());
    std::optional<std::string> line;
    const int next = ReadLine(bytes, 0, line);
    // A line feed before the end of the range makes next smaller than the size, a sign that the
    // brief and the converted file do not agree.
    TCK::CHECK(next == static_cast<int>(bytes.size()),
               "CTBLFileBrief line " + std::to_string(idx) + " does not fill its bytes in " + m_strPath);
    return line;
}

std::optional<FLine> CTBLFileBrief::GetLineByIdx(int idx) const {
    auto it = m_mLine.find(idx);
    if (it == m_mLine.end()) return std::nullopt;
    return it->second;
}

void CTBLFileBrief::AddDict(int id, int lev, int idx) {
    std::vector<int>& levels = m_mDict[id];
    // A slot holding 0 counts as free, so levels may arrive in any order. AddDict(7, 2, 15) stores
    // {0, 0, 15}, AddDict(7, 1, 14) then fills the gap to {0, 14, 15}, and a second line for level
    // 2 fails.
    TCK::CHECK(lev >= 0 && (lev >= static_cast<int>(levels.size()) || levels[static_cast<std::size_t>(lev)] == 0),
               "id:" + std::to_string(id) + " Lev:" + std::to_string(lev) + " idx:" + std::to_string(idx) +
                   " Count:" + std::to_string(levels.size()));
    if (static_cast<int>(levels.size()) < lev + 1) levels.resize(static_cast<std::size_t>(lev) + 1, 0);
    levels[static_cast<std::size_t>(lev)] = idx;
}

// AddDict leaves the flag alone, so this call has to come before Seriz for the Dict bit to be
// stored.
void CTBLFileBrief::FinishAddDict() { m_flag = m_flag | EM_Flag::Dict; }

const std::vector<int>* CTBLFileBrief::GetVLevByID(int id) const {
    auto it = m_mDict.find(id);
    return it == m_mDict.end() ? nullptr : &it->second;
}

int CTBLFileBrief::GetVLevCountByID(int id) const {
    const std::vector<int>* levels = GetVLevByID(id);
    return levels ? static_cast<int>(levels->size()) : 0;
}

int CTBLFileBrief::GetIdxByID(int id, int lev) const {
    const std::vector<int>* levels = GetVLevByID(id);
    if (lev < 0 || !levels || lev >= static_cast<int>(levels->size())) return -1;
    return (*levels)[static_cast<std::size_t>(lev)];
}

std::string CTBLFileBrief::_GetSerizPath(const std::string& strFilePath) {
    const std::string resource = XTAppPath::Path2ResourcePath(strFilePath);
    return PathJoin::Join(PathJoin::Folder(resource), PathJoin::NameWithoutExtension(resource) + ".brf");
}

std::string CTBLFileBrief::Seriz() const {
    const std::string path = _GetSerizPath(m_strPath);
    // The last argument has to match the one Parse passes, so that the name looked up is the name
    // written.
    CFileMiddle::WritePNFile(SerializeToBytes(), path, true);
    return path;
}

std::shared_ptr<CTBLFileBrief> CTBLFileBrief::Parse(const std::string& strSerizPath) {
    const std::optional<std::vector<std::uint8_t>> bytes = CFileMiddle::ReadPNFile(strSerizPath, true, true);
    if (!bytes) return nullptr;
    return ParseFromBytes(*bytes);
}

std::vector<std::uint8_t> CTBLFileBrief::SerializeToBytes() const {
    // Zero and empty values are left out; readers take them as 0 or empty.
    preflight::pb::TableBrief message;
    if (!m_strPath.empty()) message.set_m_strpath(m_strPath);
    if (!m_strMD5.empty()) message.set_m_strmd5(m_strMD5);
    if (m_flag != EM_Flag::Null) message.set_m_flag(static_cast<int>(m_flag));
    for (const auto& [key, line] : m_mLine) {
        preflight::pb::LineEntry* entry = message.add_m_mline();
        if (key != 0) entry->set_key(key);
        preflight::pb::FLine* value = entry->mutable_value();
        if (line.idx != 0) value->set_idx(line.idx);
        if (line.offset != 0) value->set_offset(line.offset);
        if (line.size != 0) value->set_size(line.size);
    }
    for (const auto& [key, levels] : m_mDict) {
        preflight::pb::DictEntry* entry = message.add_m_mdict();
        if (key != 0) entry->set_key(key);
        // Zeros are written here, because a value's position is its level and dropping one would
        // shift the levels after it.
        for (int level : levels) entry->add_value(level);
    }
    const std::string bytes = message.SerializeAsString();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::shared_ptr<CTBLFileBrief> CTBLFileBrief::ParseFromBytes(std::span<const std::uint8_t> bytes) {
    preflight::pb::TableBrief message;
    if (!message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        throw platform::Exception("CTBLFileBrief damaged brief (" + std::to_string(bytes.size()) + " bytes)");
    auto brief = std::make_shared<CTBLFileBrief>();
    brief->m_strPath = message.m_strpath();
    brief->m_strMD5 = message.m_strmd5();
    brief->m_flag = static_cast<EM_Flag>(message.m_flag());
    for (const preflight::pb::LineEntry& entry : message.m_mline())
        brief->m_mLine[entry.key()] = FLine{entry.value().idx(), entry.value().offset(), entry.value().size()};
    for (const preflight::pb::DictEntry& entry : message.m_mdict())
        brief->m_mDict[entry.key()] = std::vector<int>(entry.value().begin(), entry.value().end());
    return brief;
}
