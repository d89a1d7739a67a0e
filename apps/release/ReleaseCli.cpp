/*
 * Turns a list of arguments into one call of a release function and its outcome into text and an
 * exit code. RunCli looks the first argument up in the Commands table, Parse checks the remaining
 * ones against that table row, and Run picks the function by the command's name and prints a short
 * result. Parse and the functions below Run report trouble by throwing, and RunCli alone turns an
 * exception into an error line and a code. A new command therefore needs both a table row and a
 * branch in Run.
 */
#include <exception>
#include <map>
#include <set>

#include "CommandLine.h"
#include "ConsoleRecord.h"
#include "ExitCodes.h"
#include "ReleaseTool.h"

namespace release {

namespace {

using cli::UsageError;

// One row of the command table, which drives both the help and Parse. Option names stand here
// without their dashes. The fields from positionals on have defaults, so a row may end as soon as
// the rest would be default.
struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    std::vector<std::string> options;  // required "--name VALUE" options
    std::size_t positionals = 0;
    std::vector<std::string> optional = {};  // "--name VALUE" options that may be left out
    const char* details = "";                // more for the command's own help
    // The name has to stand in options or optional as well, because Parse accepts only names from
    // those two: "code" has "modules" in both places.
    const char* list = nullptr;  // a required option taking one or more values: --name V1 V2 ...
};

// Neighbouring literals join into one string, so each line carries its own \n except the last,
// after which RunCli puts the line end.
constexpr const char* kBuildMapHelp =
    "The build map is a UTF-8 text of lines BUNDLE<TAB>PATTERN; blank lines and lines starting\n"
    "with # are skipped. PATTERN is a project path (Assets/Res/Tables/Item.txt for the file\n"
    "DIR/Res/Tables/Item.txt) or a glob over project paths: * and ? within one folder name, ** for\n"
    "any number of folders (Assets/UI/Common/**); case does not matter. An asset goes into the\n"
    "bundle of the first line that matches it; an asset no line matches goes into a bundle of its\n"
    "own, named by its project path + \".ab\" in lower case. Bundle names are lower-cased; a line\n"
    "whose pattern matches no asset (none the lines before it left) is an error.\n"
    "Asset types by extension: .txt .bytes .json .csv text, .png .jpg texture, .shader shader,\n"
    ".spriteatlas sprite atlas, .prefab template object, .unity scene, .asset data record; .meta\n"
    "files are skipped. A reference {\"$asset\": \"assets/...\"} in a JSON asset names another\n"
    "asset by its whole project path; one into another bundle makes that bundle a dependency.\n"
    "A reference to an asset not in the project, or a dependency cycle, fails the build.\n"
    "OUT gets every bundle with the offset header, the manifest AssetBundleManifest and the\n"
    "version tree versioninfo.ab (labelled TEXT); --remote DIR gets the same files without the\n"
    "header. The same input always gives the same bytes.";

constexpr const char* kRelationsHelp =
    "DIR and MAP are those of the bundle build (see 'preflight-release bundle --help'). FILE gets one\n"
    "record per asset: a JSON array of objects with m_szTgtObject (the asset's name in its bundle, its\n"
    "project path in lower case), m_szHostObject (its bundle), m_szExportDir (NAME, empty when left\n"
    "out), m_szAssetType (its asset type) and m_arrDepend (every bundle that bundle depends on,\n"
    "directly or not, in name order). FILE ending in .txt is that text (UTF-8); FILE ending in .pb is a\n"
    "relation bundle whose one asset is that text, without the offset header. The client reads .pb\n"
    "files under ab_ad/AssetRelation and .txt files under ab_ad/AssetRelation_Android.";

constexpr const char* kKeygenHelp =
    "DIR/code-key.pem is the private key (PEM PKCS#8, unencrypted, readable by its owner only): keep it\n"
    "out of the repository. DIR/code-key.pub is the raw public key as 64 hex digits; a release build\n"
    "names it with -DPREFLIGHT_CODE_PUBLIC_KEY=DIGITS. An existing key file is never overwritten.\n"
    "The private key is never printed.";

constexpr const char* kCodeHelp =
    "Each FILE is a code module named NAME.dll.bytes (the tool does not load it). It is written to DIR\n"
    "as the MD5 text of NAME.dll.bytes + \".proto\", scrambled as the client unscrambles it, and beside\n"
    "it the same name + \".sig\" holds the 64-byte Ed25519 signature of those bytes as written.\n"
    "KEY is an unencrypted PEM Ed25519 private key: one keygen made, or a development build's\n"
    "<build>/code-signing/dev-code-key.pem. DIR also gets the metadata descriptor of each of the\n"
    "build's ahead-of-time images (NAME.dll.bytes named and scrambled the same way, unsigned).\n"
    "Nothing is written unless every module reads and the key is usable.";

// The table is built on the first call and lives until the program ends, so the pointer RunCli
// keeps to a row stays valid.
const std::vector<Command>& Commands() {
    // Rows are filled by position, in the order of Command's fields. A row that needs a late field
    // has to spell out the ones before it, which is why "keygen" gives 0 and {} ahead of its help
    // text.
    static const std::vector<Command> commands = {
        {"compare", "compare --old DIR --new DIR --export DIR --target VERSION",
         "compare two releases; write Version/VERSION.txt, CheckList.txt and the step's files to the export folder",
         {"old", "new", "export", "target"}},
        {"batch", "batch JOBS.tsv",
         "run the comparison jobs of a table (OldVersionDir, NewVersionDir, PackageName, ExportDir, TargetVersion)",
         {},
         1},
        {"pack", "pack --export DIR --target VERSION --server DIR [--base VERSION]",
         "write a compared step to the server folder: ab_ad/Res/VERSION.zip, ab_ad/Res/VERSION/, "
         "ab_ad/Res/Version/VERSION.txt, and its line VERSION|SIZE|BASE in VersionList.txt; BASE, the version "
         "the step starts from, is the step listed before it (--base names it for the first step)",
         {"export", "target", "server"},
         0,
         {"base"}},
        {"publish", "publish --old DIR --new DIR --server DIR --version VERSION [--base VERSION]",
         "compare and pack in one step", {"old", "new", "server", "version"}, 0, {"base"}},
        {"client", "client --release DIR --version VERSION --streaming DIR",
         "write the client's shipped ab_ad.zip and StreamVersion.txt to the streaming folder",
         {"release", "version", "streaming"}},
        {"bundle", "bundle --assets DIR --map MAP --out DIR --label TEXT [--remote DIR]",
         "build the asset bundles of an asset folder as the build map says, with the manifest and the "
         "version tree",
         {"assets", "map", "out", "label"},
         0,
         {"remote"},
         kBuildMapHelp},
        {"relations", "relations --assets DIR --map MAP --out FILE [--export-dir NAME]",
         "write the relation file of a bundle build: for each asset its bundle and that bundle's dependencies, "
         "as a relation text (.txt) or a relation bundle (.pb)",
         {"assets", "map", "out"},
         0,
         {"export-dir"},
         kRelationsHelp},
        {"inspect", "inspect FILE",
         "list a bundle file's entries (type, codec, sizes, checksum) and a manifest's bundles and dependencies",
         {},
         1},
        {"verfile", "verfile IN OUT", "write a version or notice file as UTF-16 little-endian from UTF-8 text", {}, 2},
        {"keygen", "keygen --out DIR",
         "make the Ed25519 key pair that signs code modules: DIR/code-key.pem (private) and DIR/code-key.pub "
         "(public, 64 hex digits)",
         {"out"},
         0,
         {},
         kKeygenHelp},
        {"code", "code --modules FILE... --key KEY --out DIR",
         "publish code modules under their MD5 names + .proto, scrambled, each with its Ed25519 signature "
         "(.sig), and the build's metadata descriptors",
         {"modules", "key", "out"},
         0,
         {},
         kCodeHelp,
         "modules"},
    };
    return commands;
}

// The stream is the caller's choice: RunCli sends the same text to the error stream when no
// command was given.
void PrintHelp(std::ostream& out) {
    out << "Usage: preflight-release COMMAND [OPTIONS]\n\nCommands:\n";
    for (const Command& c : Commands()) out << "  " << c.usage << "\n      " << c.summary << "\n";
    out << "\nEach option also takes the form --option=VALUE.\n"
           "Run 'preflight-release COMMAND --help' for one command.\n";
}

// What Parse hands to Run. Option names are stored without dashes. A list option appears in
// options with an empty value, just to mark it as given, while its values are in list.
struct Parsed {
    std::map<std::string, std::string> options;
    std::vector<std::string> positionals;
    std::vector<std::string> list;  // the values of the command's list option
};

// Checks the arguments against the command's row and throws UsageError at the first mismatch. For
// "code --modules a.dll.bytes b.dll.bytes --key k --out d" the list becomes the two files and
// options holds modules="", key="k" and out="d".
Parsed Parse(const Command& command, const std::vector<std::string>& args) {
    Parsed parsed;
    std::set<std::string> known(command.options.begin(), command.options.end());
    known.insert(command.optional.begin(), command.optional.end());
    // The list option takes the arguments after it up to the next option.
    bool inList = false;
    // Reading starts at index 1, since args[0] is the command's name.
    for (cli::ArgumentReader arg(args, 1); arg.Next();) {
        // A plain argument belongs to the list only while the list option is the latest option
        // seen. In "--modules a --key k b" the word b is a positional, which the count check at
        // the end refuses for "code".
        if (!arg.IsOption()) {
            (inList ? parsed.list : parsed.positionals).push_back(arg.Argument());
            continue;
        }
        // Drops the two dashes, as the table's names have none.
        const std::string name = arg.Name().substr(2);
        // This test comes before the value is read, so a mistyped name is reported as unknown and
        // not as something wrong with its value.
        if (!known.contains(name)) throw UsageError("unknown option " + arg.Argument());
        // The null test has to come first: most rows have no list, and comparing a string with a
        // null pointer is undefined. Any other option sets inList back to false and so ends the
        // list.
        inList = command.list && name == command.list;
        // The two texts differ only when the value is attached, as in --modules=a, where the name
        // is just --modules.
        const bool inlineValue = arg.Argument() != arg.Name();
        // An attached value is the first of the list and plain arguments may still follow:
        // "--modules=a b" gives a and b.
        if (inList && inlineValue) parsed.list.push_back(arg.Value());
        // For the list option no value is read here, so the argument after it stays in line for
        // the next round of the loop. emplace leaves an existing entry alone and returns false,
        // which is how a repeated option is noticed; this also means that all list values must
        // follow a single --modules.
        if (!parsed.options.emplace(name, inList ? "" : arg.Value()).second)
            throw UsageError(arg.Name() + " given twice");
    }
    // "--modules --key k" gets this far with the option present but no values. The check for
    // required options below would let it pass, as it looks only at presence.
    if (command.list && parsed.options.contains(command.list) && parsed.list.empty())
        throw UsageError("--" + std::string(command.list) + " needs at least one value");
    // Names the first missing option in the order of the table row. Only presence counts here, not
    // whether the value is usable.
    for (const std::string& name : command.options)
        if (!parsed.options.contains(name)) throw UsageError("--" + name + " is required");
    // The count must match exactly, so a stray word is an error even for the commands that take no
    // positionals.
    if (parsed.positionals.size() != command.positionals)
        throw UsageError("expected " + std::to_string(command.positionals) + " argument(s), got " +
                         std::to_string(parsed.positionals.size()));
    return parsed;
}

// Expects the result of Parse for the same command, as the positionals are indexed without a
// check. The parameter is not const because o[...] inserts a missing key: an optional option that
// was left out, such as base, remote or export-dir, reaches the function as an empty string.
void Run(const std::string& name, Parsed& p, std::ostream& out) {
    const Progress progress = TerminalProgress();
    auto& o = p.options;
    if (name == "compare") {
        const CompareCounts counts = CompareReleases(o["old"], o["new"], o["export"], o["target"], progress);
        out << "compare: " << counts.added << " added, " << counts.modified << " modified, " << counts.deleted
            << " deleted\n";
    } else if (name == "batch") {
        const std::size_t jobs = BatchCompare(p.positionals[0], progress);
        out << "batch: " << jobs << " job(s) done\n";
    } else if (name == "pack") {
        PackStep(o["export"], o["target"], o["server"], o["base"], progress);
        out << "pack: " << o["target"] << " written to " << o["server"] << "\n";
    } else if (name == "publish") {
        PublishStep(o["old"], o["new"], o["server"], o["version"], o["base"], progress);
        out << "publish: " << o["version"] << " written to " << o["server"] << "\n";
    } else if (name == "client") {
        WriteClient(o["release"], o["version"], o["streaming"], progress);
        out << "client: " << o["version"] << " written to " << o["streaming"] << "\n";
    } else if (name == "bundle") {
        const BundleSummary summary =
            BuildBundles({o["assets"], o["map"], o["out"], o["label"], o["remote"]}, progress);
        out << "bundle: " << summary.bundles << " bundle(s) of " << summary.assets << " asset(s) written to "
            << o["out"] << "\n";
    } else if (name == "relations") {
        const std::size_t records = WriteRelations({o["assets"], o["map"], o["out"], o["export-dir"]});
        out << "relations: " << records << " record(s) written to " << o["out"] << "\n";
    } else if (name == "inspect") {
        InspectBundle(p.positionals[0], out);
    } else if (name == "keygen") {
        const CodeKeyFiles key = MakeCodeKey(o["out"]);
        out << "keygen: public key " << key.publicKeyHex << "\n"
            << "keygen: private key written to " << key.privateKeyPath << " (keep it secret)\n"
            << "keygen: public key written to " << key.publicKeyPath << "\n";
    } else if (name == "code") {
        for (const WrittenFile& file : PublishCode(p.list, o["key"], o["out"]))
            out << "code: " << file.path << " (" << file.content << ")\n";
    } else {
        // Reached by elimination: "verfile" is the one command without a test of its own. A row
        // added to Commands but not to this chain would end up here and index positionals it may
        // not have.
        WriteVerFile(p.positionals[0], p.positionals[1]);
    }
}

}  // namespace

// Here args starts with the command, without the program's name. Results go to out; errors and
// warnings go to err.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Asking for help is a success and prints to out. Giving no arguments prints the same help to
    // err and counts as a usage error; the empty test stands first so that args[0] is not read
    // from an empty list.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(args.empty() ? err : out);
        return args.empty() ? cli::kExitUsage : cli::kExitSuccess;
    }
    const Command* command = nullptr;
    for (const Command& c : Commands())
        if (args[0] == c.name) command = &c;
    if (!command) {
        err << "preflight-release: unknown command \"" << args[0] << "\" (see --help)\n";
        return cli::kExitUsage;
    }
    // Looks at every argument before Parse does, so "pack --help" works without the required
    // options, and --help wins even where an option's value would stand.
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            out << "Usage: preflight-release " << command->usage << "\n  " << command->summary << "\n";
            // Tests the first character: details is an empty string, not null, for commands with
            // nothing more to say.
            if (*command->details) out << "\n" << command->details << "\n";
            return cli::kExitSuccess;
        }
    // Parse runs inside the try so that its UsageError reaches the handler for usage errors below.
    try {
        Parsed parsed = Parse(*command, args);
        // The layer's warnings (a skipped link) are shown once the command has
        // succeeded; a failure stays one line.
        const ConsoleRecord warnings({platform::LogType::Warning});
        Run(command->name, parsed, out);
        for (const std::string& text : warnings.Texts())
            err << "preflight-release " << command->name << ": warning: " << text << "\n";
        return cli::kExitSuccess;
    } catch (const UsageError& e) {
        // The first handler that matches is taken, so this one has to stand before the general one
        // for usage errors to keep their own exit code and the pointer to --help.
        err << "preflight-release " << command->name << ": " << e.what() << " (see 'preflight-release "
            << command->name << " --help')\n";
        return cli::kExitUsage;
    } catch (const std::exception& e) {
        err << "preflight-release " << command->name << ": " << e.what() << "\n";
        return cli::kExitFailure;
    }
}

}  // namespace release
