#include <exception>
#include <map>
#include <mutex>
#include <set>

#include "CommandLine.h"
#include "ReleaseTool.h"
#include "platform/Console.h"
#include "update/ALBundleFileCompare.h"
#include "update/ALFileCompareMgr.h"

namespace release {

namespace {

using cli::UsageError;

struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    std::vector<std::string> options;  // required "--name VALUE" options
    std::size_t positionals = 0;
};

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"compare", "compare --old DIR --new DIR --export DIR --target VERSION",
         "compare two releases; write Version/VERSION.txt, CheckList.txt and the step's files to the export folder",
         {"old", "new", "export", "target"}},
        {"batch", "batch JOBS.tsv",
         "run the comparison jobs of a table (OldVersionDir, NewVersionDir, PackageName, ExportDir, TargetVersion)",
         {},
         1},
        {"pack", "pack --export DIR --target VERSION --server DIR",
         "write a compared step to the server folder: ab_ad/Res/VERSION.zip, ab_ad/Res/VERSION/, "
         "ab_ad/Res/Version/VERSION.txt, and its line in VersionList.txt",
         {"export", "target", "server"}},
        {"publish", "publish --old DIR --new DIR --server DIR --version VERSION", "compare and pack in one step",
         {"old", "new", "server", "version"}},
        {"client", "client --release DIR --version VERSION --streaming DIR",
         "write the client's shipped ab_ad.zip and StreamVersion.txt to the streaming folder",
         {"release", "version", "streaming"}},
        {"verfile", "verfile IN OUT", "write a version or notice file as UTF-16 little-endian from UTF-8 text", {}, 2},
    };
    return commands;
}

void PrintHelp(std::ostream& out) {
    out << "Usage: preflight-release COMMAND [OPTIONS]\n\nCommands:\n";
    for (const Command& c : Commands()) out << "  " << c.usage << "\n      " << c.summary << "\n";
    out << "\nEach option also takes the form --option=VALUE.\n"
           "Run 'preflight-release COMMAND --help' for one command.\n";
}

struct Parsed {
    std::map<std::string, std::string> options;
    std::vector<std::string> positionals;
};

Parsed Parse(const Command& command, const std::vector<std::string>& args) {
    Parsed parsed;
    const std::set<std::string> known(command.options.begin(), command.options.end());
    for (cli::ArgumentReader arg(args, 1); arg.Next();) {
        if (!arg.IsOption()) {
            parsed.positionals.push_back(arg.Argument());
            continue;
        }
        const std::string name = arg.Name().substr(2);
        if (!known.contains(name)) throw UsageError("unknown option " + arg.Argument());
        if (!parsed.options.emplace(name, arg.Value()).second) throw UsageError(arg.Name() + " given twice");
    }
    for (const std::string& name : command.options)
        if (!parsed.options.contains(name)) throw UsageError("--" + name + " is required");
    if (parsed.positionals.size() != command.positionals)
        throw UsageError("expected " + std::to_string(command.positionals) + " argument(s), got " +
                         std::to_string(parsed.positionals.size()));
    return parsed;
}

// Runs fn with the layer's console errors collected; the last one explains a failure.
class ErrorCapture {
public:
    ErrorCapture() {
        m_handle = platform::Console::LogMessageReceived().Add(
            [this](const std::string& text, const std::string&, platform::LogType type) {
                if (type != platform::LogType::Error && type != platform::LogType::Exception) return;
                std::lock_guard lock(m_mutex);  // worker threads log too
                m_last = text;
            });
    }
    ~ErrorCapture() { platform::Console::LogMessageReceived().Remove(m_handle); }
    std::string Reason(const std::string& fallback) const {
        std::lock_guard lock(m_mutex);
        return m_last.empty() ? fallback : fallback + ": " + m_last;
    }

private:
    platform::Console::LogMessageEvent::Handle m_handle{};
    mutable std::mutex m_mutex;
    std::string m_last;
};

void Run(const std::string& name, Parsed& p, std::ostream& out) {
    const Progress progress = TerminalProgress();
    auto& o = p.options;
    ErrorCapture errors;
    if (name == "compare") {
        CheckVersionText(o["target"]);
        ALBundleFileCompare job;
        job.InitCompareData(o["old"], o["new"], "", o["export"], o["target"]);
        job.SetProgress(progress);
        if (!job.StartCompare()) throw ReleaseError(errors.Reason("comparison failed"));
        out << "compare: " << job.AddtionFile().size() << " added, " << job.ModifyFile().size() << " modified, "
            << job.DeleteFile().size() << " deleted\n";
    } else if (name == "batch") {
        ALFileCompareMgr& mgr = ALFileCompareMgr::GetIns();
        mgr.SetProgress(progress);
        const bool ok = mgr.BatchCompare(p.positionals[0]);
        mgr.SetProgress({});
        if (!ok) throw ReleaseError(errors.Reason("batch failed"));
        out << "batch: " << mgr.Jobs().size() << " job(s) done\n";
    } else if (name == "pack") {
        PackStep(o["export"], o["target"], o["server"], progress);
        out << "pack: " << o["target"] << " written to " << o["server"] << "\n";
    } else if (name == "publish") {
        PublishStep(o["old"], o["new"], o["server"], o["version"], progress);
        out << "publish: " << o["version"] << " written to " << o["server"] << "\n";
    } else if (name == "client") {
        WriteClient(o["release"], o["version"], o["streaming"], progress);
        out << "client: " << o["version"] << " written to " << o["streaming"] << "\n";
    } else {
        WriteVerFile(p.positionals[0], p.positionals[1]);
    }
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(args.empty() ? err : out);
        return args.empty() ? 2 : 0;
    }
    const Command* command = nullptr;
    for (const Command& c : Commands())
        if (args[0] == c.name) command = &c;
    if (!command) {
        err << "preflight-release: unknown command \"" << args[0] << "\" (see --help)\n";
        return 2;
    }
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            out << "Usage: preflight-release " << command->usage << "\n  " << command->summary << "\n";
            return 0;
        }
    try {
        Parsed parsed = Parse(*command, args);
        Run(command->name, parsed, out);
        return 0;
    } catch (const UsageError& e) {
        err << "preflight-release " << command->name << ": " << e.what() << " (see 'preflight-release "
            << command->name << " --help')\n";
        return 2;
    } catch (const std::exception& e) {
        err << "preflight-release " << command->name << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace release
