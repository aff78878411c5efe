/*
 * Checks two small components that act once and then stay out of the way. The first guards a
 * set-up step with a flag, so the step runs once until the flag is raised again. The second
 * compares its platform value when it wakes and deactivates its object if the value does not fit.
 * Helper components count set-ups and enables, so the tests can tell whether something ran and not
 * only how it ended.
 */
#include "framework/TavOnValidate.h"
#include "framework/TavPlatform.h"

#include <engine/core/Engine.h>

#include <gtest/gtest.h>

using Tav::TavOnValidate;
using Tav::TavPlatform;

namespace {

// Counts how often its one-time set-up runs.
class Authored : public TavOnValidate {
public:
    int setUps = 0;

    bool OnValidate() override {
        // The base call decides whether the set-up is due. Returning early on false keeps the
        // counter in step with the set-ups that really run.
        if (!TavOnValidate::OnValidate()) return false;
        ++setUps;
        return true;
    }
};

// Notes whether its object ever became enabled.
class Watcher : public engine::Component {
public:
    int enables = 0;

protected:
    void OnEnable() override { ++enables; }
};

}  // namespace

TEST(TavOnValidate, TheSetUpRunsOncePerArming) {
    engine::Engine engine;
    auto* authored = engine::CreateObject("authored")->AddComponent<Authored>();
    EXPECT_TRUE(authored->OnValidate());
    EXPECT_FALSE(authored->OnValidate());
    EXPECT_FALSE(authored->OnValidate());
    EXPECT_EQ(authored->setUps, 1);

    // Running the set-up lowers the flag, so raising it by hand allows exactly one more run.
    authored->m_validate = true;
    EXPECT_TRUE(authored->OnValidate());
    EXPECT_FALSE(authored->OnValidate());
    EXPECT_EQ(authored->setUps, 2);
}

TEST(TavOnValidate, ADisarmedComponentSkipsTheSetUp) {
    engine::Engine engine;
    auto* authored = engine::CreateObject("authored")->AddComponent<Authored>();
    authored->m_validate = false;
    EXPECT_FALSE(authored->OnValidate());
    EXPECT_EQ(authored->setUps, 0);
}

TEST(TavPlatform, KeepsItsObjectOnlyForAndroidOrNoPlatform) {
    struct Case {
        const char* what;
        TavPlatform::OS os;
        bool active;
    };
    const Case cases[] = {
        {"no platform", TavPlatform::OS::Invalid, true},
        {"android", TavPlatform::OS::Android, true},
        {"ios", TavPlatform::OS::iOS, false},
        {"unknown value", static_cast<TavPlatform::OS>(7), false},
        {"negative value", static_cast<TavPlatform::OS>(-1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new engine, so no objects carry over from the case before.
        engine::Engine engine;
        engine::SceneObject* object = engine::CreateObject("badge");
        engine::SceneObject* child = engine::CreateObject("label", &object->GetTransform());
        auto* watcher = child->AddComponent<Watcher>();
        // The platform is passed in while the component is being added, because the decision is
        // already checked on the next line, with no frame run in between.
        object->AddComponent<TavPlatform>(c.os);
        EXPECT_EQ(object->ActiveSelf(), c.active);
        EXPECT_EQ(child->ActiveInHierarchy(), c.active);
        // The child's own component must follow the parent: switching off the badge has to silence
        // everything beneath it.
        EXPECT_EQ(watcher->IsActiveAndEnabled(), c.active);
    }
}

TEST(TavPlatform, DecidesWhenASceneBuiltWithItWakes) {
    engine::Engine engine;
    engine::SceneManager::Register("Shop", [](engine::Scene&) {
        engine::SceneObject* badge = engine::CreateObject("ios-badge");
        // The platform component is added before the watcher. It switches the object off during
        // waking, so the watcher's OnEnable is never reached and its count stays 0.
        badge->AddComponent<TavPlatform>(TavPlatform::OS::iOS);
        badge->AddComponent<Watcher>();
    });
    ASSERT_TRUE(engine::SceneManager::LoadScene("Shop"));
    // The argument true includes inactive objects; without it the search would miss the watcher on
    // the switched-off badge.
    auto* watcher = engine::FindObjectOfType<Watcher>(true);
    ASSERT_NE(watcher, nullptr);
    EXPECT_FALSE(watcher->Object().ActiveSelf());
    EXPECT_EQ(watcher->enables, 0) << "the platform check wakes first and darkens the object";
}
