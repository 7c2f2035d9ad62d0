/*
 * Pins down the stored preferences: their defaults, the form in which values are written, and
 * which of them a graphics reset removes. A preference is read and written through a typed
 * descriptor that carries its key, while some tests go to the App's raw store to see or plant what
 * lies underneath. LocalPreferences takes no App argument, so its calls reach the App whose scope
 * is current. A default is worked out on reading and is not written back.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "engine/App.h"
#include "engine/platform/Application.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/settings/LocalPreferences.h"
#include "tests/app/AppShellFixture.h"

namespace {

using LP = LocalPreferences;

using PrefsFixture = apptest::AppShellFixture;

// One row per key: its descriptor, the default an empty store reads, and another value to store.
struct Row {
    // The descriptor's type decides which alternative the two values below must hold.
    std::variant<IntPreference, BoolPreference, FloatPreference, TextPreference> pref;
    std::variant<int, bool, float, std::string> expectedDefault;
    // It has to differ from the default, or reading it back would prove nothing about the write.
    std::variant<int, bool, float, std::string> other;
};

const std::vector<Row>& Rows() {
    // std::get throws when a value holds another alternative than its descriptor calls for, hence
    // the f on the floats and the spelled-out std::string. Changing a default or a key's type in
    // LocalPreferences means changing its row here.
    static const std::vector<Row> rows = {
        {LP::OVERALL_QUALITY_KEY, 1, 3},
        {LP::SHADOW_KEY, true, false},
        {LP::GRASS_KEY, false, true},
        {LP::WATER_QUALITY_KEY, 0, 1},
        {LP::WATER_REFLECTION_KEY, false, true},
        {LP::AMBIENT_OCCLUSION_KEY, false, true},
        {LP::FOV_KEY, 60.0f, 90.0f},
        {LP::POST_EFFECTS_KEY, false, true},
        {LP::BLOOM_KEY, false, true},
        {LP::MOTION_BLUR_KEY, false, true},
        {LP::LENS_FALRE_KEY, false, true},
        {LP::MUSIC_VOLUME_KEY, -10.0f, -80.0f},
        {LP::SFX_VOLUME_KEY, 0.0f, -20.5f},
        {LP::SCREEN_MODE_KEY, 0, 2},
        {LP::FPS_KEY, 0, 1},
        {LP::VSYNC_KEY, true, false},
        {LP::JUMP_KEY, 32, 106},
        {LP::CROUCH_KEY, 99, 306},
        {LP::SPRINT_KEY, 304, 303},
        {LP::ATTACK_KEY, 323, 324},
        {LP::READY_KEY, 101, 114},
        {LP::GUIDE_KEY, false, true},
        {LP::FLIPPED_CONTROLS_KEY, false, true},
        {LP::LOBBY_SEND_HOOK_KEY, true, false},
        {LP::LAST_IP_KEY, std::string(), std::string("192.168.1.20")},
        {LP::ANONYMOUS_KEY, 0, 1},
        {LP::GameModesStatusKey, std::string(), std::string("{\"a\":1}")},
        {LP::MapsStatusKey, std::string(), std::string("{\"b\":2}")},
    };
    return rows;
}

// The order matters: the key must be absent, then read as its default, and only then be written
// and read back.
template <class P, class V>
void CheckRow(const P& pref, const V& expectedDefault, const V& other) {
    SCOPED_TRACE(pref.key);
    EXPECT_FALSE(LP::Has(pref.key));
    EXPECT_EQ(LP::Get(pref), expectedDefault);
    LP::Set(pref, other);
    EXPECT_EQ(LP::Get(pref), other);
}

// The rows share one store, so two descriptors with the same key would fail here: the second would
// find the key already present.
TEST_F(PrefsFixture, EveryKeyReadsItsDefaultOnAnEmptyStoreAndRoundTrips) {
    for (const Row& row : Rows()) {
        std::visit(
            [&](const auto& pref) {
                using P = std::decay_t<decltype(pref)>;
                // The branches must be if constexpr, because the lambda is compiled once for each
                // descriptor type and CheckRow would not compile with a value of the wrong type.
                if constexpr (std::is_same_v<P, IntPreference>)
                    CheckRow(pref, std::get<int>(row.expectedDefault), std::get<int>(row.other));
                else if constexpr (std::is_same_v<P, BoolPreference>)
                    CheckRow(pref, std::get<bool>(row.expectedDefault), std::get<bool>(row.other));
                else if constexpr (std::is_same_v<P, FloatPreference>)
                    CheckRow(pref, std::get<float>(row.expectedDefault), std::get<float>(row.other));
                else
                    CheckRow(pref, std::get<std::string>(row.expectedDefault),
                             std::get<std::string>(row.other));
            },
            row.pref);
    }
    // The values survive a restart of the client.
    ASSERT_TRUE(app.prefs().Save());
    // The second App shares only the data folder with the first, so what it reads must have come
    // from the saved file.
    engine::App restarted{engine::AppOptions{.name = "prefs2", .dataDir = dir.path()}};
    // From here on the LocalPreferences calls go to the restarted App and not to the fixture's.
    engine::App::Scope s(restarted);
    EXPECT_EQ(LP::Get(LP::OVERALL_QUALITY_KEY), 3);
    EXPECT_FALSE(LP::Get(LP::SHADOW_KEY));
    EXPECT_EQ(LP::Get(LP::SFX_VOLUME_KEY), -20.5f);
    EXPECT_EQ(LP::Get(LP::LAST_IP_KEY), "192.168.1.20");
}

TEST_F(PrefsFixture, BooleansAreStoredAsOneAndZeroAndAnyNonZeroReadsTrue) {
    LP::Set(LP::SHADOW_KEY, false);
    // The fallback of -1 tells a stored 0 apart from a key that was never written.
    EXPECT_EQ(app.prefs().GetInt("shadow_value", -1), 0);
    LP::Set(LP::GRASS_KEY, true);
    EXPECT_EQ(app.prefs().GetInt("grass_value", -1), 1);
    app.prefs().SetInt("grass_value", 2);
    EXPECT_TRUE(LP::Get(LP::GRASS_KEY));
    app.prefs().SetInt("grass_value", -1);
    EXPECT_TRUE(LP::Get(LP::GRASS_KEY));
}

TEST_F(PrefsFixture, PlatformAndDrawnDefaults) {
    app.application().platform = engine::RuntimePlatform::Android;
    // The default depends on the platform at the moment of reading. Nothing is stored by this
    // read, so the same key gives 60 once the platform changes.
    EXPECT_EQ(LP::Get(LP::FOV_KEY), 65.0f);
    app.application().platform = engine::RuntimePlatform::LinuxPlayer;
    EXPECT_EQ(LP::Get(LP::FOV_KEY), 60.0f);

    // "LastUsername" stays missing until written; each read meanwhile draws a new name.
    app.random().Script({0.1, 0.2});
    EXPECT_EQ(LP::Get(LP::LAST_USERNAME_KEY), "Player1100");
    EXPECT_EQ(LP::Get(LP::LAST_USERNAME_KEY), "Player1200");
    EXPECT_FALSE(LP::Has(LP::LAST_USERNAME_KEY.key));
    LP::Set(LP::LAST_USERNAME_KEY, "Kim");
    EXPECT_EQ(LP::Get(LP::LAST_USERNAME_KEY), "Kim");
}

// A position is stored as two floats, and the caller passes the design position to use for a half
// that is absent. With only x stored as 5, the design {120, 80} gives {5, 80}.
TEST_F(PrefsFixture, TouchPositionsFallBackToTheDesignPositionPerHalf) {
    const engine::Vector2 design{120, 80};
    for (auto pref : {LP::JOYSTICK_POSITION_KEY, LP::SPRINT_POSITION_KEY, LP::JUMP_POSITION_KEY,
                      LP::CROUCH_POSITION_KEY}) {
        SCOPED_TRACE(pref.key);
        EXPECT_EQ(LP::Get(pref, design), design);
        app.prefs().SetFloat(std::string(pref.key) + "_x", 5);
        EXPECT_EQ(LP::Get(pref, design), (engine::Vector2{5, 80}));
        LP::Set(pref, {-7, 9});
        EXPECT_EQ(LP::Get(pref, design), (engine::Vector2{-7, 9}));
    }
}

TEST_F(PrefsFixture, GraphicsResetDeletesExactlyTheElevenGraphicsKeys) {
    // Writing an int is enough for keys of other types as well, because only their presence is
    // checked.
    for (const char* key : LP::GRAPHICS_KEYS) app.prefs().SetInt(key, 1);
    // These two belong to sound and controls, and a reset that cleared the whole store would take
    // them along.
    LP::Set(LP::MUSIC_VOLUME_KEY, -3.0f);
    LP::Set(LP::JUMP_KEY, 106);
    LP::DeleteGraphicsKeys();
    for (const char* key : LP::GRAPHICS_KEYS) EXPECT_FALSE(LP::Has(key)) << key;
    EXPECT_TRUE(LP::Has(LP::MUSIC_VOLUME_KEY.key));
    EXPECT_TRUE(LP::Has(LP::JUMP_KEY.key));
    // Two classes declare this key, and both must name the same stored entry, so the texts are
    // compared and not the pointers.
    EXPECT_STREQ(LP::ANONYMOUS_KEY.key, AuthenticationManager::ANONYMOUS_KEY);
}

}  // namespace
