#pragma once
// CMNUILabelHelper: sits on a label whose text embeds string-table ids, each
// between the two markers; it holds the ids and their texts. The start-up
// layer only makes the lists; the game logic fills and uses them.

#include <string>
#include <vector>

#include "platform/GameObject.h"

class CMNUILabelHelper : public platform::Component {
public:
    // The markers around a string id inside a label text.
    static const std::string m_strStringID_Start;
    static const std::string m_strStringID_End;

    std::vector<int> m_lstStringID;
    std::vector<std::string> m_lstStringRealValue;
};
