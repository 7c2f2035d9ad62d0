// The per-App single-instance policies: what happens when a second instance of a class registers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "game/app/Registration.h"
#include "tests/app/AppShellFixture.h"

namespace {

// It has no behaviour of its own, so what happens to the objects comes from RegisterInstance
// alone.
class Single : public engine::Behaviour {};

// The state of the first instance at the moment the second one registers. DestroyedThisFrame means
// that Destroy was called but no frame has run since.
enum class Earlier { Registered, DestroyedThisFrame, Destroyed };

const char* Name(InstancePolicy policy) {
    switch (policy) {
        case InstancePolicy::FirstWins:
            return "first wins";
        case InstancePolicy::NewestWins:
            return "newest wins";
        case InstancePolicy::LaterCopyDestroysItself:
            return "later copy destroys itself";
    }
    // Reached only for a value outside the enum. The switch has no default, so compilers can warn
    // when a new policy is not handled.
    return "?";
}

// One row gives the policy, the first instance's state and the delay, followed by what must be
// true after the second registration.
struct Case {
    InstancePolicy policy;
    Earlier earlier;
    float destroyDelay;
    bool secondIsInstance;
    bool firstObjectLives;  // one frame after the second registered
    bool secondObjectLives;
};

using InstanceRegistrationTest = apptest::AppShellFixture;

TEST_F(InstanceRegistrationTest, EachPolicyDecidesWhichInstanceAndWhichObjectsRemain) {
    using P = InstancePolicy;
    // With a live first instance the policies differ: FirstWins keeps both objects, NewestWins
    // removes the first object, and LaterCopyDestroysItself removes the second. Once the first is
    // destroyed, the three agree that the second becomes the instance.
    const std::vector<Case> cases = {
        {P::FirstWins, Earlier::Registered, 0, false, true, true},
        {P::NewestWins, Earlier::Registered, 0, true, false, true},
        {P::NewestWins, Earlier::Registered, 1, true, true, true},  // the older one goes later
        {P::LaterCopyDestroysItself, Earlier::Registered, 0, false, true, false},
        // An instance whose object was destroyed, or is being destroyed, counts as absent.
        {P::FirstWins, Earlier::DestroyedThisFrame, 0, true, false, true},
        {P::NewestWins, Earlier::DestroyedThisFrame, 0, true, false, true},
        {P::LaterCopyDestroysItself, Earlier::DestroyedThisFrame, 0, true, false, true},
        {P::FirstWins, Earlier::Destroyed, 0, true, false, true},
        {P::NewestWins, Earlier::Destroyed, 0, true, false, true},
        {P::LaterCopyDestroysItself, Earlier::Destroyed, 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.policy)) + ", earlier case " + std::to_string(int(c.earlier)) +
                     ", delay " + std::to_string(c.destroyDelay));
        // The rows share one App, so the slot is emptied to keep the previous row's instance from
        // counting as the earlier one.
        app.Instance<Single>() = {};
        Single& first = app.CreateGameObject("first").AddComponent<Single>();
        const InstanceRegistration<Single> firstResult = RegisterInstance(first, c.policy);
        EXPECT_TRUE(firstResult.isInstance);
        EXPECT_EQ(firstResult.replaced, nullptr);
        engine::Ref<engine::GameObject> firstObject(first.gameObject());
        // Destroy takes effect as the frame runs, so without the Step on the next line the first
        // object is still pending when the second registers.
        if (c.earlier != Earlier::Registered) app.Destroy(first.gameObject());
        if (c.earlier == Earlier::Destroyed) Step();

        Single& second = app.CreateGameObject("second").AddComponent<Single>();
        engine::Ref<engine::GameObject> secondObject(second.gameObject());
        const InstanceRegistration<Single> result = RegisterInstance(second, c.policy, c.destroyDelay);
        EXPECT_EQ(result.isInstance, c.secondIsInstance);
        // A first instance that was already destroyed is not reported as replaced, even under
        // NewestWins, so the caller never gets a pointer to a dying object.
        const bool replacedLiveFirst = c.policy == P::NewestWins && c.earlier == Earlier::Registered;
        EXPECT_EQ(result.replaced, replacedLiveFirst ? &first : nullptr);
        // Only addresses are compared here. After the Destroyed case the object behind first is
        // gone, so it must not be read.
        EXPECT_EQ(app.Instance<Single>().Get(), c.secondIsInstance ? &second : &first);

        // One frame carries out the destroys without a delay. The row with a delay of 1 still has
        // its first object after it, and loses it only after a further second.
        Step();
        EXPECT_EQ(bool(firstObject), c.firstObjectLives);
        EXPECT_EQ(bool(secondObject), c.secondObjectLives);
        if (c.destroyDelay > 0) {
            StepFor(c.destroyDelay);
            EXPECT_FALSE(firstObject) << "the delayed destroy still comes";
        }
        // Objects that outlived their row are removed so that they cannot affect the next one. Get
        // gives null for one already destroyed.
        for (auto* object : {firstObject.Get(), secondObject.Get()})
            if (object) app.Destroy(*object);
        Step();
    }
}

}  // namespace
