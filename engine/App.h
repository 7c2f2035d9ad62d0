#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/AppSystem.h"
#include "engine/Event.h"
#include "engine/MainThreadQueue.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "engine/WorkerPool.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Behaviour;
class BehaviourRegistry;
struct Clipboard;
class Component;
struct Cursor;
class GameObject;
class Input;
class Log;
class PlayerPrefs;
class QualitySettings;
class Scene;
class Screen;
class Application;
class Transform;
class SceneManager;

struct AppOptions {
    std::string name = "app";  // shown in diagnostics
    std::string dataDir;       // user data folder; empty: DefaultDataDir()
    int workerThreads = 2;
};

// The user data folder: $PARTYGAME_DATA_DIR, else $XDG_DATA_HOME/partygame, else
// ~/.local/share/partygame.
std::string DefaultDataDir();

// A builder that fills a freshly created root object (templates and scenes are built by these).
using ObjectBuilder = std::function<void(GameObject& root)>;

// One running client: its scenes and objects, clock, scheduler, input, preferences, random
// generator, systems (physics, networking, ...) and every per-App slot ("statics") of game code.
// Several Apps may live in one process (tests run a host and clients side by side); each is used
// from one thread, and App::Current() tells code which App it runs in.
class App {
public:
    explicit App(AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The App whose code is running on this thread (asserts that there is one).
    static App& Current();
    static App* CurrentOrNull();
    // Makes an App current for a block.
    class Scope {
    public:
        explicit Scope(App& app);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        App* previous_;
    };

    // Runs one frame of `dt` seconds of unscaled time. Order: input and main-thread queue, systems'
    // BeginFrame, fixed steps (FixedUpdate, systems' FixedStep, fixed-update waits), Start of new
    // behaviours, Update, coroutine waits and timed calls, LateUpdate, systems' LateFrame,
    // end-of-frame waits, deferred destroys, pending scene load, systems' EndFrame, preferences flush.
    void Step(float dt);

    // ---- facilities ----
    const std::string& name() const { return options_.name; }
    const std::string& dataDir() const { return dataDir_; }
    Time& time() { return time_; }
    Scheduler& scheduler() { return *scheduler_; }
    SceneManager& sceneManager() { return *sceneManager_; }
    Random& random() { return random_; }
    Log& log() { return *log_; }
    PlayerPrefs& prefs() { return *prefs_; }
    Input& input() { return *input_; }
    Cursor& cursor() { return *cursor_; }
    Screen& screen() { return *screen_; }
    Application& application() { return *application_; }
    QualitySettings& quality() { return *quality_; }
    Clipboard& clipboard() { return *clipboard_; }
    WorkerPool& workers() { return *workers_; }
    const std::shared_ptr<MainThreadQueue>& mainThreadQueue() const { return mainThreadQueue_; }
    // Expires when the App is destroyed (for work that may finish after it).
    std::weak_ptr<App*> aliveToken() const { return aliveToken_; }

    // ---- per-App slots: a class's "static" state lives here, created on first use ----
    template <class T>
    T& Slot() {
        auto it = slots_.find(std::type_index(typeid(T)));
        if (it == slots_.end()) {
            auto holder = std::make_unique<SlotHolder<T>>();
            T& value = holder->value;
            slotOrder_.push_back(holder.get());
            slots_.emplace(std::type_index(typeid(T)), std::move(holder));
            return value;
        }
        return static_cast<SlotHolder<T>*>(it->second.get())->value;
    }
    // The registered instance of a class (a Ref: empty once that instance is destroyed).
    template <class T>
    Ref<T>& Instance() {
        return Slot<InstanceSlot<T>>().ref;
    }

    // ---- systems ----
    template <class T>
    T& System(int order = 0) {
        auto it = systemIndex_.find(std::type_index(typeid(T)));
        if (it != systemIndex_.end()) return *static_cast<T*>(it->second);
        auto system = std::make_unique<T>(*this);
        T& ref = *system;
        AddSystem(std::move(system), order, std::type_index(typeid(T)));
        return ref;
    }
    template <class T>
    T* FindSystem() {
        auto it = systemIndex_.find(std::type_index(typeid(T)));
        return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // ---- objects ----
    // A new active object in the active scene (under `parent` when given).
    GameObject& CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr);
    // Destroys an object or component at the end of the frame (or after `delay` seconds). Idempotent.
    void Destroy(Object* object, float delay = 0);
    void Destroy(Object& object, float delay = 0) { Destroy(&object, delay); }
    // Moves a root object (with its children) to the persistent scene.
    void DontDestroyOnLoad(GameObject& object);
    Scene& activeScene() { return *activeScene_; }
    Scene& persistentScene() { return *persistentScene_; }

    // Templates ("prefabs"): named builders. Instantiate builds the tree, then runs its Awakes.
    void RegisterTemplate(const std::string& name, ObjectBuilder builder);
    bool HasTemplate(const std::string& name) const { return templates_.count(name) != 0; }
    GameObject& Instantiate(const std::string& templateName, const Vector3& position = {},
                            const Quaternion& rotation = Quaternion::identity(), Transform* parent = nullptr);

    // The first active object with the tag, or null.
    GameObject* FindWithTag(const std::string& tag);
    void FindGameObjectsWithTag(const std::string& tag, std::vector<GameObject*>& out);
    GameObject* Find(const std::string& name);
    // The first live component of type T on an active object in the loaded scenes.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false);
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false);

    // ---- application events ----
    void SetPaused(bool paused);    // OnApplicationPause to every awoken behaviour
    void SetFocused(bool focused);  // OnApplicationFocus
    void NotifyQuit();              // OnApplicationQuit

    // Delays Awake/OnEnable of components created while the returned guard lives, and runs them in
    // creation order when the outermost guard ends (used while building scenes and templates).
    class BuildScope {
    public:
        explicit BuildScope(App& app);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        App& app_;
    };

    BehaviourRegistry& behaviours() { return *behaviours_; }

private:
    friend class GameObject;
    friend class SceneManager;
    friend class Behaviour;

    struct SlotBase {
        virtual ~SlotBase() = default;
    };
    template <class T>
    struct SlotHolder : SlotBase {
        T value{};
    };
    template <class T>
    struct InstanceSlot {
        Ref<T> ref;
    };
    struct SystemEntry {
        int order;
        std::unique_ptr<AppSystem> system;
    };
    struct DelayedDestroy {
        std::shared_ptr<ObjectHandle> target;
        float at;
    };

    void AddSystem(std::unique_ptr<AppSystem> system, int order, std::type_index type);
    // Awake (and OnEnable when enabled) now, or when the outermost BuildScope ends.
    void AwakeOrDefer(Behaviour& behaviour);
    void AwakeNow(Behaviour& behaviour);
    GameObject& CreateIn(Scene& scene, std::string name, Transform* parent);
    void DestroyPendingObjects();
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void CollectSubtree(GameObject& object, std::vector<GameObject*>& out);
    void UnloadScene(Scene& scene);
    void LoadPendingScene();
    void RunDelayedDestroys();
    template <class F>
    void ForEachObject(bool includeInactive, F&& fn);

    AppOptions options_;
    std::string dataDir_;
    Time time_;
    Random random_;
    float fixedAccumulator_ = 0;
    std::unique_ptr<Log> log_;
    std::shared_ptr<App*> aliveToken_;
    std::shared_ptr<MainThreadQueue> mainThreadQueue_;
    std::unique_ptr<WorkerPool> workers_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<BehaviourRegistry> behaviours_;
    std::unique_ptr<PlayerPrefs> prefs_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Cursor> cursor_;
    std::unique_ptr<Screen> screen_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<QualitySettings> quality_;
    std::unique_ptr<Clipboard> clipboard_;
    std::vector<SystemEntry> systems_;
    std::unordered_map<std::type_index, AppSystem*> systemIndex_;
    std::unordered_map<std::type_index, std::unique_ptr<SlotBase>> slots_;
    std::vector<SlotBase*> slotOrder_;
    std::unique_ptr<Scene> persistentScene_;
    std::unique_ptr<Scene> activeScene_;
    std::unique_ptr<SceneManager> sceneManager_;
    std::map<std::string, ObjectBuilder> templates_;
    std::vector<Ref<Object>> pendingDestroy_;
    std::vector<DelayedDestroy> delayedDestroy_;
    std::vector<Ref<Behaviour>> deferredAwake_;
    int buildDepth_ = 0;
    bool destroying_ = false;
};

}  // namespace engine

#include "engine/AppFind.h"
