#include "engine/prefs/PlayerPrefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/json/Json.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// A preferences file is a few kilobytes; anything this large is not one of ours.
constexpr std::uintmax_t kMaxFileBytes = 16u * 1024u * 1024u;

// A value of exactly type T (whole numbers in range for int, any number in range for float).
template <class T>
T ReadStrict(const JsonValue& json) {
    T value{};
    json_detail::Read(json, value);
    return value;
}

std::string ErrnoText() {
    return std::system_category().message(errno);
}

// Writes all of `text` to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// One stored entry, {"t": type, "v": value}; nothing when it is malformed.
std::optional<std::variant<int, float, std::string>> ReadEntry(const JsonValue& entry) {
    if (!entry.is_object() || entry.size() != 2) return std::nullopt;
    auto type = entry.find("t");
    auto stored = entry.find("v");
    if (type == entry.end() || stored == entry.end() || !type->is_string()) return std::nullopt;
    try {
        const std::string& tag = type->get_ref<const std::string&>();
        if (tag == "i") return std::variant<int, float, std::string>(ReadStrict<int>(*stored));
        if (tag == "f") return std::variant<int, float, std::string>(ReadStrict<float>(*stored));
        if (tag == "s") return std::variant<int, float, std::string>(ReadStrict<std::string>(*stored));
    } catch (const JsonError&) {
    }
    return std::nullopt;
}

// Makes a finished rename durable. Best effort: some file systems refuse fsync on folders.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

PlayerPrefs::PlayerPrefs(std::filesystem::path file, Log& log) : path_(std::move(file)), log_(log) {
    Load();
}

PlayerPrefs::~PlayerPrefs() {
    if (unsaved_) (void)WriteFile();
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) const {
    auto found = values_.find(key);
    if (found == values_.end()) return defaultValue;
    const int* value = std::get_if<int>(&found->second);
    return value ? *value : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) const {
    auto found = values_.find(key);
    if (found == values_.end()) return defaultValue;
    const float* value = std::get_if<float>(&found->second);
    return value ? *value : defaultValue;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    auto found = values_.find(key);
    if (found != values_.end()) {
        if (const std::string* value = std::get_if<std::string>(&found->second)) return *value;
    }
    return std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Store(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Store(key, value);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store(key, std::string(value));
}

bool PlayerPrefs::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    auto found = values_.find(key);
    if (found == values_.end()) return;
    values_.erase(found);
    MarkChanged();
}

void PlayerPrefs::DeleteAll() {
    if (values_.empty()) return;
    values_.clear();
    MarkChanged();
}

bool PlayerPrefs::Save() {
    if (!unsaved_) return true;
    changedSinceFlush_ = false;
    return WriteFile();
}

void PlayerPrefs::FlushIfDirty() {
    if (!changedSinceFlush_) return;
    changedSinceFlush_ = false;
    (void)WriteFile();
}

void PlayerPrefs::Store(std::string_view key, Value value) {
    auto found = values_.find(key);
    if (found == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        // Settings are often written again with the value they already have; that is not a change.
        if (found->second == value) return;
        found->second = std::move(value);
    }
    MarkChanged();
}

void PlayerPrefs::MarkChanged() {
    unsaved_ = true;
    changedSinceFlush_ = true;
}

void PlayerPrefs::Load() {
    std::error_code error;
    auto status = std::filesystem::status(path_, error);
    if (!std::filesystem::exists(status)) {
        log_.Warning("PlayerPrefs: no preferences file at " + path_.string() + ", starting empty");
        return;
    }
    const std::string keepNote = "; starting empty, the file is replaced at the next change";
    if (!std::filesystem::is_regular_file(status)) {
        log_.Warning("PlayerPrefs: " + path_.string() + " is not a file" + keepNote);
        return;
    }
    auto size = std::filesystem::file_size(path_, error);
    if (error || size > kMaxFileBytes) {
        log_.Warning("PlayerPrefs: " + path_.string() + " is too large or unreadable" + keepNote);
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        log_.Warning("PlayerPrefs: could not read " + path_.string() + keepNote);
        return;
    }

    JsonValue document = JsonValue::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) {
        log_.Warning("PlayerPrefs: " + path_.string() + " is not a preferences file" + keepNote);
        return;
    }

    size_t skipped = 0;
    for (const auto& [key, entry] : document.items()) {
        std::optional<Value> value = ReadEntry(entry);
        if (!value) {
            ++skipped;
            continue;
        }
        values_.emplace(key, std::move(*value));
    }
    if (skipped > 0) {
        log_.Warning("PlayerPrefs: skipped " + std::to_string(skipped) + " malformed entries in " +
                     path_.string());
    }
}

std::string PlayerPrefs::Serialize() const {
    // One key per line keeps the file easy to read and to compare.
    constexpr auto kReplace = JsonValue::error_handler_t::replace;
    std::string text = "{";
    const char* separator = "\n";
    for (const auto& [key, value] : values_) {
        JsonValue entry = JsonValue::object();
        if (const int* number = std::get_if<int>(&value)) {
            entry["t"] = "i";
            entry["v"] = *number;
        } else if (const float* real = std::get_if<float>(&value)) {
            entry["t"] = "f";
            json_detail::Write(entry["v"], *real);
        } else {
            entry["t"] = "s";
            entry["v"] = std::get<std::string>(value);
        }
        text += separator;
        text += JsonValue(key).dump(-1, ' ', false, kReplace);
        text += ':';
        text += entry.dump(-1, ' ', false, kReplace);
        separator = ",\n";
    }
    text += "\n}\n";
    return text;
}

bool PlayerPrefs::WriteFile() {
    auto fail = [&](const std::string& reason) {
        log_.Error("PlayerPrefs: could not save " + path_.string() + ": " + reason);
        return false;
    };

    std::filesystem::path folder = path_.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) return fail("cannot create folder " + folder.string() + ": " + error.message());
    }

    std::string text = Serialize();
    std::filesystem::path temporary = path_;
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + temporary.string() + ": " + ErrnoText());
    bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    std::string reason = written ? std::string() : ErrnoText();
    if (::close(fd) != 0 && written) {
        written = false;
        reason = ErrnoText();
    }
    if (written && ::rename(temporary.c_str(), path_.c_str()) != 0) {
        written = false;
        reason = "cannot replace the file: " + ErrnoText();
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return fail(reason);
    }
    SyncFolder(folder);
    unsaved_ = false;
    return true;
}

}  // namespace engine
