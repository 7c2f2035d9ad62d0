#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

using namespace engine;
using physicstest::ContactSpy;
using physicstest::PhysicsFixture;

namespace {

using Triggers = PhysicsFixture;

// The calls of one kind seen so far, e.g. Calls("TriggerEnter:walker").
int Calls(const physicstest::Journal& j, const std::string& line) {
    return j.Count(line);
}

TEST_F(Triggers, ControllerWalkingThroughReportsEnterStayExitToBothSides) {
    Ground();
    BoxCollider& volume = Trigger("volume", {0, 1, 5}, {4, 2, 2});  // z from 4 to 6
    physicstest::Journal volumeJournal;
    auto& volumeSpy = volume.gameObject().AddComponent<ContactSpy>(volumeJournal);
    volumeSpy.SetEnabled(false);  // switched-off behaviours still receive contacts
    CharacterController& cc = Character("walker", {0, 0, 0});
    Spy(cc);
    for (int frame = 0; frame < 150; ++frame) {
        cc.Move(Vector3(0, -0.5f, 3) * kDt);
        Step();
    }
    // The capsule (radius 0.5) overlaps the volume while its centre is between z = 3.5 and 6.5.
    EXPECT_EQ(Calls(journal, "TriggerEnter:volume"), 1);
    EXPECT_EQ(Calls(journal, "TriggerExit:volume"), 1);
    const int stays = Calls(journal, "TriggerStay:volume");
    EXPECT_NEAR(stays, 3.0f / 3 / kDt, 2);
    EXPECT_EQ(volumeJournal.lines, [&] {
        std::vector<std::string> expected{"TriggerEnter:walker"};
        expected.insert(expected.end(), size_t(stays), "TriggerStay:walker");
        expected.push_back("TriggerExit:walker");
        return expected;
    }());
    // No other contacts: the ground is solid and touches the static volume never.
    for (const std::string& line : journal.lines) {
        if (line.rfind("ControllerHit:", 0) == 0) continue;
        EXPECT_NE(line.find(":volume"), std::string::npos) << line;
    }
}

TEST_F(Triggers, ControllerTeleportedByItsTransform) {
    Trigger("volume", {0, 1, 10}, {2, 2, 2});
    CharacterController& cc = Character("walker", {0, 0, 0});
    Spy(cc);
    Step(2);
    cc.transform().SetPosition({0, 0, 10});
    Step();
    EXPECT_EQ(journal.lines, std::vector<std::string>{"TriggerEnter:volume"});
    Step(2);
    cc.transform().SetPosition({0, 0, 20});
    Step(2);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"TriggerEnter:volume", "TriggerStay:volume",
                                                       "TriggerStay:volume", "TriggerExit:volume"}));
}

TEST_F(Triggers, TriggerSwitchedOnInPlaceEntersAtTheNextStep) {
    CharacterController& cc = Character("walker", {0, 0, 0});
    Spy(cc);
    BoxCollider& volume = Trigger("volume", {0, 1, 0}, {3, 3, 3});
    volume.gameObject().SetActive(false);
    Step(3);
    EXPECT_TRUE(journal.lines.empty());

    volume.gameObject().SetActive(true);
    EXPECT_TRUE(journal.lines.empty());
    Step();
    EXPECT_EQ(journal.lines, std::vector<std::string>{"TriggerEnter:volume"});

    // Switching it off ends the contact without an exit; on again is a new enter.
    journal.Clear();
    volume.SetEnabled(false);
    Step(2);
    EXPECT_TRUE(journal.lines.empty());
    volume.SetEnabled(true);
    Step();
    EXPECT_EQ(journal.lines, std::vector<std::string>{"TriggerEnter:volume"});
}

TEST_F(Triggers, NeedARigidBodyOrControllerOnOneSide) {
    Ground();
    BoxCollider& volume = Trigger("volume", {0, 0, 0}, {4, 4, 4});  // overlaps the ground
    Spy(volume);
    Box("crate", {3, 0.5f, 0}, {1, 1, 1});  // a static solid reaching into the volume
    Step(2);
    EXPECT_TRUE(journal.lines.empty());

    // A falling ball enters; its rigid body's object hears about it too.
    Rigidbody& ball = Ball("ball", {0, 6, 0});
    physicstest::Journal ballJournal;
    ball.gameObject().AddComponent<ContactSpy>(ballJournal);
    for (int i = 0; i < 100 && Calls(journal, "TriggerEnter:ball") == 0; ++i) Step();
    EXPECT_EQ(Calls(journal, "TriggerEnter:ball"), 1);
    EXPECT_EQ(Calls(ballJournal, "TriggerEnter:volume"), 1);
}

TEST_F(Triggers, TriggerMovingWithAKinematicBodyTouchesStaticSolids) {
    BoxCollider& wall = Box("wall", {0, 0, 5}, {4, 4, 1});
    GameObject& hand = app.CreateGameObject("hand");
    hand.AddComponent<Rigidbody>().SetIsKinematic(true);
    BoxCollider& push = hand.AddComponent<BoxCollider>();
    push.SetIsTrigger(true);
    Spy(push);
    Step();
    EXPECT_TRUE(journal.lines.empty());
    hand.transform().SetPosition({0, 0, 4.2f});
    Step();
    EXPECT_EQ(journal.lines, std::vector<std::string>{"TriggerEnter:wall"});
    EXPECT_EQ(&wall.gameObject(), app.Find("wall"));
}

}  // namespace
