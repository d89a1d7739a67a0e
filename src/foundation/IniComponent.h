#pragma once
// The INI line parsers: one class per kind of line element (comments, section
// lines, keys, values, key-value expressions). Readers drive them line by
// line and interpret content lines themselves.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IniComponent {
public:
    static constexpr std::string_view _INICOMMENT = "//";
    static constexpr std::string_view _INICOMMENT2 = "--";
    static constexpr std::string_view _INIOPR = "=";
    static constexpr std::string_view _INISESSIONLEFT = "[";
    static constexpr std::string_view _INISESSIONRIGHT = "]";
    static constexpr char _INISEP = ' ';
    static constexpr int _SPOS = 0;
    static constexpr int _NOPS = -1;

    virtual ~IniComponent() = default;

    // Clear(), then (with trim) trims info of blanks and line-control
    // characters at both ends, then _Parse(info). info is changed in place:
    // the trimmed text and any comment cut reach the caller.
    bool Parse(std::string& info, bool trim);

    virtual bool _Parse(std::string& text) = 0;
    virtual void Clear() = 0;

    static std::string Trim(std::string_view text);
};

// A line that is empty or comment only. Cuts at the first "//" if there is
// one, otherwise at the first "--".
class IniCommentComponent : public IniComponent {
public:
    bool _Parse(std::string& line) override;
    void Clear() override {}
};

// The same for "--" comments only (lines may hold "//" in addresses).
class IniCommentComponent2 : public IniComponent {
public:
    bool _Parse(std::string& line) override;
    void Clear() override {}
};

class IniKeyComponent : public IniComponent {
public:
    bool _Parse(std::string& text) override;
    void Clear() override { m_strKey.clear(); }
    const std::string& GetKey() const { return m_strKey; }

private:
    std::string m_strKey;
};

// A value and its pieces split at the separator (empty pieces dropped).
class IniValueComponent : public IniComponent {
public:
    explicit IniValueComponent(char chSep = _INISEP) : m_chSep(chSep) {}

    bool _Parse(std::string& text) override;
    void Clear() override;

    // (0, -1) is the whole value; otherwise pieces lower to upper (-1: the
    // last) joined by the separator, or empty when the range does not fit.
    std::string GetValue(int lower = _SPOS, int upper = _NOPS) const;

private:
    char m_chSep;
    std::string m_strValueWithoutSplit;
    std::vector<std::string> m_vtValue;
};

// "key = value". Equal only to itself; hashed by its key.
class IniExpComponent : public IniComponent {
public:
    bool _Parse(std::string& text) override;
    void Clear() override;

    const std::string& GetKey() const { return m_Key.GetKey(); }
    // Empty unless key is exactly this expression's key.
    std::string GetValue(const std::string& key, int lower = _SPOS, int upper = _NOPS) const;

    friend bool operator==(const IniExpComponent& a, const IniExpComponent& b) { return &a == &b; }

private:
    IniKeyComponent m_Key;
    IniValueComponent m_Value{_INISEP};
};

template <>
struct std::hash<IniExpComponent> {
    std::size_t operator()(const IniExpComponent& exp) const { return std::hash<std::string>{}(exp.GetKey()); }
};

// "[name]" and the expressions a reader files under it.
class IniSessionComponent : public IniComponent {
public:
    bool _Parse(std::string& line) override;
    void Clear() override;

    const std::string& GetName() const { return m_strSessnName; }
    // With bMulti, refuses an expression the list already holds (the same
    // object); refuses none.
    bool AddExp(std::shared_ptr<IniExpComponent> exp, bool bMulti);
    // nullptr outside 0 to size - 1.
    IniExpComponent* GetExp(int idx) const;
    // The first expression with exactly this key, or nullptr.
    IniExpComponent* GetExp(const std::string& key) const;
    int GetExpSize() const { return static_cast<int>(m_vtExp.size()); }

private:
    std::string m_strSessnName;
    std::vector<std::shared_ptr<IniExpComponent>> m_vtExp;
};

// Walks a line-oriented configuration text by the rules above (for the common
// configuration, the address override file and the version and notice files).
// Lines end at "\r", "\n" or both. Each line is trimmed and cut at its first
// "--"; what is left empty is skipped. A line that starts with "[" and ends
// with "]" reaches onLine as a section with the text between the first "["
// and the first "]"; any other line as content. The walk stops early when
// onLine returns false; the result says whether it went to the end.
bool ForEachIniLine(std::string_view text, const std::function<bool(bool bSection, const std::string& line)>& onLine);
