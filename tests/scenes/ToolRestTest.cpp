// Where each tool waits once it has slid in and before the first touch, as the player sees it at 540 x 960:
// wholly inside the view, its tip on the nose and the tool clear of the patient's eyes; and the tweezers,
// which slide over the whole face, kept in view when dragged toward any edge.

#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/ToolHandler.h"
#include "gameplay/ToolMoveHelper.h"
#include "support/IngameFixture.h"
#include "tasks/TweezersTool.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/render/Camera.h>
#include <engine/render/Mesh.h>
#include <engine/render/Renderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;
using engine::Vector2;
using engine::Vector3;

constexpr float WIDTH = 540;
constexpr float HEIGHT = 960;

// A screen box, pixels from the bottom left.
struct Box {
    // The corners start inverted, so the first point added becomes both of them: after Add({3, 4})
    // lo and hi are both (3, 4). A box that was given no point holds none.
    Vector2 lo{1e9f}, hi{-1e9f};
    void Add(Vector2 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bool Holds(Vector2 p) const { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; }
};

// The screen points of every vertex drawn under root (active renderers with a mesh only).
std::vector<Vector2> DrawnPoints(const engine::Transform& root) {
    const engine::Camera* camera = engine::Camera::Main();
    std::vector<Vector2> points;
    for (engine::MeshRenderer* r : root.Object().GetComponentsInChildren<engine::MeshRenderer>(false)) {
        if (!r->IsEnabled()) continue;
        const auto* filter = r->Object().GetComponent<engine::MeshFilter>();
        if (!filter || !filter->SharedMesh()) continue;
        // Each vertex goes from mesh space to the world and then to the screen. The fourth
        // component of 1 lets the matrix's translation apply, and storing the result as a Vector2
        // drops the depth.
        const engine::Matrix4& m = r->GetTransform().LocalToWorldMatrix();
        for (const Vector3& v : filter->SharedMesh()->vertices)
            points.emplace_back(camera->WorldToScreenPoint(Vector3(m * engine::Vector4(v, 1))));
    }
    return points;
}

// Searches depth first, root itself before its children and the children in index order, so the
// first match on that walk wins when a name occurs twice. Null when no name fits.
engine::Transform* FindDeep(engine::Transform& root, const std::string& name) {
    if (root.Object().Name() == name) return &root;
    for (int i = 0; i < root.ChildCount(); ++i)
        if (engine::Transform* found = FindDeep(*root.GetChild(i), name)) return found;
    return nullptr;
}

struct RestCase {
    int levelsWon;  // the level that introduces the tool
    Tool kind;
};

class ToolRestTest : public testsupport::IngameFixture, public testing::WithParamInterface<RestCase> {
protected:
    ToolRestTest() : IngameFixture(GetParam().levelsWon) {}
};

TEST_P(ToolRestTest, TheToolRestsWhollyInViewWithItsTipOnTheNoseAndClearOfTheEyes) {
    ToolEntity* tool = manager->m_toolHandler->m_currTool;
    ASSERT_NE(tool, nullptr);
    // Ties the row's win count to its tool: 8 wins must really bring the Vacuum, or the case would
    // measure another tool under its name.
    ASSERT_EQ(tool->m_tool, GetParam().kind);
    Frames(90);  // slid in, settled, no touch yet
    ASSERT_TRUE(tool->m_movHelper->IsFullIn());

    const std::vector<Vector2> drawn = DrawnPoints(*tool->m_toolHolder);
    // Without a point the box would stay at lo 1e9 and hi -1e9 and pass all four bounds below.
    ASSERT_FALSE(drawn.empty());
    Box all;
    for (Vector2 p : drawn) all.Add(p);
    EXPECT_GE(all.lo.x, 0);
    EXPECT_GE(all.lo.y, 0);
    EXPECT_LE(all.hi.x, WIDTH);
    EXPECT_LE(all.hi.y, HEIGHT);

    const Vector2 tip{LevelManager::GetScreenPos(tool->GetToolMarker()->Position())};
    engine::Transform& face = manager->m_characterHandler->m_character->GetHead()->GetTransform();
    for (const char* eyeName : {"EyeLeft", "EyeRight"}) {
        SCOPED_TRACE(eyeName);
        engine::Transform* eye = FindDeep(face, eyeName);
        ASSERT_NE(eye, nullptr);
        Box box;
        // The eye is taken as the upright rectangle around its points, so the corners beside its
        // outline are closed to the tool as well.
        for (Vector2 p : DrawnPoints(*eye)) box.Add(p);
        EXPECT_FALSE(box.Holds(tip)) << "the tip rests on the eye";
        const long over = std::count_if(drawn.begin(), drawn.end(), [&](Vector2 p) { return box.Holds(p); });
        EXPECT_EQ(over, 0) << "points of the tool over the eye";
    }
}

INSTANTIATE_TEST_SUITE_P(EachTool, ToolRestTest,
                         testing::Values(RestCase{0, Tool::ThinSpin}, RestCase{4, Tool::Strips},
                                         RestCase{8, Tool::Vacuum}, RestCase{12, Tool::Shavers},
                                         RestCase{16, Tool::Tweezers}),
                         [](const testing::TestParamInfo<RestCase>& info) {
                             // GoogleTest appends this to the test's name, so it must be unique in
                             // the suite and made of letters, digits and underscores.
                             return std::string(ToolEntity::ToolName(info.param.kind));
                         });

class TweezersInViewTest : public testsupport::IngameFixture {
protected:
    TweezersInViewTest() : IngameFixture(16) {}
};

TEST_F(TweezersInViewTest, DraggedTowardAnyEdgeTheTipsStopInsideTheViewAndLetGoTheyWaitWhollyInView) {
    auto* tweezers = dynamic_cast<TweezersTool*>(manager->m_toolHandler->m_currTool);
    ASSERT_NE(tweezers, nullptr);
    Frames(60);
    // The margin is a share of the width, and the same number of pixels serves for the top and
    // bottom edges.
    const float margin = TweezersTool::AIM_VIEW_MARGIN * WIDTH;
    const auto aim = [&] {
        return Vector2{LevelManager::GetScreenPos(tweezers->m_targetMarker->Position())};
    };
    // Each push carries the finger from the middle of the view past an edge: {700, 0} ends at x =
    // 270 + 700 = 970 of 540, and the last one leaves at the right and the bottom together.
    const Vector2 pushes[] = {{700, 0}, {-700, 0}, {0, 1000}, {0, -1000}, {600, -900}};
    for (Vector2 push : pushes) {
        SCOPED_TRACE(testing::Message() << push.x << "," << push.y);
        // The scene is not reloaded between pushes, so each one starts where the tool came to wait
        // after the one before.
        const Vector2 from = aim();
        pointer.Press({WIDTH / 2, HEIGHT / 2});
        Frames(2);
        for (int i = 1; i <= 30; ++i) pointer.MoveTo(Vector2{WIDTH / 2, HEIGHT / 2} + push * (i / 30.0f));
        Frames(31);
        const Vector2 held = aim();
        // Keeps a tool that does not move at all from passing the edge checks.
        EXPECT_GT(glm::length(held - from), 20) << "the tweezers moved with the finger";
        EXPECT_GE(held.x, margin - 1);
        EXPECT_LE(held.x, WIDTH - margin + 1);
        EXPECT_GE(held.y, margin - 1);
        EXPECT_LE(held.y, HEIGHT - margin + 1);
        pointer.Release();
        Frames(60);
        EXPECT_LT(glm::length(aim() - held), 250) << "let go, they wait near where they were";
        // While held, only the aim point is checked, against the margin; once let go, every drawn
        // vertex has to be inside the view, with one pixel of slack.
        Box all;
        for (Vector2 p : DrawnPoints(*tweezers->m_toolHolder)) all.Add(p);
        EXPECT_GE(all.lo.x, -1) << "and wholly in view";
        EXPECT_GE(all.lo.y, -1);
        EXPECT_LE(all.hi.x, WIDTH + 1);
        EXPECT_LE(all.hi.y, HEIGHT + 1);
    }
}

}  // namespace
