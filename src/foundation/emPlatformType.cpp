#include "foundation/emPlatformType.h"

const char* EMIssuAreaName(EMIssuArea area) {
    switch (area) {
        case EMIssuArea::Null: return "Null";
        case EMIssuArea::vo: return "vo";
        case EMIssuArea::trask: return "trask";
    }
    return "Null";
}
