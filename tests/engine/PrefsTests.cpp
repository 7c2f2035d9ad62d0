#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh folder per test, removed afterwards; the log is captured so expected diagnostics are
// checked instead of printed.
class PrefsTests : public testing::Test {
protected:
    PrefsTests() {
        std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        folder = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~PrefsTests() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void SetUp() override { ASSERT_FALSE(folder.empty()); }

    std::unique_ptr<PlayerPrefs> Open(const fs::path& file) {
        return std::make_unique<PlayerPrefs>(file, log);
    }
    std::vector<fs::path> Listing(const fs::path& dir) const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
        return names;
    }

    fs::path folder;
    Log log;
    LogCapture capture{log};
};

TEST_F(PrefsTests, ValuesSurviveIntoASecondInstanceOnTheSameFile) {
    // The folder does not exist yet: the first save creates it.
    const fs::path file = folder / "data" / "nested" / "prefs.json";
    const std::vector<std::string> oddKeys = {"",
                                              "with \"quotes\" and \\",
                                              "line\nbreak",
                                              std::string("nul\0inside", 10),
                                              "\xc3\xa9t\xc3\xa9",
                                              "{\"t\":\"i\"}"};
    {
        auto prefs = Open(file);
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "no preferences file"));
        prefs->SetInt("overall_quality_value", 3);
        prefs->SetInt("negative", -2147483647 - 1);
        prefs->SetFloat("music_volume", -10.5f);
        prefs->SetFloat("fov_value", 0.1f);
        prefs->SetString("LastIP", "192.168.0.7");
        prefs->SetString("empty", "");
        for (size_t i = 0; i < oddKeys.size(); ++i)
            prefs->SetString(oddKeys[i], "value " + std::to_string(i));
        ASSERT_TRUE(prefs->Save());
        EXPECT_FALSE(prefs->HasUnsavedChanges());
    }
    EXPECT_EQ(Listing(file.parent_path()), std::vector<fs::path>{"prefs.json"});  // no .tmp left behind

    auto reopened = Open(file);
    EXPECT_EQ(reopened->GetInt("overall_quality_value"), 3);
    EXPECT_EQ(reopened->GetInt("negative"), -2147483647 - 1);
    EXPECT_EQ(reopened->GetFloat("music_volume"), -10.5f);
    EXPECT_EQ(reopened->GetFloat("fov_value"), 0.1f);
    EXPECT_EQ(reopened->GetString("LastIP"), "192.168.0.7");
    EXPECT_TRUE(reopened->HasKey("empty"));
    EXPECT_EQ(reopened->GetString("empty", "default"), "");
    for (size_t i = 0; i < oddKeys.size(); ++i)
        EXPECT_EQ(reopened->GetString(oddKeys[i]), "value " + std::to_string(i));
    EXPECT_FALSE(reopened->HasUnsavedChanges());
    // Only the first open, with no file yet, warned.
    EXPECT_EQ(capture.Count(LogLevel::Warning) + capture.Count(LogLevel::Error), 1u);
}

TEST_F(PrefsTests, AKeyHoldsOneTypeAndOtherGettersGiveTheirDefault) {
    auto prefs = Open(folder / "prefs.json");
    prefs->SetInt("i", 2);
    prefs->SetFloat("f", 1.5f);
    prefs->SetString("s", "7");

    EXPECT_EQ(prefs->GetInt("i", 9), 2);
    EXPECT_EQ(prefs->GetFloat("i", 9.0f), 9.0f);
    EXPECT_EQ(prefs->GetString("i", "d"), "d");
    EXPECT_EQ(prefs->GetInt("f", 9), 9);
    EXPECT_EQ(prefs->GetFloat("f", 9.0f), 1.5f);
    EXPECT_EQ(prefs->GetInt("s", 9), 9);
    EXPECT_EQ(prefs->GetString("s", "d"), "7");
    EXPECT_EQ(prefs->GetInt("missing"), 0);
    EXPECT_EQ(prefs->GetFloat("missing"), 0.0f);
    EXPECT_EQ(prefs->GetString("missing"), "");
    EXPECT_EQ(prefs->GetInt("missing", 32), 32);

    // Setting another type replaces the value and its type.
    prefs->SetFloat("i", 4.0f);
    EXPECT_EQ(prefs->GetInt("i", -1), -1);
    EXPECT_EQ(prefs->GetFloat("i"), 4.0f);

    prefs->DeleteKey("i");
    EXPECT_FALSE(prefs->HasKey("i"));
    EXPECT_TRUE(prefs->HasKey("f"));
    prefs->DeleteAll();
    EXPECT_FALSE(prefs->HasKey("f"));
    EXPECT_FALSE(prefs->HasKey("s"));
}

TEST_F(PrefsTests, FlushIfDirtyWritesOnlyAfterARealChange) {
    const fs::path file = folder / "prefs.json";
    auto prefs = Open(file);
    prefs->FlushIfDirty();
    EXPECT_FALSE(fs::exists(file));  // nothing changed: nothing written

    prefs->SetInt("jump_key", 32);
    EXPECT_FALSE(fs::exists(file));  // changes wait for the end of the frame
    prefs->FlushIfDirty();
    ASSERT_TRUE(fs::exists(file));

    // A marker shows whether a later flush rewrote the file.
    WriteFile(file, "marker");
    prefs->FlushIfDirty();
    prefs->SetInt("jump_key", 32);  // same value: not a change
    prefs->DeleteKey("never set");
    prefs->FlushIfDirty();
    EXPECT_EQ(ReadFile(file), "marker");

    prefs->SetInt("jump_key", 99);
    prefs->FlushIfDirty();
    EXPECT_EQ(Open(file)->GetInt("jump_key"), 99);

    WriteFile(file, "marker");
    prefs->DeleteKey("jump_key");
    prefs->FlushIfDirty();
    EXPECT_FALSE(Open(file)->HasKey("jump_key"));

    // A change made after the last frame is written when the store closes.
    prefs->SetInt("ready_key", 101);
    prefs.reset();
    EXPECT_EQ(Open(file)->GetInt("ready_key"), 101);
}

TEST_F(PrefsTests, AFailedWriteIsReportedAndKeepsTheValuesInMemory) {
    // The parent "folder" is a file, so the folder cannot be created (this holds even for root).
    WriteFile(folder / "blocker", "x");
    const fs::path file = folder / "blocker" / "prefs.json";
    auto prefs = Open(file);
    prefs->SetString("LastUsername", "Player42");

    EXPECT_FALSE(prefs->Save());
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "could not save"));
    EXPECT_TRUE(prefs->HasUnsavedChanges());
    EXPECT_EQ(prefs->GetString("LastUsername"), "Player42");

    // The end-of-frame flush does not retry every frame; the next change does.
    prefs->FlushIfDirty();
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);

    // Once the folder can be made, the next save writes everything that was kept.
    fs::remove(folder / "blocker");
    ASSERT_TRUE(prefs->Save());
    EXPECT_EQ(Open(file)->GetString("LastUsername"), "Player42");
}

TEST_F(PrefsTests, AFailedRenameLeavesNoTemporaryFile) {
    // A folder sits where the file should be: writing the temporary file works, the rename cannot.
    const fs::path file = folder / "prefs.json";
    fs::create_directory(file);
    auto prefs = Open(file);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "not a file"));

    prefs->SetInt("a_id", 1);
    prefs->FlushIfDirty();
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "could not save"));
    EXPECT_EQ(prefs->GetInt("a_id"), 1);
    EXPECT_EQ(Listing(folder), std::vector<fs::path>{"prefs.json"});
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(PrefsTests, ACorruptFileStartsEmptyAndStaysUntouchedUntilTheNextChange) {
    const fs::path file = folder / "prefs.json";
    const std::vector<std::string> corrupt = {"",        "{\"a\":",  "not json",
                                              "[1,2,3]", "\"text\"", "{\"a\":{\"t\":\"i\",\"v\":1}} extra"};
    for (const std::string& text : corrupt) {
        SCOPED_TRACE(text);
        LogCapture seen(log);
        WriteFile(file, text);
        {
            // Opening, flushing and saving without a change, and closing leave the bad file alone.
            auto prefs = Open(file);
            EXPECT_TRUE(seen.Contains(LogLevel::Warning, "not a preferences file"));
            EXPECT_FALSE(prefs->HasKey("a"));
            prefs->DeleteAll();
            prefs->FlushIfDirty();
            EXPECT_TRUE(prefs->Save());
        }
        EXPECT_EQ(ReadFile(file), text);

        // The first change replaces it with a good file.
        auto prefs = Open(file);
        prefs->SetInt("fresh", 5);
        prefs->FlushIfDirty();
        EXPECT_EQ(Open(file)->GetInt("fresh"), 5);
    }
}

TEST_F(PrefsTests, MalformedEntriesAreSkippedAndTheRestIsKept) {
    const fs::path file = folder / "prefs.json";
    WriteFile(file, R"({
        "good_int": {"t": "i", "v": 3},
        "good_float": {"t": "f", "v": 2},
        "good_text": {"t": "s", "v": "ok"},
        "fraction_as_int": {"t": "i", "v": 2.5},
        "too_big": {"t": "i", "v": 4294967296},
        "huge_float": {"t": "f", "v": 1e300},
        "bool_as_int": {"t": "i", "v": true},
        "number_as_text": {"t": "s", "v": 1},
        "unknown_type": {"t": "b", "v": 1},
        "no_value": {"t": "i"},
        "extra_member": {"t": "i", "v": 1, "x": 0},
        "bare": 5
    })");
    auto prefs = Open(file);
    EXPECT_EQ(prefs->GetInt("good_int"), 3);
    EXPECT_EQ(prefs->GetFloat("good_float"), 2.0f);
    EXPECT_EQ(prefs->GetString("good_text"), "ok");
    for (const char* key : {"fraction_as_int", "too_big", "huge_float", "bool_as_int", "number_as_text",
                            "unknown_type", "no_value", "extra_member", "bare"}) {
        EXPECT_FALSE(prefs->HasKey(key)) << key;
    }
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "skipped 9 malformed entries"));
}

}  // namespace
