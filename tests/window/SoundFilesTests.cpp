/*
 * Loads the game's own sound files and checks them against the clip names that its content
 * registers, then checks that an undecodable file is passed over with a warning. Both tests go
 * through RegisterWavClips and use its result as the number of clips loaded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "content/Content.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/output/WavFile.h"
#include "engine/log/Log.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

struct SoundFilesTest : enginetest::AppTest<> {};

TEST_F(SoundFilesTest, EverySoundTheGameNamesHasAFileThatDecodes) {
    content::RegisterContent(app);
    const auto named = AudioClips::Of(app).names();
    ASSERT_FALSE(named.empty());
    // The total shows that something is missing but not what, so the loop below checks the clips
    // one by one and puts the name into each message.
    EXPECT_EQ(audio::RegisterWavClips(app, PARTYGAME_SOUNDS_DIR), static_cast<int>(named.size()));
    for (const std::string& name : named) {
        auto clip = AudioClips::Of(app).Find(name);
        ASSERT_TRUE(clip) << name;
        ASSERT_NE(clip->samples(), nullptr) << name << " has no sound file";
        EXPECT_GT(clip->length(), 0.05f) << name;
        float peak = 0;
        for (float s : clip->samples()->samples) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.5f) << name << " is (nearly) silent";
        EXPECT_LE(peak, 1.0f) << name;
    }
    EXPECT_NEAR(AudioClips::Of(app).Find("button_click")->length(), 0.2f, 1e-3f);
}

TEST_F(SoundFilesTest, AFileThatIsNotASoundIsSkippedWithAWarning) {
    testsupport::TempDir sounds;
    {
        // Each unnamed stream closes at the end of its statement, so the files are fully written
        // before the folder is read.
        std::ofstream(sounds.path() + "/broken.wav") << "RIFF, but not really";
        std::ofstream(sounds.path() + "/notes.txt") << "not a sound";
    }
    LogCapture log(app.log());
    EXPECT_EQ(audio::RegisterWavClips(app, sounds.path()), 0);
    EXPECT_FALSE(AudioClips::Of(app).Find("broken"));
    EXPECT_FALSE(AudioClips::Of(app).Find("notes"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "skipped broken.wav") ||
                log.Contains(LogLevel::Warning, "broken.wav"));
}

}  // namespace
