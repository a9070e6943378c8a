// The set-up a stack of cubes needs: cubes carried under a moving holder, each a simulated body
// free only to fall. A cube that runs head-on into a wall is taken off the holder (as game code
// does on collision enter) and stays at the wall; the cubes above fall onto what is below.

#include "tests/physics/physics_scene.h"

namespace sr::test {
namespace {

// Leaves the holder when it runs head-on into a wall.
class StackCube : public Component {
public:
    bool dropped = false;
    glm::vec3 normal{0.0f};
    void onCollisionEnter(const Collision& c) override {
        if (dropped || !c.gameObject->compareTag("Wall") || c.contacts.empty()) return;
        if (glm::dot(c.contacts[0].normal, transform().forward()) < 0.0f) {
            dropped = true;
            normal = c.contacts[0].normal;
            transform().setParent(nullptr, true);
        }
    }
};

struct StackCase {
    std::string name;
    float speed;       // holder speed, units per second
    float startZ;      // where the holder starts (moves the step phase at which cubes meet the wall)
    float turnDegrees; // the holder's heading
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }
};

class StackScene : public PhysicsScene, public ::testing::WithParamInterface<StackCase> {
protected:
    StackScene() { TypeBuilder<StackCube>(registry, "StackCube"); }
};

TEST_P(StackScene, TwoLowerCubesStayAtAWallTwoCubesHighAndTheThirdRidesOnAndSettlesOntoTheHolder) {
    const StackCase& k = GetParam();
    const glm::quat heading = glm::angleAxis(glm::radians(k.turnDegrees), glm::vec3(0, 1, 0));
    const glm::vec3 fwd = heading * glm::vec3(0, 0, 1);
    // Ground on its own layer; the holder's platform does not meet it, walls or the ground.
    GameObject* ground = box("Ground", glm::vec3(0, -0.5f, 0), glm::vec3(200, 1, 200), kGround);
    (void)ground;
    GameObject* wall = box("Wall", fwd * 6.0f + glm::vec3(0, 1.0f, 0), glm::vec3(4, 2, 0.5f), kObstacle);
    wall->transform().setRotation(heading);
    wall->setTag("Wall");

    GameObject* holder = box("Holder", fwd * k.startZ + glm::vec3(0, -0.05f, 0), glm::vec3(1.2f, 0.1f, 1.2f), kPlayer);
    holder->transform().setRotation(heading);
    body(holder, /*kinematic*/ true);
    holder->addComponent<Mover>()->velocity = fwd * k.speed;
    physics.setLayersCollide(kPlayer, kGround, false);
    physics.setLayersCollide(kPlayer, kObstacle, false);

    std::vector<GameObject*> cubes;
    for (int i = 0; i < 3; ++i) {
        GameObject* c = box("Cube" + std::to_string(i), glm::vec3(0, 0.05f + 0.5f + float(i), 0), glm::vec3(1), kCube,
                            &holder->transform());
        body(c, false,
             RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX |
                 RigidbodyConstraints::FreezePositionZ);
        c->addComponent<StackCube>();
        cubes.push_back(c);
    }
    frames(150);  // 3 s: the holder passes the wall and the top cube has long come down

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cubes[i]->name());
        auto* sc = cubes[i]->getComponent<StackCube>();
        EXPECT_TRUE(sc->dropped);
        EXPECT_EQ(cubes[i]->transform().parent(), nullptr);
        // Held at the wall's face: its centre half a cube before the face, give or take one step.
        const float along = glm::dot(cubes[i]->transform().position(), fwd);
        EXPECT_NEAR(along, 6.0f - 0.25f - 0.5f, k.speed * 0.02f + 0.02f);
        EXPECT_LT(glm::dot(sc->normal, fwd), -0.99f);
    }
    GameObject* top = cubes[2];
    EXPECT_FALSE(top->getComponent<StackCube>()->dropped);
    ASSERT_EQ(top->transform().parent(), &holder->transform());
    const glm::vec3 local = top->transform().localPosition();
    EXPECT_NEAR(local.x, 0.0f, 1e-3f);
    EXPECT_NEAR(local.z, 0.0f, 1e-3f);
    EXPECT_NEAR(local.y, 0.05f + 0.5f, 0.02f);  // resting on the platform
    EXPECT_LT(glm::length(top->getComponent<RigidBody>()->velocity()), 0.05f);
    EXPECT_GT(glm::dot(holder->transform().position(), fwd), 6.0f + 2.0f);
}

// Speeds from a slow start to a full boost, headings along and across the world axes, and the
// holder's start nudged so that the cubes meet the wall at different points of a step.
std::vector<StackCase> stackCases() {
    std::vector<StackCase> out;
    for (float speed : {4.0f, 6.0f, 10.2f})
        for (float heading : {0.0f, 90.0f, 45.0f})
            for (int phase = 0; phase < 6; ++phase)
                out.push_back({"speed" + std::to_string(int(speed * 10)) + "_heading" + std::to_string(int(heading)) +
                                   "_phase" + std::to_string(phase),
                               speed, speed * 0.02f * float(phase) / 6.0f, heading});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Runs, StackScene, ::testing::ValuesIn(stackCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sr::test
