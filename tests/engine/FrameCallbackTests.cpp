/*
 * Checks which behaviours get their frame callbacks, in what order, and what happens when one
 * behaviour switches another on or off in the middle of a pass. Test components append a line to a
 * shared journal from each callback, and Frame() returns the lines of a single step. A Recorder
 * can also be armed with an action that it performs inside its Update. The tests compare whole
 * journals, so an extra, missing or misplaced call fails them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Records its Update calls; `during` runs inside Update (once, on the frame it is armed for).
class Recorder : public Behaviour {
public:
    // Keeps a reference to the journal, which must therefore outlive the component.
    Recorder(Journal& j, std::string n) : journal(j), label(std::move(n)) {}
    void Update() override {
        journal.push_back(label + ".Update");
        // The member is emptied before the function runs, so the action happens once and cannot
        // repeat on the next frame. The temporary keeps the callable alive until it returns.
        if (during) std::exchange(during, nullptr)();
    }
    Journal& journal;
    std::string label;
    std::function<void()> during;
};

struct FrameCallbacks : ::testing::Test {
    // Declared before the App so that it is destroyed after it: the App's components refer to it.
    Journal journal;
    testsupport::TempDir dir;
    App app{AppOptions{.name = "test", .dataDir = dir.path()}};
    App::Scope scope{app};

    // Clears the journal first, so the result holds this frame's calls alone and not those made
    // during setup.
    Journal Frame(float dt = 0.016f) {
        journal.clear();
        app.Step(dt);
        return journal;
    }
};

// A behaviour switched on during another's Update joins that very pass when it comes later in
// creation order, and the next frame's pass when it comes earlier; either way it runs once a frame.
TEST_F(FrameCallbacks, SwitchedOnDuringUpdateRunsInTheSamePassOnlyWhenLater) {
    // Three ways to stop and restart Update: the behaviour's own flag, its object, or an ancestor
    // of that object. All must give the same order.
    enum class Switch { Enable, ActivateObject, ActivateParent };
    struct Case {
        Switch how;
        bool targetFirst;
    };
    for (const Case c : {Case{Switch::Enable, true}, Case{Switch::Enable, false},
                         Case{Switch::ActivateObject, true}, Case{Switch::ActivateObject, false},
                         Case{Switch::ActivateParent, true}, Case{Switch::ActivateParent, false}}) {
        SCOPED_TRACE(testing::Message() << "switch " << int(c.how) << ", target first " << c.targetFirst);
        GameObject& parent = app.CreateGameObject("parent");
        // Called either before or after the switcher is made, which decides whether the target
        // comes earlier or later in creation order.
        auto makeTarget = [&]() -> Recorder& {
            return app.CreateGameObject("target", &parent.transform())
                .AddComponent<Recorder>(journal, "target");
        };
        Recorder* target = c.targetFirst ? &makeTarget() : nullptr;
        Recorder& switcher = app.CreateGameObject("switcher").AddComponent<Recorder>(journal, "switcher");
        if (!target) target = &makeTarget();
        Frame();  // both start
        std::function<void(bool)> set;
        switch (c.how) {
            case Switch::Enable:
                set = [&](bool on) { target->SetEnabled(on); };
                break;
            case Switch::ActivateObject:
                set = [&](bool on) { target->gameObject().SetActive(on); };
                break;
            case Switch::ActivateParent:
                set = [&](bool on) { parent.SetActive(on); };
                break;
        }
        set(false);
        EXPECT_EQ(Frame(), Journal{"switcher.Update"});
        // Runs inside the switcher's Update, after its own line is recorded. With the target
        // first, the pass is already beyond the target's place, so the target waits for the next
        // frame; otherwise it still runs in this one.
        switcher.during = [&] { set(true); };
        EXPECT_EQ(Frame(),
                  c.targetFirst ? Journal{"switcher.Update"} : (Journal{"switcher.Update", "target.Update"}));
        const Journal both = c.targetFirst ? Journal{"target.Update", "switcher.Update"}
                                           : Journal{"switcher.Update", "target.Update"};
        EXPECT_EQ(Frame(), both);
        // Takes the target with it, as a child of the parent. The Frame() below carries out the
        // destruction, so the next case starts without these recorders.
        app.Destroy(&parent);
        app.Destroy(&switcher.gameObject());
        Frame();
    }
}

// Switched off during the pass, a later behaviour is skipped; switched off and on again it runs once.
TEST_F(FrameCallbacks, SwitchedOffDuringUpdateIsSkippedAndAToggleRunsOnce) {
    Recorder& first = app.CreateGameObject("first").AddComponent<Recorder>(journal, "first");
    Recorder& disabled = app.CreateGameObject("disabled").AddComponent<Recorder>(journal, "disabled");
    Recorder& deactivated =
        app.CreateGameObject("deactivated").AddComponent<Recorder>(journal, "deactivated");
    Recorder& toggled = app.CreateGameObject("toggled").AddComponent<Recorder>(journal, "toggled");
    Frame();
    // Acts while the three others are still ahead in the pass, so the changes must affect the
    // current frame and not just the next.
    first.during = [&] {
        disabled.SetEnabled(false);
        deactivated.gameObject().SetActive(false);
        toggled.SetEnabled(false);
        toggled.SetEnabled(true);
    };
    EXPECT_EQ(Frame(), (Journal{"first.Update", "toggled.Update"}));
    // The action was used up in the frame before, so this shows a settled state: the two switched
    // off stay silent, and the toggled one still runs once.
    EXPECT_EQ(Frame(), (Journal{"first.Update", "toggled.Update"}));
}

// Each frame call reaches the behaviours whose type overrides it, however it was overridden.
TEST_F(FrameCallbacks, EachCallReachesTheBehavioursThatOverrideIt) {
    struct LateOnly : Behaviour {
        explicit LateOnly(Journal& j) : journal(j) {}
        void LateUpdate() override { journal.push_back("late.LateUpdate"); }
        Journal& journal;
    };
    struct FixedOnly : Behaviour {
        explicit FixedOnly(Journal& j) : journal(j) {}
        void FixedUpdate() override { journal.push_back("fixed.FixedUpdate"); }
        Journal& journal;
    };
    // C++ allows an override to be private and still calls it through the base class, so finding
    // out which types override Update must not depend on access.
    class PrivateUpdate : public Behaviour {
    public:
        explicit PrivateUpdate(Journal& j) : journal(j) {}

    private:
        void Update() override { journal.push_back("private.Update"); }
        Journal& journal;
    };
    // Declares no Update of its own; the one from Recorder must still count as an override of
    // Behaviour's.
    struct Inherited : Recorder {
        explicit Inherited(Journal& j) : Recorder(j, "inherited") {}
    };
    app.CreateGameObject("late").AddComponent<LateOnly>(journal);
    app.CreateGameObject("fixed").AddComponent<FixedOnly>(journal);
    app.CreateGameObject("private").AddComponent<PrivateUpdate>(journal);
    app.CreateGameObject("inherited").AddComponent<Inherited>(journal);
    // Overrides nothing, so it must add no line and cause no trouble in any phase.
    app.CreateGameObject("plain").AddComponent<Behaviour>();
    // A frame of 0.02 s holds one fixed step here. The phase decides the order before creation
    // does: "late" was created first but comes last, while the two Update calls follow creation
    // order.
    EXPECT_EQ(Frame(0.02f),
              (Journal{"fixed.FixedUpdate", "private.Update", "inherited.Update", "late.LateUpdate"}));
}

}  // namespace
