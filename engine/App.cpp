/*
 * Runs one engine instance: it owns the scenes, objects, systems and services and advances them
 * one frame per Step. Objects are owned by their scene, and other code reaches them through
 * handles that are cleared on destruction. Creating objects inside a BuildScope postpones their
 * Awake until the outermost scope ends, so a scene or template is complete before its code runs.
 * Destroy just marks and queues; the removal happens late in Step, followed by a requested scene
 * change. Entry points set a Scope so that game code finds its App through Current().
 */
#include "engine/App.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>

#include "engine/Behaviour.h"
#include "engine/BehaviourRegistry.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/PlayerPrefs.h"

namespace engine {

namespace {
// The App whose code runs on this thread. The one piece of process state the engine keeps: it is
// per thread, and only says which App's slots game code sees.
thread_local App* currentApp = nullptr;
}  // namespace

// Takes the first variable that is set and not empty, from the most specific to the most general.
// With just HOME set to /home/u the result is /home/u/.local/share/partygame. With none set it is
// a folder relative to the working directory.
std::string DefaultDataDir() {
    if (const char* dir = std::getenv("PARTYGAME_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/partygame";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/partygame";
    return "partygame-data";
}

// The order of the steps matters: the preferences need the log and the data directory, and the
// scene manager is made last, when both scenes exist.
App::App(AppOptions options)
    : options_(std::move(options)),
      log_(std::make_unique<Log>()),
      aliveToken_(std::make_shared<App*>(this)),
      mainThreadQueue_(std::make_shared<MainThreadQueue>()) {
    // Makes this App current during construction, so the parts created below can already call
    // Current().
    Scope scope(*this);
    dataDir_ = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
    workers_ = std::make_unique<WorkerPool>(options_.workerThreads);
    scheduler_ = std::make_unique<Scheduler>(*this);
    behaviours_ = std::make_unique<BehaviourRegistry>();
    prefs_ = std::make_unique<PlayerPrefs>(std::filesystem::path(dataDir_) / "prefs.json", *log_);
    input_ = std::make_unique<Input>();
    cursor_ = std::make_unique<Cursor>();
    screen_ = std::make_unique<Screen>();
    application_ = std::make_unique<Application>();
    quality_ = std::make_unique<QualitySettings>();
    clipboard_ = std::make_unique<Clipboard>();
    persistentScene_ = std::make_unique<Scene>("DontDestroyOnLoad", true);
    activeScene_ = std::make_unique<Scene>("", false);
    sceneManager_ = std::make_unique<SceneManager>(*this);
}

App::~App() {
    Scope scope(*this);
    // Completions that arrive from now on are dropped: their awaiting code is going away. The
    // workers stay until the objects are gone, since teardown code may still hand them work.
    mainThreadQueue_->Close();
    // Scenes go while the scheduler and the behaviour registry still exist, because DestroyNow
    // uses both. The active scene goes first, so its teardown can still reach persistent objects.
    UnloadScene(*activeScene_);
    UnloadScene(*persistentScene_);
    workers_.reset();
    scheduler_.reset();
    systems_.clear();
    systemIndex_.clear();
    // Slots go newest first: later slots may refer to earlier ones.
    for (auto it = slotOrder_.rbegin(); it != slotOrder_.rend(); ++it) {
        // `slotOrder_` remembers the order of creation and `slots_` owns the objects, so each one
        // is searched by address. Resetting the holder without erasing the entry leaves the map
        // unchanged during the search.
        for (auto& [type, holder] : slots_)
            if (holder.get() == *it) {
                holder.reset();
                break;
            }
    }
    slots_.clear();
    prefs_.reset();
    aliveToken_.reset();
}

// For code that can run only inside an App. Where none may be current, use CurrentOrNull, which
// returns null instead of asserting.
App& App::Current() {
    ENGINE_ASSERT(currentApp, "no App is current on this thread");
    return *currentApp;
}

App* App::CurrentOrNull() {
    return currentApp;
}

// Scopes nest: entering B inside A makes B current, and leaving it brings A back. This affects the
// calling thread alone, so a worker thread needs its own Scope.
App::Scope::Scope(App& app) : previous_(currentApp) {
    currentApp = &app;
}
App::Scope::~Scope() {
    currentApp = previous_;
}

App::BuildScope::BuildScope(App& app) : app_(app) {
    ++app_.buildDepth_;
}

App::BuildScope::~BuildScope() {
    // Inner scopes just count down. When a scene build instantiates a template, the depth goes
    // from 2 to 1 here and the template's Awakes wait for the whole scene.
    if (--app_.buildDepth_ > 0) return;
    // Awakes may create further objects: those run in the same pass.
    for (size_t i = 0; i < app_.deferredAwake_.size(); ++i) {
        // Read by index because the list can change during AwakeNow. If an Awake instantiates a
        // template, that scope ends at depth 0 too, wakes whatever is left in the list and clears
        // it, and this loop then stops at size 0.
        Behaviour* b = app_.deferredAwake_[i].Get();
        // An entry may have been woken, destroyed or deactivated since it was queued. Behaviours
        // on inactive objects leave the list without an Awake.
        if (b && !b->awoken() && b->gameObject().activeInHierarchy() && !b->IsDestroyPending())
            app_.AwakeNow(*b);
    }
    app_.deferredAwake_.clear();
}

void App::AwakeOrDefer(Behaviour& b) {
    if (buildDepth_ > 0)
        deferredAwake_.emplace_back(b);
    else
        AwakeNow(b);
}

// The flag is set before Awake runs, so a nested call for the same behaviour returns at once.
// Start is queued before Awake as well, so a behaviour comes ahead of those its own Awake creates.
void App::AwakeNow(Behaviour& b) {
    if (b.awoken_) return;
    b.awoken_ = true;
    behaviours_->QueueStart(b);
    b.Awake();
    // Checked after Awake, which may have disabled, deactivated or destroyed the behaviour.
    // `enableCalled_` records that OnEnable ran, and teardown calls OnDisable only where it is
    // set.
    if (b.enabled_ && !b.enableCalled_ && b.gameObject().activeInHierarchy() && !b.IsDestroyPending()) {
        b.enableCalled_ = true;
        b.OnEnable();
    }
}

// Keeps the systems sorted by `order`, with equal orders in the order they were added: a new 10
// goes behind an existing 10, and a 5 goes in front of both. The index keeps a plain pointer,
// which stays valid because moving the owner does not move the system.
void App::AddSystem(std::unique_ptr<AppSystem> system, int order, std::type_index type) {
    systemIndex_[type] = system.get();
    auto pos = std::upper_bound(systems_.begin(), systems_.end(), order,
                                [](int o, const SystemEntry& e) { return o < e.order; });
    systems_.insert(pos, SystemEntry{order, std::move(system)});
}

// One frame, in a fixed order: time, input and finished background work, fixed steps, updates,
// then destruction and scene change once the frame's callbacks are done.
void App::Step(float dt) {
    Scope scope(*this);
    // Waits registered before this point belong to an earlier frame and may resume in this one.
    ++time_.frameCount;
    // A negative `dt` counts as 0. For a `dt` of 0.5 with a maximum of 0.1 and a time scale of
    // 0.5, unscaled time grows by 0.5 and game time by 0.05, so a long stall does not turn into a
    // burst of fixed steps.
    float unscaled = std::max(0.0f, dt);
    float clamped = std::min(unscaled, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = unscaled;
    time_.unscaledTime += unscaled;
    time_.realtimeSinceStartup += unscaled;
    time_.deltaTime = clamped * time_.timeScale;
    time_.time += time_.deltaTime;

    input_->BeginFrame(unscaled);
    mainThreadQueue_->Drain();
    // The systems are walked by index, since adding one during a callback may move the vector's
    // storage.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->BeginFrame();
    behaviours_->RunStarts();

    // Fixed steps: as many as the accumulated scaled time asks for.
    fixedAccumulator_ += time_.deltaTime;
    const float frameDelta = time_.deltaTime;
    // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over to the next
    // frame. The small tolerance lets a sum that rounding left just short of a step still count. A
    // step length of 0 skips the loop, which could not end otherwise.
    while (time_.fixedDeltaTime > 0 && fixedAccumulator_ >= time_.fixedDeltaTime - 1e-6f) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        time_.inFixedStep = true;
        // Code that reads deltaTime during a fixed step gets the step's length; the frame's value
        // is put back after each step.
        time_.deltaTime = time_.fixedDeltaTime;
        behaviours_->RunFixedUpdate();
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->FixedStep(time_.fixedDeltaTime);
        scheduler_->RunFixedUpdateWaits();
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
    }

    // Runs a second time for behaviours created during the fixed steps, so their Start comes
    // before their first Update.
    behaviours_->RunStarts();
    behaviours_->RunUpdate();
    scheduler_->RunFrameWaits();
    behaviours_->RunLateUpdate();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->LateFrame();
    scheduler_->RunEndOfFrameWaits();
    // Expired delays first join the pending list, so they are destroyed in this same frame. The
    // scene change follows, when no update loop is running over the objects it removes.
    RunDelayedDestroys();
    DestroyPendingObjects();
    LoadPendingScene();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->EndFrame();
    prefs_->FlushIfDirty();
}

GameObject& App::CreateGameObject(std::string name, Transform* parent) {
    // A child joins its parent's scene, so one created under a persistent object is persistent as
    // well. Without a parent the object goes to the active scene.
    Scene& scene = parent ? parent->gameObject().scene() : *activeScene_;
    return CreateIn(scene, std::move(name), parent);
}

GameObject& App::CreateIn(Scene& scene, std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(*this, scene, std::move(name));
    GameObject& ref = *object;
    ref.sceneSerial_ = scene.NextSerial();
    scene.objects_.push_back(std::move(object));
    if (parent) {
        ref.transform_.parent_ = parent;
        parent->children_.push_back(&ref.transform_);
        // A child created under an inactive parent starts out inactive in the hierarchy.
        ref.activeInHierarchy_ = parent->gameObject().activeInHierarchy();
    } else {
        scene.roots_.push_back(&ref.transform_);
    }
    return ref;
}

// Null and already marked objects are ignored, so repeated calls are harmless. The delay counts in
// scaled game time and stands still at a time scale of 0. A delayed object is not marked yet, so a
// later call without delay still takes effect at once.
void App::Destroy(Object* object, float delay) {
    if (!object || object->destroyPending_) return;
    if (delay > 0) {
        delayedDestroy_.push_back({object->handle(), time_.time + delay});
        return;
    }
    object->destroyPending_ = true;
    pendingDestroy_.emplace_back(object);
}

void App::RunDelayedDestroys() {
    if (delayedDestroy_.empty()) return;
    std::vector<Object*> due;
    // An entry whose object is already gone is dropped. Due objects are gathered first and passed
    // to Destroy after the list is settled; one listed twice is queued once, thanks to its mark.
    std::erase_if(delayedDestroy_, [&](const DelayedDestroy& d) {
        if (!d.target->target) return true;
        if (d.at > time_.time) return false;
        due.push_back(d.target->target);
        return true;
    });
    for (Object* o : due) Destroy(o);
}

void App::DestroyPendingObjects() {
    // OnDestroy handlers may destroy more: keep going until nothing is pending.
    while (!pendingDestroy_.empty()) {
        std::vector<Ref<Object>> batch;
        // The batch is swapped out so that handlers can add to `pendingDestroy_` without
        // disturbing this loop.
        batch.swap(pendingDestroy_);
        for (auto& ref : batch) {
            // Null when an earlier entry already took the object along, as when a parent and its
            // child are both queued and the parent comes first.
            Object* o = ref.Get();
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyNow(*go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(*c);
        }
    }
}

void App::CollectSubtree(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (Transform* child : object.transform_.children_) CollectSubtree(child->gameObject(), out);
}

// Removes the object and everything below it in stages: mark, disable, OnDestroy, cut the handles,
// unlink, free. References held elsewhere turn null before the memory goes.
void App::DestroyNow(GameObject& object) {
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    // Marked up front, so a handler that calls Destroy on part of this tree queues nothing.
    for (GameObject* go : subtree) go->destroyPending_ = true;
    // Every OnDisable of the tree runs before any OnDestroy, while all of it is still alive.
    for (GameObject* go : subtree)
        for (size_t i = 0; i < go->components_.size(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(go->components_[i].get()); b && b->enableCalled_) {
                b->enableCalled_ = false;
                b->OnDisable();
            }
    for (GameObject* go : subtree)
        for (size_t i = 0; i < go->components_.size(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(go->components_[i].get()); b && b->awoken_) b->OnDestroy();
    for (GameObject* go : subtree) {
        for (auto& c : go->components_) {
            // Stops waiting work that belongs to the component before its handle is cleared, so
            // nothing resumes on a freed owner.
            scheduler_->StopOwnedBy(c.get());
            c->destroyPending_ = true;
            c->handle_->target = nullptr;
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours_->Remove(*b);
        }
        scheduler_->StopOwnedBy(go);
        go->handle_->target = nullptr;
    }
    // Detach the root of the tree, then free the whole tree from its scene.
    Transform& t = object.transform_;
    // Takes the root out of the list it sits in. UnloadScene depends on this: its loop ends
    // because each call removes one root.
    std::erase(t.SiblingList(), &t);
    t.parent_ = nullptr;
    Scene& scene = object.scene();
    std::unordered_set<GameObject*> doomed(subtree.begin(), subtree.end());
    // Ownership moves out of the scene first and the emptied entries are erased, so the scene's
    // list is whole again before any destructor runs.
    std::vector<std::unique_ptr<GameObject>> freed;
    for (auto& o : scene.objects_)
        if (doomed.count(o.get())) freed.push_back(std::move(o));
    std::erase_if(scene.objects_, [](const std::unique_ptr<GameObject>& o) { return !o; });
    // Children's transforms point at each other; clear the links before freeing.
    for (GameObject* go : subtree) go->transform_.children_.clear();
    freed.clear();
}

// The single-component form of DestroyNow, with the same order of callbacks. The owner is fetched
// first and removes the component last, after which `component` must not be used.
void App::DestroyComponentNow(Component& component) {
    GameObject& owner = component.gameObject();
    if (auto* b = dynamic_cast<Behaviour*>(&component)) {
        if (b->enableCalled_) {
            b->enableCalled_ = false;
            b->OnDisable();
        }
        if (b->awoken_) b->OnDestroy();
        behaviours_->Remove(*b);
    }
    scheduler_->StopOwnedBy(&component);
    component.handle_->target = nullptr;
    owner.RemoveComponent(component);
}

void App::DontDestroyOnLoad(GameObject& object) {
    // Works from the root even when called for a child, because a tree cannot be split between two
    // scenes. The objects stay at their addresses; just their owner changes.
    GameObject* rootObject = &object.transform_.root()->gameObject();
    Scene& from = rootObject->scene();
    if (from.isPersistent()) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(*rootObject, subtree);
    std::unordered_set<GameObject*> moving(subtree.begin(), subtree.end());
    for (auto& o : from.objects_)
        if (moving.count(o.get())) {
            o->scene_ = persistentScene_.get();
            persistentScene_->objects_.push_back(std::move(o));
        }
    std::erase_if(from.objects_, [](const std::unique_ptr<GameObject>& o) { return !o; });
    std::erase(from.roots_, &rootObject->transform_);
    persistentScene_->roots_.push_back(&rootObject->transform_);
}

void App::UnloadScene(Scene& scene) {
    // Starts from the last root and reads the list anew each time, so a root that a handler adds
    // to this scene is destroyed too.
    while (!scene.roots_.empty()) {
        GameObject& root = scene.roots_.back()->gameObject();
        DestroyNow(root);
    }
    scene.objects_.clear();
}

void App::LoadPendingScene() {
    if (sceneManager_->pending_.empty()) return;
    // The request is taken and cleared before any callback runs, so a load requested during this
    // one is kept for the next frame. The explicit clear is needed because a moved-from string has
    // no guaranteed content.
    std::string name = std::move(sceneManager_->pending_);
    sceneManager_->pending_.clear();
    std::string previous = activeScene_->name();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->SceneUnloading(*activeScene_);
    UnloadScene(*activeScene_);
    // Teardown handlers may have queued further objects, persistent ones included; these go before
    // the new scene is built.
    DestroyPendingObjects();
    // The scene made by the constructor has no name, so replacing it raises no unload event.
    if (!previous.empty()) sceneManager_->sceneUnloaded.Raise(previous);
    activeScene_ = std::make_unique<Scene>(name, false);
    {
        // The inner block ends the scope before the notifications below, so the scene's active
        // behaviours are awake when systems and listeners hear of it.
        BuildScope build(*this);
        sceneManager_->Build(name);
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->SceneLoaded(*activeScene_);
    sceneManager_->sceneLoaded.Raise(name);
}

void App::RegisterTemplate(const std::string& name, ObjectBuilder builder) {
    // Registering a name again replaces the earlier builder.
    templates_[name] = std::move(builder);
}

GameObject& App::Instantiate(const std::string& templateName, const Vector3& position,
                             const Quaternion& rotation, Transform* parent) {
    auto it = templates_.find(templateName);
    ENGINE_ASSERT(it != templates_.end(), "Instantiate: unknown template");
    // Position, rotation and the builder's work come before the Awakes. As the outermost scope
    // this wakes the object before the caller gets it; inside another build the caller gets it
    // still asleep.
    BuildScope build(*this);
    GameObject& root = CreateGameObject(templateName, parent);
    root.templateName_ = templateName;
    root.transform_.SetPositionAndRotation(position, rotation);
    it->second(root);
    return root;
}

GameObject* App::FindWithTag(const std::string& tag) {
    GameObject* found = nullptr;
    ForEachObject(false, [&](GameObject& o) {
        if (o.CompareTag(tag)) found = &o;
        // The callback's result says whether to go on, so the search stops at the first match.
        return found == nullptr;
    });
    return found;
}

void App::FindGameObjectsWithTag(const std::string& tag, std::vector<GameObject*>& out) {
    ForEachObject(false, [&](GameObject& o) {
        // Matches are appended and `out` is not cleared, so a caller who reuses a vector has to
        // empty it first.
        if (o.CompareTag(tag)) out.push_back(&o);
        return true;
    });
}

GameObject* App::Find(const std::string& name) {
    GameObject* found = nullptr;
    ForEachObject(false, [&](GameObject& o) {
        if (o.name() == name) found = &o;
        return found == nullptr;
    });
    return found;
}

void App::SetPaused(bool paused) {
    // This runs outside Step, so the handlers need the App made current here. Behaviours that have
    // not had their Awake are passed over, as in the two methods below.
    Scope scope(*this);
    behaviours_->ForEach([&](Behaviour& b) {
        if (b.awoken()) b.OnApplicationPause(paused);
    });
}

void App::SetFocused(bool focused) {
    Scope scope(*this);
    behaviours_->ForEach([&](Behaviour& b) {
        if (b.awoken()) b.OnApplicationFocus(focused);
    });
}

void App::NotifyQuit() {
    Scope scope(*this);
    behaviours_->ForEach([&](Behaviour& b) {
        if (b.awoken()) b.OnApplicationQuit();
    });
}

}  // namespace engine
