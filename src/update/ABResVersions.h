#pragma once
// The version texts the update manager reads: the version list of the
// resource service (one update step per line) and the stream version file
// the build ships in the package.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextEncoding.h"

// One line of the version list: a step's version, the byte size of its
// download and the version its archive is a delta from. The line gives a
// size when its second field is a whole number from 0 up; without one nSize
// is 0. szBase is the third field, empty when the line has none.
struct ST_VersionStep {
    std::string szVersion;
    int nSize = 0;
    bool bHasSize = false;
    std::string szBase;
};

class ABVersionList {
public:
    // The lines of the list: split at LF, trailing CR and LF removed, empty
    // lines dropped.
    static std::vector<std::string> SplitLines(std::string_view text);
    // Fields separated by "|": version, optional size, optional base, the
    // rest ignored.
    static ST_VersionStep ParseLine(std::string_view line);
    // The whole lines of the steps v with local < v <= remote, ascending by
    // version whatever the list's order (lines of one version keep theirs).
    static std::vector<std::string> LinesBetween(const std::vector<std::string>& lines, std::string_view szLocal,
                                                 std::string_view szRemote);
    // Those lines parsed.
    static std::vector<ST_VersionStep> StepsBetween(const std::vector<std::string>& lines, std::string_view szLocal,
                                                    std::string_view szRemote);
    // Why the steps (as StepsBetween gives them) do not lead from local to
    // remote, or empty when they do. Each step that names its base must
    // follow the version before it (local for the first), and once any
    // step names one the last must be the remote version. A list without
    // bases is taken as it is.
    static std::string ChainError(const std::vector<ST_VersionStep>& steps, std::string_view szLocal,
                                  std::string_view szRemote);
};

// The stream version file: "version:file count[:archive length]".
struct ST_StreamVersion {
    std::string szVersion;
    // 0 when missing or not a number: the extraction then counts progress by bytes.
    int nFileCount = 0;
    // 0 when missing or not a number.
    std::int64_t nZipFileLength = 0;

    // UTF-16 little-endian text after a two-byte byte-order mark; none when
    // there are not even the mark's two bytes.
    static std::optional<ST_StreamVersion> Parse(const encoding::Bytes& bytes);
    // The decoded text of the file, trailing CR and LF removed.
    static std::string Text(const encoding::Bytes& bytes);
};
