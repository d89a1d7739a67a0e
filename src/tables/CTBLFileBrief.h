#pragma once
// CTBLFileBrief: the index of one table file: where each line lies in the
// plain UTF-16 file, and which line holds each level of each id. A loader
// with a brief reads single rows straight from the converted table file.
// Made by a build step, stored as a serialised object, read back at run time
// and never changed after that; one thread at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Where one line lies in the plain table file.
struct FLine {
    int idx = 0;     // never filled
    int offset = 0;  // byte offset of the line's first byte, the mark counted
    int size = 0;    // bytes up to the next line's first byte, break included
};

class CTBLFileBrief {
public:
    // Bit set: which parts are present.
    enum class EM_Flag : int { Null = 0, Line = 1, Dict = 2, FULL = 3 };

    static constexpr std::string_view _LF = "\n";
    static constexpr std::string_view _CR = "\r";

    // Offset of the text in a converted table file (length + UTF-16 MD5).
    static constexpr int nConvertedTextOffset = 68;

    const std::string& FilePath() const { return m_strPath; }
    const std::string& MD5() const { return m_strMD5; }
    void SetMD5(std::string strMD5) { m_strMD5 = std::move(strMD5); }
    EM_Flag Flag() const { return m_flag; }
    void SetFlag(EM_Flag flag) { m_flag = flag; }
    int LineCount() const { return static_cast<int>(m_mLine.size()); }

    // Builds the line table from a plain table file (FF FE, UTF-16 LE);
    // throws platform::Exception for a missing file.
    void LoadFromFile(const std::string& strPath);

    // Reads the line at byte `idx` of UTF-16 LE bytes: strRet is its text
    // without the break; the result is the position after the break, the end
    // when there was none, and -1 (strRet none) when idx is at or past the end.
    static int ReadLine(std::span<const std::uint8_t> buff, int idx, std::optional<std::string>& strRet);
    // Position of the first 2-byte unit equal to `find` at or after idx
    // (whole units from idx on), or -1.
    static int _wcsstr(std::span<const std::uint8_t> buff, int idx, std::span<const std::uint8_t> find);
    // Whether the 2-byte units at lhs[idxl] and rhs[idxr] are equal.
    static bool _wcsncmp(std::span<const std::uint8_t> lhs, int idxl, std::span<const std::uint8_t> rhs, int idxr);

    // The text of line idx read from the converted table file, or none when
    // the brief has no such line. The check fails when the bytes read do not
    // hold exactly one line.
    std::optional<std::string> LoadFileLine(int idx) const;
    std::optional<FLine> GetLineByIdx(int idx) const;

    // Records that level `lev` of `id` is on line `idx`; the check fails when
    // that level is taken already.
    void AddDict(int id, int lev, int idx);
    void FinishAddDict();
    // The per-level lines of an id, or nullptr.
    const std::vector<int>* GetVLevByID(int id) const;
    int GetVLevCountByID(int id) const;
    // The line of that level, 0 meaning none, or -1 when absent.
    int GetIdxByID(int id, int lev) const;

    // Stores the brief as a serialised object; returns its brief path.
    std::string Seriz() const;
    // A stored brief, or nullptr when it does not exist. A damaged file
    // throws platform::Exception.
    static std::shared_ptr<CTBLFileBrief> Parse(const std::string& strSerizPath);
    // Folder of the resource path of strFilePath + "/" + its name without
    // extension + ".brf".
    static std::string _GetSerizPath(const std::string& strFilePath);

    // The serialised form (protocol-buffers encoding) and its inverse.
    std::vector<std::uint8_t> SerializeToBytes() const;
    static std::shared_ptr<CTBLFileBrief> ParseFromBytes(std::span<const std::uint8_t> bytes);

    const std::map<int, FLine>& Lines() const { return m_mLine; }
    const std::map<int, std::vector<int>>& Dict() const { return m_mDict; }

private:
    std::string m_strPath;
    std::string m_strMD5;
    EM_Flag m_flag = EM_Flag::Null;
    std::map<int, FLine> m_mLine;
    std::map<int, std::vector<int>> m_mDict;
};

constexpr CTBLFileBrief::EM_Flag operator|(CTBLFileBrief::EM_Flag a, CTBLFileBrief::EM_Flag b) {
    return static_cast<CTBLFileBrief::EM_Flag>(static_cast<int>(a) | static_cast<int>(b));
}
