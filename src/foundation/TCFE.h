#pragma once
// TCFE: static helpers of the layer that need the engine or the tables:
// switching and finding scene objects, marked-text extraction, the platform
// placeholders in texts ("[[=L:100=]]") and date templates ("2024{0}12{1}31{2}").

#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Object.h"

class TCFE {
public:
    // Marks that frame a platform placeholder.
    static inline const std::string m_strPlatform_Start = "[[=";
    static inline const std::string m_strPlatform_End = "=]]";
    // When set, the start-up core treats the network as unreachable.
    static inline bool m_bSoftNotReachable = false;

    // Nothing for none or when the object already is in that state.
    static void SetActive(platform::GameObject* go, bool bActive);

    // The first active and enabled component of type T in the loaded scenes; null for none.
    template <class T>
    static T* GoFind() {
        for (T* found : platform::Object::FindObjectsOfType<T>()) {
            if (found->IsActiveAndEnabled()) return found;
        }
        return nullptr;
    }

    // The texts between each start mark s and the next end mark e, left to
    // right without overlap; an unclosed start mark ends the scan.
    static std::vector<std::string> FindBrackets(const std::string& str, const std::string& s, const std::string& e);

    // Replaces each placeholder "[[=<cmd>:<number>=]]" by its value for the
    // channel nPlatform: "L" is the number converted by the channel's payment
    // rate; any other command gives "EOF" and a warning. Without a rate for
    // the channel the text stays unchanged. A placeholder without exactly one
    // ":" or with a number that is not decimal fails TCK::CHECK. The rates
    // are the extended tables' (CTBLInfoE), so this is defined beside them
    // (tables/TableTransforms.cpp).
    static std::string TransPlatform(const std::string& strRet, int nPlatform);

    // "<year>{0}<month>{1}<day>{2}" (longer than 14 characters): the three
    // numbers; false, with all three 0 unless they parsed, otherwise.
    static bool GetDateValueFromFormatString(const std::string& strSrc, int& year, int& month, int& day);
};
