#pragma once
// PlayerPrefs: the engine's player preferences, texts, integers and floats by
// key, kept in one JSON file. The file is the path SetFilePath gave, else
// "<persistent-data>/PlayerPrefs.json"; it is read on the first call after
// the path changes, and written only by Save (to a temporary file beside it
// and renamed over it, so a crash never leaves half a file). A file that
// does not parse reads as empty, with a console warning. Without a path (no
// persistent folder yet) the preferences live in memory and Save writes
// nothing. Main thread only.
//
// A key keeps the type it was last set with: GetInt of a key set by
// SetString answers the default, as the engine does.

#include <string>

namespace platform {

class PlayerPrefs {
public:
    static std::string GetString(const std::string& key, const std::string& defaultValue = {});
    static void SetString(const std::string& key, const std::string& value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static float GetFloat(const std::string& key, float defaultValue = 0.f);
    static void SetFloat(const std::string& key, float value);

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Writes every preference to the file; a failure is a console error.
    static void Save();

    // The file in use; empty when there is none.
    static std::string FilePath();
    // Another file (empty: back to the default); read at the next call.
    static void SetFilePath(std::string path);
};

}  // namespace platform
