#pragma once
// A test whose files live in a fresh temporary folder, written and read by
// their path relative to it.

#include <gtest/gtest.h>

#include <string>

#include "support/FileContents.h"
#include "support/TempDir.h"

namespace testsupport {

class TempDirTest : public ::testing::Test {
protected:
    // Creates the folders on the way.
    void Write(const std::string& relative, const std::string& content) const {
        WriteText(m_tmp.Path() / relative, content);
    }
    // Empty when the file is missing.
    std::string Read(const std::string& relative) const { return ReadText(m_tmp.Path() / relative); }

    TempDir m_tmp;
};

}  // namespace testsupport
