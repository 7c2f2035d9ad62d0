/*
 * Drives the controls guide through its play and close handlers and watches which panel opens and
 * when the stored "shown" flag is set. A desktop client has the flag set once the keyboard panel
 * opens, while a touch client plays a timed run of pictures and sets it after the last one, or on
 * closing. A later play or a later start over the same data folder reads the flag and keeps the
 * keyboard panel closed.
 */
#include "game/app/ui/View.h"
#include "tests/settings/SettingsFixture.h"

namespace settingstest {
namespace {

bool GuideShown(SettingsClient& client) {
    return client.app.prefs().GetInt(ControlsGuide::GUIDE_KEY, 0) != 0;
}

int PicturesShown(SettingsClient& client) {
    int shown = 0;
    for (auto& picture : client.guide->guides) shown += picture->activeSelf() ? 1 : 0;
    return shown;
}

TEST_F(SettingsFixture, TheKeyboardGuideOpensOnTheFirstPlayOnly) {
    {
        auto client = Started();
        client->guide->OnPlayButtonClicked();
        EXPECT_TRUE(client->guide->keyboardControlsGuidePanel->isOpen());
        EXPECT_TRUE(GuideShown(*client));
        client->guide->CloseGuide();
        client->StepFor(0.6f);
        client->guide->OnPlayButtonClicked();
        EXPECT_FALSE(client->guide->keyboardControlsGuidePanel->isOpen());
    }
    // Nor on a later start.
    auto next = Started();
    next->guide->OnPlayButtonClicked();
    EXPECT_FALSE(next->guide->keyboardControlsGuidePanel->isOpen());
}

TEST_F(SettingsFixture, TheTouchGuideShowsOnePictureASecondAndCountsAsShownAfterTheLast) {
    auto client = Started({.platform = engine::RuntimePlatform::Android});
    client->guide->OnPlayButtonClicked();
    EXPECT_TRUE(client->guide->touchControlsGuidePanel->isOpen());
    EXPECT_EQ(PicturesShown(*client), 1);
    const int pictures = static_cast<int>(client->guide->guides.size());
    // Play has already put up picture one, so the count starts at 2. The flag is checked before
    // each wait, so it must still be unset while the last picture is due.
    for (int shown = 2; shown <= pictures; ++shown) {
        EXPECT_FALSE(GuideShown(*client));
        client->StepFor(1.0f);
        client->Step();
        EXPECT_EQ(PicturesShown(*client), shown);
    }
    EXPECT_TRUE(GuideShown(*client));
}

TEST_F(SettingsFixture, ATouchGuideClosedEarlyStopsAndStillCountsAsShown) {
    auto client = Started({.platform = engine::RuntimePlatform::IPhonePlayer});
    client->guide->OnPlayButtonClicked();
    client->guide->CloseGuide();
    EXPECT_TRUE(GuideShown(*client));
    // At one picture a second, five seconds would bring up more pictures if the run were still
    // going, so a count of 1 shows it has stopped.
    client->StepFor(5);
    EXPECT_EQ(PicturesShown(*client), 1);
    EXPECT_FALSE(client->guide->touchControlsGuidePanel->isOpen());
}

TEST_F(SettingsFixture, ATouchGuideWithoutPicturesCountsAsShownAtOnce) {
    auto client = Started({.platform = engine::RuntimePlatform::Android});
    client->guide->guides.clear();
    client->guide->OnPlayButtonClicked();
    EXPECT_TRUE(GuideShown(*client));
}

}  // namespace
}  // namespace settingstest
