/*
 * Gives the label helper's two static marker strings their single definition.
 */
#include "splash/CMNUILabelHelper.h"

const std::string CMNUILabelHelper::m_strStringID_Start = "[FuckFuck";
const std::string CMNUILabelHelper::m_strStringID_End = "FuckFuck]";
