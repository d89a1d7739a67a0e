#pragma once
// The command-line reader the three programs share: walks the arguments one
// at a time, splitting "--name=value", and reports misuse as UsageError.
// Header-only so that the devserver, which links nothing of the layer, can use it.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// A command line the program cannot run with; each program prints it its own way.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads arguments in order: for (cli::ArgumentReader arg(args); arg.Next();) { ... }.
// An argument beginning with "--" is an option; its value is either inline
// after the first '=' or the next argument. Anything else ("-h", "-", "x") is
// handed over whole: a program takes it as a positional or rejects it.
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& args, std::size_t first = 0)
        : m_arrArgs(args), m_nNext(first) {}
    // The reader keeps a reference: a temporary list would be gone by the first Next().
    ArgumentReader(std::vector<std::string>&&, std::size_t = 0) = delete;

    // Moves to the next argument; false once all are read.
    bool Next() {
        if (m_nNext >= m_arrArgs.size()) return false;
        m_nCurrent = m_nNext++;
        m_strName = Argument();
        m_strInline.reset();
        if (const std::size_t eq = m_strName.find('='); IsOption() && eq != std::string::npos) {
            m_strInline = m_strName.substr(eq + 1);
            m_strName.resize(eq);
        }
        return true;
    }

    // The argument as given, for messages about it.
    const std::string& Argument() const { return m_arrArgs[m_nCurrent]; }
    // The argument without its inline value.
    const std::string& Name() const { return m_strName; }
    bool IsOption() const { return Argument().starts_with("--"); }

    // The option's value: the inline one (which may be empty), else the next
    // argument, whatever it looks like.
    std::string Value() {
        if (m_strInline) return *m_strInline;
        if (m_nNext >= m_arrArgs.size()) throw UsageError(m_strName + " needs a value");
        return m_arrArgs[m_nNext++];
    }

    // For a flag: an inline value is an error rather than silently dropped.
    void NoValue() const {
        if (m_strInline) throw UsageError(m_strName + " takes no value");
    }

private:
    const std::vector<std::string>& m_arrArgs;
    std::size_t m_nNext;
    std::size_t m_nCurrent = 0;
    std::string m_strName;
    std::optional<std::string> m_strInline;
};

}  // namespace cli
