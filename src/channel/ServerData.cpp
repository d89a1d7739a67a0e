/*
 * Turns a server's raw name and opening date into display text, on request rather than when the
 * record is filled. The name is rewritten in place once the translator is loaded, while the date
 * text is kept beside its raw form and made again when the language changes. Setting a new raw
 * date drops that kept text.
 */
#include "channel/ServerData.h"

#include <vector>

#include "channel/TimeStringSplit.h"
#include "platform/StringUtil.h"
#include "foundation/TCFE.h"
#include "foundation/TCK.h"
#include "channel/ChannelSeams.h"
#include "tables/CTBLInfo_Base.h"

const std::string& ServerData::ServerName() {
    if (bSplitServerName || !ChannelSeams::IsTranslatorLoaded()) return strServerName;
    // "Alpha#12" becomes the translation of 12, or "Alpha" when 12 has no usable translation.
    const std::vector<std::string> parts = strutil::Split(strServerName, '#', false);
    if (parts.size() >= 2) {
        const std::optional<int> id = strutil::ParseInt(parts[1]);
        const std::string translated = id ? ChannelSeams::LanguageTranslator(*id) : std::string();
        strServerName = translated.empty() || translated == "null" || translated == "NULL" ? parts[0] : translated;
    }
    // Set even for a name without "#", so later calls return at once.
    bSplitServerName = true;
    return strServerName;
}

void ServerData::SetstrStartTime(std::string text) {
    m_strStartTime = std::move(text);
    m_strStartTime_AlreadyTransrform.clear();
    m_emStartTimeLanguage_AlreadyTransrform = EM_Language::Initialize;
}

std::string ServerData::strStartTime() {
    if (m_strStartTime.empty()) return m_strStartTime;
    const EM_Language language = CTBLInfo_Base::Inst().Language();
    if (!m_strStartTime_AlreadyTransrform.empty() && m_emStartTimeLanguage_AlreadyTransrform == language) {
        return m_strStartTime_AlreadyTransrform;
    }
    int year = 0, month = 0, day = 0;
    if (!TCFE::GetDateValueFromFormatString(m_strStartTime, year, month, day)) {
        TCK::TERRO("TCF.GetDateValueFromFormatString Failed: " + m_strStartTime);
        return m_strStartTime;
    }
    m_strStartTime_AlreadyTransrform = TimeStringSplit::GetStringByDateTime_Base(year, month, day);
    m_emStartTimeLanguage_AlreadyTransrform = language;
    return m_strStartTime_AlreadyTransrform;
}
