#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Log;

// The App's local preferences: a flat map from a text key to an int, a float or a text, kept in one
// file. A key holds one type at a time (the last Set decides it); reading it with another type's
// getter gives the default, as does reading a missing key.
//
// File format (UTF-8 JSON, written by this class only): one object whose members are the keys, each
// holding {"t": type, "v": value} with type "i" (whole number in the int range), "f" (number) or
// "s" (string), one key per line in key order, for example
//     {
//     "LastIP":{"t":"s","v":""},
//     "fov_value":{"t":"f","v":60.0}
//     }
// Any text is a valid key; JSON escaping stores it. Invalid UTF-8 in keys or texts is written as
// U+FFFD.
//
// Loading (in the constructor): a missing file starts empty. A file that is not such an object starts
// empty with a warning and is left as it is until the next change replaces it; single malformed
// entries are skipped with a warning.
//
// Saving is atomic: the text goes to "<path>.tmp", is flushed to disk, then renamed over the file, so
// a crash leaves either the old or the new file. The folder is created when missing. A failed write
// is logged as an error; the values stay in memory and are written by the next successful save.
//
// Main thread only. The App owns both this and the Log, and keeps the Log alive longer.
class PlayerPrefs {
public:
    PlayerPrefs(std::filesystem::path file, Log& log);
    // Writes changes that were not saved yet (best effort; failures are logged).
    ~PlayerPrefs();
    PlayerPrefs(const PlayerPrefs&) = delete;
    PlayerPrefs& operator=(const PlayerPrefs&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file now when memory holds changes it does not have. True when the file is up to
    // date afterwards, false when the write failed (logged).
    [[nodiscard]] bool Save();
    // End-of-frame hook: writes only when a value changed since the previous call, so a failing
    // folder is retried at the next change rather than every frame.
    void FlushIfDirty();

    // Whether memory holds changes that the file does not have.
    bool HasUnsavedChanges() const { return unsaved_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    using Value = std::variant<int, float, std::string>;

    void Load();
    void Store(std::string_view key, Value value);
    void MarkChanged();
    std::string Serialize() const;
    bool WriteFile();

    std::filesystem::path path_;
    Log& log_;
    std::map<std::string, Value, std::less<>> values_;
    bool unsaved_ = false;
    bool changedSinceFlush_ = false;
};

}  // namespace engine
