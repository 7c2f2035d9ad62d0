#include <cmath>
#include <limits>
#include <vector>

#include "engine/ui/ScrollRect.h"
#include "game/app/ui/View.h"
#include "game/settings/StoredSettingRules.h"
#include "tests/settings/SettingsFixture.h"

namespace settingstest {
namespace {

TEST_F(SettingsFixture, TabsShowOneContentAtATimeAndTheAudioTabFirst) {
    auto client = Started();
    SettingsManager& settings = *client->settings;
    EXPECT_TRUE(settings.audioContent->gameObject().activeSelf());
    EXPECT_FALSE(settings.audioButton->interactable);
    EXPECT_TRUE(settings.videoButton->gameObject().activeSelf());

    settings.OpenControlsContent();
    EXPECT_FALSE(settings.audioContent->gameObject().activeSelf());
    EXPECT_TRUE(settings.controlsContent->gameObject().activeSelf());
    EXPECT_EQ(settings.scrollRect->content.Get(), settings.controlsContent.Get());
    EXPECT_TRUE(settings.audioButton->interactable);
    EXPECT_FALSE(settings.controlsButton->interactable);
    EXPECT_FALSE(settings.mobileControlsPanel->isOpen());
}

TEST_F(SettingsFixture, OnTouchDevicesTheControlsTabOpensTheLayoutEditorOverTheOpenTab) {
    auto client = Started({.platform = engine::RuntimePlatform::Android});
    SettingsManager& settings = *client->settings;
    EXPECT_FALSE(settings.videoButton->gameObject().activeSelf());
    settings.OpenControlsContent();
    EXPECT_TRUE(settings.mobileControlsPanel->isOpen());
    EXPECT_TRUE(settings.audioContent->gameObject().activeSelf());
    EXPECT_FALSE(settings.controlsContent->gameObject().activeSelf());
}

TEST(StoredSettingRules, IndicesVolumesAndKeyCodesThatDoNotFitGiveWayToTheFallback) {
    struct IndexCase {
        int stored, count, fallback, expected;
    };
    for (const IndexCase& c :
         std::vector<IndexCase>{{1, 3, 0, 1},
                                {3, 3, 1, 1},
                                {-1, 2, 0, 0},
                                {5, 1, 1, 0},  // the default itself is past a one-level list
                                {0, 0, 0, -1}})
        EXPECT_EQ(StoredSettingRules::Index(c.stored, c.count, c.fallback), c.expected)
            << c.stored << " of " << c.count;

    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(StoredSettingRules::InRange(-80, -80, 0, -10), -80);
    EXPECT_EQ(StoredSettingRules::InRange(0.5f, -80, 0, -10), -10);
    EXPECT_EQ(StoredSettingRules::InRange(-inf, -80, 0, -10), -10);
    EXPECT_EQ(StoredSettingRules::InRange(std::nanf(""), -80, 0, -10), -10);

    using engine::KeyCode;
    EXPECT_EQ(StoredSettingRules::BindableKey(323, KeyCode::Space), KeyCode::Mouse0);
    for (int bad : {0, 27, 1000, -5, 200})
        EXPECT_EQ(StoredSettingRules::BindableKey(bad, KeyCode::Space), KeyCode::Space) << bad;
}

}  // namespace
}  // namespace settingstest
