#pragma once
// PathJoin: the one join rule every storage path and resource address is
// built with, and Correct, which turns backslashes into "/".

#include <string>
#include <string_view>

class PathJoin {
public:
    // b when b is absolute (begins with "/"), a when b is empty, b when a is
    // empty, else a + "/" + b with no doubled "/" at the seam. A backslash is
    // not a separator here: Correct runs afterwards where addresses need it.
    static std::string Join(std::string_view a, std::string_view b);

    // p with every backslash replaced by "/".
    static std::string Correct(std::string_view p);
};
