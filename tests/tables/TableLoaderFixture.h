#pragma once
// A fixture for the table loader tests: the string-table fixture's folders
// and holders (the review mode and configuration that table path changes
// read are reset with them), and helpers that list a loader's table.

#include <string>
#include <vector>

#include "foundation/TCFC.h"
#include "tables/CTBLLoader.h"
#include "tables/StringTablesFixture.h"

using Cells = std::vector<std::string>;
using Rows = std::vector<Cells>;

// Column names in column order.
inline Cells ColumnsOf(const CTBLLoader& loader) {
    Cells names(loader.ColCount());
    for (const auto& [name, idx] : loader.GetEnumerator_ColName2ColIdx()) names.at(idx) = name;
    return names;
}

// Rows 0 .. count-1 through GetLineByIndex (count defaults to the rows in
// memory), of either loader.
template <class Loader>
Rows RowsOf(const Loader& loader, int count = -1) {
    Rows rows;
    for (int i = 0; i < (count < 0 ? loader.GetLineCount() : count); ++i) {
        const auto row = loader.GetLineByIndex(i);
        if (!row) break;
        rows.push_back(row->vCells);
    }
    return rows;
}

class TableLoaderTest : public StringTablesTest {
protected:
    // A plain UTF-16 table file (mark, the text as given) under a lower-case
    // folder, because the file middle layer lower-cases plain-file paths; its
    // resource path is "config/tbl/" + name. The same bytes are written as the
    // built-in resource and converted into the local resource root, so the
    // whole-table, line-by-line and brief-backed reads all see this table.
    std::string PlainTable(const std::string& name, const std::string& text) {
        const Bytes bytes = Utf16Bom(text);
        const std::string plain = WriteFile(m_tmp / ("plain/resources/config/tbl/" + name), bytes);
        std::string converted;
        EXPECT_TRUE(CFileMiddle::TransFileText(WriteResource("config/tbl/" + name, bytes), converted));
        return plain;
    }
};
