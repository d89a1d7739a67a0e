#pragma once
// IDGen: counters that hand out 0, 1, 2, ... ; one per generator and one
// shared by the whole process. Main thread only.

namespace Korrin::Common {

class IDGen {
public:
    int getNewID() { return _id++; }
    static int GetNewID() { return _ID++; }

private:
    int _id = 0;
    static inline int _ID = 0;
};

}  // namespace Korrin::Common
