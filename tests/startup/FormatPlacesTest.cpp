// The numbered places of the static formats.

#include <gtest/gtest.h>

#include "startup/FormatPlaces.h"

TEST(FormatPlaces, FillsEachNumberedPlaceOnce) {
    struct Row {
        const char* format;
        std::string expected;
    };
    // The texts are "a", "{1}" and "c": the second holds a place of its own.
    const Row rows[] = {
        {"{0}-{1}-{2}", "a-{1}-c"},           // a text is never filled again
        {"{2}{0}{2}", "cac"},                 // any order, repeated
        {"{3} {x} {} {-1} {01}", "{3} {x} {} {-1} {1}"},  // only places with a text are filled
        {"{{0}} {0", "{a} {0"},
        {"no places", "no places"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(FormatPlaces(row.format, {"a", "{1}", "c"}), row.expected);
    }
}
