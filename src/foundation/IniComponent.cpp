/*
 * Splits configuration text into lines and takes them apart into sections, keys and values. Parse
 * clears the component, trims the text if asked and hands it to the virtual _Parse, which may
 * shorten the caller's string. ForEachIniLine relies on that: the comment parser cuts the line in
 * place, and the section parser then sees only what is left. An expression splits at "=" and feeds
 * its two halves to the key and value parsers.
 */
#include "foundation/IniComponent.h"

#include <algorithm>

#include "platform/StringUtil.h"

namespace {

// Cuts line at the first mark; what is left is trimmed, as readers expect
// the text before a comment to be.
void CutAt(std::string& line, std::size_t at) {
    // The view points into line itself; Trim builds a separate string before the assignment
    // replaces the old text.
    if (at != std::string::npos) line = IniComponent::Trim(std::string_view(line).substr(0, at));
}

}  // namespace

std::string IniComponent::Trim(std::string_view text) { return std::string(strutil::Trim(text)); }

bool IniComponent::Parse(std::string& info, bool trim) {
    Clear();
    if (trim) info = Trim(info);
    return _Parse(info);
}

bool IniCommentComponent::_Parse(std::string& line) {
    if (line.empty()) return true;
    const std::size_t slashes = line.find(_INICOMMENT);
    // Only one mark is applied: "a -- b // c" becomes "a -- b".
    CutAt(line, slashes != std::string::npos ? slashes : line.find(_INICOMMENT2));
    return Trim(line).empty();
}

bool IniCommentComponent2::_Parse(std::string& line) {
    if (line.empty()) return true;
    CutAt(line, line.find(_INICOMMENT2));
    return Trim(line).empty();
}

bool IniSessionComponent::_Parse(std::string& line) {
    if (line.empty() || !line.starts_with(_INISESSIONLEFT) || !line.ends_with(_INISESSIONRIGHT)) return false;
    const std::size_t left = line.find(_INISESSIONLEFT);
    const std::size_t right = line.find(_INISESSIONRIGHT);
    // Both searches take the first match, so "[a]b]" gives "a".
    m_strSessnName = line.substr(left + 1, right - left - 1);
    return true;
}

void IniSessionComponent::Clear() {
    m_strSessnName.clear();
    m_vtExp.clear();
}

bool IniSessionComponent::AddExp(std::shared_ptr<IniExpComponent> exp, bool bMulti) {
    if (!exp) return false;
    // Compares pointers, so two separate expressions with the same key can both be added; GetExp
    // by key then finds the earlier one.
    if (bMulti && std::find(m_vtExp.begin(), m_vtExp.end(), exp) != m_vtExp.end()) return false;
    m_vtExp.push_back(std::move(exp));
    return true;
}

IniExpComponent* IniSessionComponent::GetExp(int idx) const {
    if (idx < 0 || idx >= GetExpSize()) return nullptr;
    return m_vtExp[static_cast<std::size_t>(idx)].get();
}

IniExpComponent* IniSessionComponent::GetExp(const std::string& key) const {
    const auto it = std::find_if(m_vtExp.begin(), m_vtExp.end(),
                                 [&key](const std::shared_ptr<IniExpComponent>& exp) { return exp->GetKey() == key; });
    return it == m_vtExp.end() ? nullptr : it->get();
}

bool IniKeyComponent::_Parse(std::string& text) {
    m_strKey = text;
    return true;
}

bool IniValueComponent::_Parse(std::string& text) {
    m_strValueWithoutSplit = text;
    m_vtValue = strutil::Split(text, m_chSep, true);
    return !m_vtValue.empty();
}

void IniValueComponent::Clear() {
    m_strValueWithoutSplit.clear();
    m_vtValue.clear();
}

std::string IniValueComponent::GetValue(int lower, int upper) const {
    // The default range returns the text as parsed, keeping runs of separators that joining the
    // pieces would collapse.
    if (lower == _SPOS && upper == _NOPS) return m_strValueWithoutSplit;
    const int size = static_cast<int>(m_vtValue.size());
    // For "a b c", (1, -1) becomes (1, 2) and gives "b c". Without pieces upper stays -1 and the
    // range check below returns an empty string.
    if (upper == _NOPS) upper = size - 1;
    if (lower > upper || upper >= size || lower < 0) return {};
    std::string joined = m_vtValue[static_cast<std::size_t>(lower)];
    for (int i = lower + 1; i <= upper; ++i) joined += m_chSep + m_vtValue[static_cast<std::size_t>(i)];
    return joined;
}

bool IniExpComponent::_Parse(std::string& text) {
    if (text.empty()) return false;
    std::vector<std::string> pieces = strutil::Split(text, _INIOPR, true);
    // Empty pieces are dropped, so both "a=" and "a=b=c" are refused.
    if (pieces.size() != 2) return false;
    Clear();
    m_Key.Parse(pieces[0], true);
    return m_Value.Parse(pieces[1], true);
}

void IniExpComponent::Clear() {
    m_Key.Clear();
    m_Value.Clear();
}

std::string IniExpComponent::GetValue(const std::string& key, int lower, int upper) const {
    if (key != GetKey()) return {};
    return m_Value.GetValue(lower, upper);
}

bool ForEachIniLine(std::string_view text, const std::function<bool(bool bSection, const std::string& line)>& onLine) {
    IniCommentComponent2 comment;
    IniSessionComponent session;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        // Steps over one character. Between "\r" and "\n" this leaves an empty line, which the
        // comment parser reports as one to skip.
        pos = end + 1;
        if (comment.Parse(line, true)) continue;
        const bool bSection = session.Parse(line, true);
        if (!onLine(bSection, bSection ? session.GetName() : line)) return false;
    }
    return true;
}
