#pragma once
// PathJoin: the one join rule every storage path and resource address is
// built with, Correct, which turns backslashes into "/", the parts of a path,
// and the rule that keeps a relative path from outside inside its root.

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

    // The parts of a path cut at its last "/" or "\" (paths reach the layer
    // in either form): the folder before it ("" without one), the file name
    // after it (all of p without one), the file name's last "." and what
    // follows ("" without one), and the name or the whole path without it
    // (the folder joined with "/").
    static std::string Folder(std::string_view p);
    static std::string_view FileName(std::string_view p);
    static std::string Extension(std::string_view p);
    static std::string NameWithoutExtension(std::string_view p);
    static std::string WithoutExtension(std::string_view p);

    // True when the "/"-separated relative path p stays inside its root: not
    // empty, not absolute, no drive letter, no ".." part. Archive entries and
    // update lists both pass through it.
    static bool IsConfined(std::string_view p);
};
