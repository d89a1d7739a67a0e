#pragma once
// A test whose files live in a fresh temporary folder, written and read by
// their path relative to it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace testsupport {

class TempDirTest : public ::testing::Test {
protected:
    // Creates the folders on the way.
    void Write(const std::string& relative, const std::string& content) const {
        const std::filesystem::path p = m_tmp.Path() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    // Empty when the file is missing.
    std::string Read(const std::string& relative) const {
        std::ifstream in(m_tmp.Path() / relative, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TempDir m_tmp;
};

}  // namespace testsupport
