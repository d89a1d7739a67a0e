// The command-line reader the programs share: where an inline value ends,
// what the next argument is taken as, and the two usage errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

// Reads args as a program whose options all take a value except the flag --f,
// writing "--name[value]", "--f" or "<positional>" per argument read.
std::string Walk(const std::vector<std::string>& args, std::size_t first = 0) {
    std::string out;
    for (cli::ArgumentReader arg(args, first); arg.Next();) {
        if (!out.empty()) out += ' ';
        if (!arg.IsOption()) {
            out += "<" + arg.Argument() + ">";
        } else if (arg.Name() == "--f") {
            arg.NoValue();
            out += arg.Name();
        } else {
            out += arg.Name() + "[" + arg.Value() + "]";
        }
    }
    return out;
}

TEST(CommandLine, SplitsInlineValuesOfDoubleDashNamesOnly) {
    struct Row {
        std::vector<std::string> args;
        std::string expected;
    } rows[] = {
        {{}, ""},
        {{"--a", "1", "--b=2", "--f"}, "--a[1] --b[2] --f"},
        // An empty inline value is a value: the next argument stays an argument.
        {{"--a=", "x"}, "--a[] <x>"},
        // Only the first '=' ends the name, as fault rules carry '=' of their own.
        {{"--a=*.zip:delay=5,status=503"}, "--a[*.zip:delay=5,status=503]"},
        // A separate value is taken whole, whatever it looks like.
        {{"--a", "--b=2", "--b", "-"}, "--a[--b=2] --b[-]"},
        {{"-", "-h=x", "x=y"}, "<-> <-h=x> <x=y>"},
        // "--" ends nothing: it is an option without a name, left to the program to reject.
        {{"--", "x", "--=y"}, "--[x] --[y]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(Walk(row.args), row.expected);
    }
    EXPECT_EQ(Walk({"--a", "compare", "--a", "1"}, 2), "--a[1]");
}

TEST(CommandLine, MisuseNamesTheOption) {
    struct Row {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"--a"}, "--a needs a value"},
        {{"x", "--b=1", "--b"}, "--b needs a value"},
        {{"--f="}, "--f takes no value"},
        {{"--f=1", "x"}, "--f takes no value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        try {
            Walk(row.args);
            ADD_FAILURE() << "no error";
        } catch (const cli::UsageError& e) {
            EXPECT_EQ(e.what(), row.message);
        }
    }
}

}  // namespace
