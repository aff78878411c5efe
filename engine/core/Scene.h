#pragma once
// Named scenes, built by registered builder functions, loaded singly or additively.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;
class Scene;

enum class LoadSceneMode { Single, Additive };

// One loaded scene: its name and the root objects that live in it.
class Scene {
public:
    const std::string& Name() const { return m_name; }
    bool IsLoaded() const { return m_loaded; }
    std::vector<SceneObject*> RootObjects() const;  // in creation order, pending ones included
    int Handle() const { return m_handle; }

private:
    friend class Engine;
    friend class SceneManager;
    friend class SceneObject;
    std::string m_name;
    int m_handle = 0;
    bool m_loaded = true;
    bool m_persistent = false;  // the scene of objects that survive loads
    std::vector<SceneObject*> m_roots;
};

// A background scene load, polled once a frame.
class AsyncOperation {
public:
    float Progress() const { return m_progress; }  // 0 → 0.9 while loading, 1 when active
    bool IsDone() const { return m_done; }
    bool AllowSceneActivation() const { return m_allow; }
    void SetAllowSceneActivation(bool allow);  // activates the frame after it is allowed
    void OnCompleted(std::function<void(AsyncOperation&)> callback);  // runs at once when already done

private:
    friend class Engine;
    friend class SceneManager;
    std::string m_sceneName;
    LoadSceneMode m_mode = LoadSceneMode::Single;
    float m_progress = 0;
    bool m_done = false;
    bool m_allow = true;
    int64_t m_allowedFrame = 0;
    std::vector<std::function<void(AsyncOperation&)>> m_completed;
};

// The scene registry and loader of the running engine.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;  // creates the scene's objects
    using LoadedListener = std::function<void(Scene&, LoadSceneMode)>;

    static void Register(std::string name, Builder builder);  // replaces a builder of the same name
    static bool IsRegistered(const std::string& name);
    static bool LoadScene(const std::string& name,
                          LoadSceneMode mode = LoadSceneMode::Single);  // false: unknown
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static bool UnloadScene(const std::string& name);  // at the end of the frame; false: not loaded
    static Scene* GetActiveScene();                    // where new root objects go
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(const std::string& name);       // a loaded scene, or nullptr
    static std::vector<Scene*> LoadedScenes();                   // persistent scene excluded
    static int AddSceneLoadedListener(LoadedListener listener);  // returns an id for removal
    static void RemoveSceneLoadedListener(int id);
    static void SetAsyncLoadFrames(int frames);  // frames an async load takes to reach 0.9
};

}  // namespace engine
