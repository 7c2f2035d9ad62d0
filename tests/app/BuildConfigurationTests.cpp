/*
 * Checks how start-up settings are read from a config file and from the command line, and how the
 * game settles its frame rate. Both parsers fill objects passed by reference and return whether
 * they succeeded, so the tests look at the return value and then at the filled fields or at a
 * piece of the error text. Arguments the build parser does not know come back in rest, in the form
 * the client option parser takes. The last test needs a running App, because GameConfiguration
 * keeps one instance that outlives a scene load.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/platform/Platform.h"
#include "game/app/BuildConfiguration.h"
#include "game/app/ClientOptions.h"
#include "game/app/GameConfiguration.h"
#include "tests/support/TempDir.h"

namespace {

using BuildType = BuildConfiguration::BuildType;

TEST(BuildConfigurationTest, DefaultsToProductionWithoutStore) {
    BuildConfiguration config;
    std::vector<std::string> rest;
    std::string error;
    // Unknown arguments are not an error at this stage: --frames and its value 10 come back in
    // rest, in their order, so another parser can read them.
    ASSERT_TRUE(BuildConfiguration::ParseArguments({"--frames", "10"}, config, rest, error));
    EXPECT_EQ(config.buildType, BuildType::PRODUCTION);
    EXPECT_FALSE(config.playStoreBuild);
    EXPECT_FALSE(config.steamBuild);
    EXPECT_EQ(rest, (std::vector<std::string>{"--frames", "10"}));
}

// Overriding works key by key. The file sets TESTER and the store flag, then the command line
// replaces only the type with DEVELOPER and adds steam, so the store flag from the file is still
// true at the end.
TEST(BuildConfigurationTest, FileThenCommandLineOverrides) {
    testsupport::TempDir dir;
    std::string path = dir.path() + "/build.cfg";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ParseArguments opens the file. The comment and the blank line in it must be skipped without
    // an error.
    std::ofstream(path) << "# tester build for the store\nbuild_type = TESTER\nplay_store_build = true\n\n";
    BuildConfiguration config;
    std::vector<std::string> rest;
    std::string error;
    ASSERT_TRUE(BuildConfiguration::ParseArguments({"--config", path, "--build-type", "DEVELOPER", "--steam"},
                                                   config, rest, error))
        << error;
    EXPECT_EQ(config.buildType, BuildType::DEVELOPER);
    EXPECT_TRUE(config.playStoreBuild);
    EXPECT_TRUE(config.steamBuild);
    EXPECT_TRUE(rest.empty());
}

TEST(BuildConfigurationTest, RejectsBadInputNamingIt) {
    testsupport::TempDir dir;
    struct Case {
        std::string file;  // empty: no file
        std::vector<std::string> args;
        std::string errorPart;
    };
    // Errors from a file carry the line number counted from 1, so the unknown key on the second
    // line gives ":2:". /dev/zero can be opened and never ends, so it has to be refused by its
    // kind and not by reading it. The last row is 65537 bytes, one over the limit, and is a single
    // comment line, which leaves its size as the only reason to refuse it.
    const std::vector<Case> cases = {
        {"", {"--build-type"}, "needs a value"},
        {"", {"--build-type", "BETA"}, "PRODUCTION, TESTER or DEVELOPER"},
        {"", {"--config", dir.path() + "/missing.cfg"}, "cannot read"},
        {"steam_build = maybe\n", {}, ":1: bad value for steam_build"},
        {"build_type = TESTER\nsecret = 1\n", {}, ":2: unknown key 'secret'"},
        {"build_type TESTER\n", {}, ":1: expected key = value"},
        // Only a regular file of a sensible size is read.
        {"", {"--config", dir.path()}, "is a folder, not a file"},
        {"", {"--config", "/dev/zero"}, "is not a regular file"},
        {std::string(64 * 1024 + 1, '#'), {}, "is larger than 64 KiB"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // A row with file text gets its arguments built here, because the path depends on the
        // temporary folder. Each such row overwrites the same case.cfg.
        if (!c.file.empty()) {
            std::string path = dir.path() + "/case.cfg";
            std::ofstream(path) << c.file;
            args = {"--config", path};
        }
        BuildConfiguration config;
        std::vector<std::string> rest;
        std::string error;
        EXPECT_FALSE(BuildConfiguration::ParseArguments(args, config, rest, error)) << c.errorPart;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

TEST(ClientOptionsTest, ReadsFramesDataDirAndHelpAndRefusesTheRest) {
    // The expected values have defaults, so a row for refused input needs only its arguments and
    // the error part.
    struct Case {
        std::vector<std::string> args;
        std::string errorPart;  // empty: accepted
        long frames = 0;
        bool help = false;
        bool headless = false;
        std::string screenshot;
        bool mouseAsTouch = false;
    };
    // 9223372036854775807 is the largest signed 64-bit value and must be accepted, while one more
    // must be refused and not cut down to the limit. The literal with the L suffix needs a
    // platform whose long has 64 bits. Trailing text as in "12x", a negative number and an absent
    // value all give the same message.
    const std::vector<Case> cases = {
        {{"--frames", "600", "--data-dir", "/tmp/pg"}, "", 600},
        {{"--frames", "9223372036854775807"}, "", 9223372036854775807L},
        {{"--help"}, "", 0, true},
        {{"--headless", "--screenshot", "/tmp/shot.png", "--frames", "3"},
         "",
         3,
         false,
         true,
         "/tmp/shot.png"},
        {{"--mouse-as-touch"}, "", 0, false, false, "", true},
        {{"--screenshot"}, "--screenshot needs a file name"},
        {{"--screenshot", ""}, "--screenshot needs a file name"},
        {{"--frames", "9223372036854775808"}, "--frames needs a whole number"},
        {{"--frames", "99999999999999999999"}, "--frames needs a whole number"},
        {{"--frames", "-1"}, "--frames needs a whole number"},
        {{"--frames", "12x"}, "--frames needs a whole number"},
        {{"--frames"}, "--frames needs a whole number"},
        {{"--data-dir", ""}, "--data-dir needs a folder"},
        {{"--verbose"}, "unknown argument: --verbose"},
    };
    for (const Case& c : cases) {
        ClientOptions options;
        std::string error;
        const bool ok = ClientOptions::Parse(c.args, options, error);
        // The message uses args.front(), so a row must hold at least one argument.
        EXPECT_EQ(ok, c.errorPart.empty()) << c.args.front() << " " << error;
        if (!ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            // After a refusal the options are not compared, so callers can't rely on their
            // content.
            continue;
        }
        EXPECT_EQ(options.frames, c.frames);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_EQ(options.screenshot, c.screenshot);
        EXPECT_EQ(options.mouseAsTouch, c.mouseAsTouch);
    }
    EXPECT_NE(std::string(ClientOptions::Usage()).find("--help"), std::string::npos);
}

// The rate is cut down to a whole number, not rounded: 60000/1001 is about 59.94 and gives 59.
// Ratios of 0/0 and 0/1 both end at the fallback of 60.
TEST(GameConfigurationTest, TargetFrameRateFromRefreshRate) {
    struct Case {
        uint32_t numerator, denominator;
        int expected;
    };
    // A ratio beyond an int's range falls back like an unknown one.
    for (Case c : {Case{144, 1, 144}, Case{60000, 1001, 59}, Case{0, 0, 60}, Case{0, 1, 60},
                   Case{4294967295u, 1, 60}}) {
        engine::RefreshRate rate{c.numerator, c.denominator};
        EXPECT_EQ(GameConfiguration::TargetFrameRateFor(rate.value()), c.expected)
            << c.numerator << "/" << c.denominator;
    }
}

TEST(GameConfigurationTest, FirstInstancePersistsAndSetsFrameRateLaterOneRemovesItself) {
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "config", .dataDir = dir.path()}};
    engine::App::Scope scope(app);
    // The refresh rate has to be set before the scene creates the component, which derives the
    // target of 59 from it.
    app.screen().currentResolution.refreshRateRatio = {60000, 1001};
    app.sceneManager().RegisterScene("SignIn", [](engine::App& a) {
        a.CreateGameObject("GameConfiguration").AddComponent<GameConfiguration>();
    });
    app.sceneManager().LoadScene("SignIn");
    app.Step(0.02f);
    GameConfiguration* first = GameConfiguration::Instance().Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(app.application().targetFrameRate, 59);

    // 30 serves as a marker: if the second copy also applied the refresh rate, the value would be
    // back at 59 at the end.
    app.application().targetFrameRate = 30;
    app.sceneManager().LoadScene("SignIn");
    // Two frames leave time for the scene to load again and for the extra copy's object to be
    // destroyed before the instances are counted.
    app.Step(0.02f);
    app.Step(0.02f);
    EXPECT_EQ(GameConfiguration::Instance().Get(), first);
    std::vector<GameConfiguration*> all;
    app.FindObjectsOfType(all);
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(app.application().targetFrameRate, 30);
}

}  // namespace
