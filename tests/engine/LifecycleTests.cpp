/*
 * Pins the order in which the engine calls a component's lifecycle methods and the moment at which
 * creation, destruction and scene changes take effect. Spy components append a labelled line per
 * call to one Journal, so a sequence can be compared across objects. Activation acts at once,
 * while destroyed objects and requested scenes wait for the end of the frame that App::Step runs.
 * Further tests cover transforms, lookups and fixed steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

// Records every lifecycle call as "<name>.<call>" in a shared journal.
struct Journal {
    std::vector<std::string> lines;
    bool Has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Holds the journal by reference, so the journal has to outlive the component: OnDisable and
// OnDestroy still write to it during destruction.
class Spy : public Behaviour {
public:
    Spy(Journal& j, std::string n) : journal(j), label(std::move(n)) {}
    void Awake() override { journal.lines.push_back(label + ".Awake"); }
    void OnEnable() override { journal.lines.push_back(label + ".OnEnable"); }
    void Start() override { journal.lines.push_back(label + ".Start"); }
    void Update() override { journal.lines.push_back(label + ".Update"); }
    void OnDisable() override { journal.lines.push_back(label + ".OnDisable"); }
    void OnDestroy() override { journal.lines.push_back(label + ".OnDestroy"); }
    Journal& journal;
    std::string label;
};

// The base fixture supplies app and witness; j is a short name for the latter.
struct AppFixture : enginetest::AppTest<Journal> {
    Journal& j = witness;
};

using Lifecycle = AppFixture;

TEST_F(Lifecycle, AwakeEnableAtAddStartBeforeFirstUpdate) {
    GameObject& go = app.CreateGameObject("a");
    go.AddComponent<Spy>(j, "a");
    // Awake and OnEnable run inside AddComponent, before any frame. Start waits for the first Step
    // and runs once.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    app.Step(0.016f);
    app.Step(0.016f);
    EXPECT_EQ(j.lines,
              (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"}));
}

TEST_F(Lifecycle, InactiveObjectAwakesOnFirstActivation) {
    GameObject& go = app.CreateGameObject("a");
    go.SetActive(false);
    go.AddComponent<Spy>(j, "a");
    app.Step(0.016f);
    EXPECT_TRUE(j.lines.empty());
    go.SetActive(true);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    // Switching the object off and on again repeats OnDisable and OnEnable but not Awake, which
    // has already run.
    go.SetActive(false);
    go.SetActive(true);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable"}));
}

TEST_F(Lifecycle, DisabledComponentAwakesButDoesNotStartOrUpdate) {
    GameObject& go = app.CreateGameObject("a");
    {
        // The scope holds back Awake and OnEnable until it closes. Without it AddComponent would
        // enable the component at once, and SetEnabled(false) would come too late to keep OnEnable
        // out of the journal.
        App::BuildScope build(app);
        go.AddComponent<Spy>(j, "a").SetEnabled(false);
    }
    app.Step(0.016f);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake"}));
    go.GetComponent<Spy>()->SetEnabled(true);
    app.Step(0.016f);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(Lifecycle, BuildScopeAwakesAfterTheWholeTreeExists) {
    // Finder is added before Spy, so it sees the sibling only if its Awake waits until the
    // template function has finished.
    struct Finder : Behaviour {
        bool sawSibling = false;
        void Awake() override { sawSibling = GetComponent<Spy>() != nullptr; }
    };
    app.RegisterTemplate("pair", [&](GameObject& root) {
        root.AddComponent<Finder>();
        root.AddComponent<Spy>(j, "spy");
    });
    GameObject& go = app.Instantiate("pair", {1, 2, 3});
    EXPECT_TRUE(go.GetComponent<Finder>()->sawSibling);
    EXPECT_EQ(go.templateName(), "pair");
    EXPECT_EQ(go.transform().position(), Vector3(1, 2, 3));
}

TEST_F(Lifecycle, DestroyIsDeferredAndRefsEmptyAfterwards) {
    GameObject& parent = app.CreateGameObject("p");
    GameObject& child = app.CreateGameObject("c", &parent.transform());
    Spy& ps = parent.AddComponent<Spy>(j, "p");
    child.AddComponent<Spy>(j, "c");
    // A Ref turns empty once its object is gone, so it can still be tested after the destruction;
    // the plain references above cannot.
    Ref<Spy> parentRef(ps);
    Ref<GameObject> childRef(child);
    app.Step(0.016f);
    j.lines.clear();

    app.Destroy(parent);
    app.Destroy(parent);  // idempotent
    EXPECT_TRUE(parentRef);
    EXPECT_TRUE(j.lines.empty());
    app.Step(0.016f);
    // The frame still updates them; then every OnDisable of the tree runs before any OnDestroy.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"p.Update", "c.Update", "p.OnDisable", "c.OnDisable",
                                                 "p.OnDestroy", "c.OnDestroy"}));
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(parentRef.Get(), nullptr);
    EXPECT_EQ(app.activeScene().objectCount(), 0u);
}

TEST_F(Lifecycle, DestroyFromOnDestroyAndDestroyComponent) {
    GameObject& a = app.CreateGameObject("a");
    GameObject& b = app.CreateGameObject("b");
    // Destroys another object from within OnDestroy. The reference is tested first because it may
    // be empty.
    struct Chain : Behaviour {
        Ref<GameObject> next;
        void OnDestroy() override {
            if (next) app().Destroy(next.Get());
        }
    };
    a.AddComponent<Chain>().next = Ref<GameObject>(b);
    Spy& spy = b.AddComponent<Spy>(j, "b");
    Ref<GameObject> bRef(b);
    app.Destroy(a);
    // One frame is enough for both: the clean-up of a requests the destruction of b, and b is
    // cleaned up in the same frame.
    app.Step(0.016f);
    EXPECT_FALSE(bRef);
    EXPECT_TRUE(j.Has("b.OnDestroy"));
    (void)spy;

    GameObject& c = app.CreateGameObject("c");
    Spy& cs = c.AddComponent<Spy>(j, "c");
    Ref<Spy> csRef(cs);
    // Destroying a component leaves its GameObject alive, so c can still be queried below.
    app.Destroy(cs);
    app.Step(0.016f);
    EXPECT_FALSE(csRef);
    EXPECT_EQ(c.GetComponent<Spy>(), nullptr);
}

TEST_F(Lifecycle, SceneLoadKeepsPersistentObjectsAndRaisesSceneLoaded) {
    app.sceneManager().RegisterScene("One",
                                     [&](App& a) { a.CreateGameObject("one").AddComponent<Spy>(j, "one"); });
    app.sceneManager().RegisterScene("Two",
                                     [&](App& a) { a.CreateGameObject("two").AddComponent<Spy>(j, "two"); });
    std::vector<std::string> loaded;
    // The handler writes to both lists: loaded gives the order of the scenes, and the journal line
    // places the event among the lifecycle calls.
    app.sceneManager().sceneLoaded.Add([&](const std::string& n) {
        loaded.push_back(n);
        j.lines.push_back("loaded." + n);
    });
    GameObject& keeper = app.CreateGameObject("keeper");
    // Without this mark keeper would be destroyed along with the scene it was created in.
    app.DontDestroyOnLoad(keeper);
    Ref<GameObject> keeperRef(keeper);

    // LoadScene only requests the change; its result tells whether the name is registered.
    EXPECT_TRUE(app.sceneManager().LoadScene("One"));
    EXPECT_EQ(app.activeScene().name(), "");  // after the frame, not at once
    app.Step(0.016f);
    EXPECT_EQ(app.activeScene().name(), "One");
    Ref<GameObject> one(app.Find("one"));
    app.sceneManager().LoadScene("Two");
    app.Step(0.016f);
    EXPECT_FALSE(one);
    EXPECT_TRUE(keeperRef);
    EXPECT_EQ(loaded, (std::vector<std::string>{"One", "Two"}));
    // Awake/OnEnable of the new scene run before sceneLoaded; Start comes later.
    auto at = [&](const std::string& l) {
        // Gives the index of the first match, or the size of the list when the line is absent.
        return std::find(j.lines.begin(), j.lines.end(), l) - j.lines.begin();
    };
    EXPECT_LT(at("two.OnEnable"), at("loaded.Two"));
    // The old scene's object is destroyed before the new scene's object awakes, so one and two are
    // not alive together.
    EXPECT_LT(at("one.OnDestroy"), at("two.Awake"));
    EXPECT_FALSE(app.sceneManager().LoadScene("Missing"));
}

TEST_F(Lifecycle, TransformHierarchyWorldAndSiblings) {
    GameObject& p = app.CreateGameObject("p");
    GameObject& c = app.CreateGameObject("c");
    p.transform().SetPosition({10, 0, 0});
    p.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    c.transform().SetPosition({10, 0, 5});
    // The argument true keeps the world position, so the local one is recomputed. c lies 5 along z
    // from p, and p is turned 90 degrees about y, which maps local -x to world +z; hence (-5, 0,
    // 0).
    c.transform().SetParent(&p.transform(), true);
    EXPECT_TRUE(Vector3::Approximately(c.transform().position(), {10, 0, 5}, 1e-4f));
    EXPECT_TRUE(Vector3::Approximately(c.transform().localPosition(), {-5, 0, 0}, 1e-4f));
    GameObject& d = app.CreateGameObject("d", &p.transform());
    EXPECT_EQ(d.transform().GetSiblingIndex(), 1);
    d.transform().SetAsFirstSibling();
    EXPECT_EQ(p.transform().GetChild(0), &d.transform());
    EXPECT_EQ(p.transform().Find("c"), &c.transform());
    p.SetActive(false);
    // activeInHierarchy takes the parents into account, while activeSelf is the object's own
    // setting, which deactivating the parent leaves alone.
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_TRUE(c.activeSelf());
}

TEST_F(Lifecycle, FindByTagAndType) {
    GameObject& a = app.CreateGameObject("a");
    a.SetTag("Player");
    GameObject& b = app.CreateGameObject("b");
    b.AddComponent<Behaviour>();
    EXPECT_EQ(app.FindWithTag("Player"), &a);
    EXPECT_EQ(app.FindObjectOfType<Behaviour>(), b.GetComponent<Behaviour>());
    b.SetActive(false);
    // Inactive objects are skipped unless the argument is true.
    EXPECT_EQ(app.FindObjectOfType<Behaviour>(), nullptr);
    EXPECT_NE(app.FindObjectOfType<Behaviour>(true), nullptr);
}

}  // namespace

namespace {

TEST_F(Lifecycle, FrameOrderAndFixedStepsFollowTheAccumulatedTime) {
    // The pointer out has no initial value and is set right after AddComponent. That is early
    // enough because Awake is not overridden and Start first runs in Step.
    struct Phases : Behaviour {
        std::vector<std::string>* out;
        void Start() override { out->push_back("Start"); }
        void FixedUpdate() override { out->push_back("Fixed"); }
        void Update() override { out->push_back("Update"); }
        void LateUpdate() override { out->push_back("Late"); }
    };
    app.CreateGameObject("p").AddComponent<Phases>().out = &j.lines;
    app.Step(0.05f);  // 2.5 fixed steps of 0.02 s: two now, the half carries over
    EXPECT_EQ(j.lines, (std::vector<std::string>{"Start", "Fixed", "Fixed", "Update", "Late"}));
    j.lines.clear();
    app.Step(0.01f);  // the carried half plus this frame make one more
    EXPECT_EQ(j.lines, (std::vector<std::string>{"Fixed", "Update", "Late"}));
    // time adds up the frame lengths, 0.05 + 0.01, and frameCount counts calls of Step, not the
    // three fixed steps.
    EXPECT_NEAR(app.time().time, 0.06f, 1e-6f);
    EXPECT_EQ(app.time().frameCount, 2);
}

}  // namespace
