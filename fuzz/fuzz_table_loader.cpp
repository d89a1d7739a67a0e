// The table loaders: a table file as bytes (UTF-16 little-endian) and the
// input as decoded text, through the whole-table reader and the older one,
// with every cell of the first rows read by column name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzQuiet.h"
#include "platform/Console.h"
#include "tables/CTBLLoader.h"
#include "tables/CTBLLoader_Base.h"

namespace {

constexpr int kRowsRead = 4;

template <class Loader>
void ReadCells(Loader& loader, const std::vector<std::string>& names) {
    for (int row = 0; row < loader.GetLineCount() && row < kRowsRead; ++row) {
        loader.GoToLineByIndex(row);
        for (const std::string& name : names) {
            std::string text;
            int number = 0;
            float real = 0;
            loader.GetStringByName(name, text);
            loader.GetIntByName(name, number);
            loader.GetFloatByName(name, real);
        }
    }
    loader.BuildIDLineMap(0);
}

// The column names of the bytes' table (the older reader shows none, and
// the two read the same title row).
std::vector<std::string> Whole(const CTBLLoader::Bytes& bytes, std::string_view text) {
    std::vector<std::string> byteNames;
    for (int pass = 0; pass < 2; ++pass) {
        CTBLLoader loader;
        try {
            if (pass == 0) loader.LoadFromMem(&bytes, true);
            else loader.LoadFromData(text);
        } catch (const platform::Exception&) {
            continue;  // a structural fault, raised to the caller by design
        }
        std::vector<std::string> names;
        for (const auto& entry : loader.GetEnumerator_ColName2ColIdx()) names.push_back(entry.first);
        ReadCells(loader, names);
        if (pass == 0) byteNames = names;
    }
    return byteNames;
}

void Older(const CTBLLoader::Bytes& bytes, const std::vector<std::string>& names) {
    CTBLLoader_Base loader;
    try {
        loader.LoadFromMem(&bytes, true);
        loader.BuildStringLineMap(0);
    } catch (const platform::Exception&) {
        return;
    }
    ReadCells(loader, names);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CTBLLoader::Bytes bytes(data, data + size);
    Older(bytes, Whole(bytes, std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
