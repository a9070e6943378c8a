// Particle emitters: bursts and rates emit, particles die at the end of their life, emission ends
// with a non-looping cycle, and the same seed gives the same particles.
#include <gtest/gtest.h>

#include "engine/render/particles.h"
#include "engine/render/render_extract.h"
#include "tests/render/render_fixture.h"

namespace sr::test {
namespace {

struct EmitCase {
    const char* name;
    int burst;
    float rate;
    float lifetime;
    float duration;
    bool looping;
    // (time, live particles) checkpoints, frames of 0.1 s from play().
    std::vector<std::pair<float, int>> alive;
    bool playingAtEnd;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const EmitCase& c, std::ostream* os) { *os << c.name; }
};

const EmitCase kEmitCases[] = {
    // A burst of 60 at 0 living 1.2 s: all out at once, all gone after their life.
    {"burst_then_die_out", 60, 0, 1.2f, 1.0f, false, {{0.1f, 60}, {1.1f, 60}, {1.4f, 0}, {2.0f, 0}}, false},
    // 40 a second for 1.5 s, living 0.4 s: about 16 alive while emitting, none 0.4 s after it stops.
    {"rate_then_die_out", 0, 40, 0.4f, 1.5f, false, {{0.1f, 4}, {1.0f, 16}, {1.5f, 16}, {2.0f, 0}}, false},
    // Looping with a burst each cycle: emission never ends.
    {"looping_bursts_repeat", 5, 0, 0.25f, 0.5f, true, {{0.1f, 5}, {0.4f, 0}, {0.6f, 5}, {3.05f, 5}}, true},
};

class Emission : public ::testing::TestWithParam<EmitCase> {};

TEST_P(Emission, EmitsAndDiesOutOnSchedule) {
    const EmitCase& c = GetParam();
    RenderWorld w;
    auto* e = w.world->createObject("FinishGemCollect")->addComponent<ParticleEmitter>();
    e->playOnAwake = false;
    e->looping = c.looping;
    e->duration = c.duration;
    e->rateOverTime = c.rate;
    if (c.burst) e->bursts = {{0.0f, c.burst}};
    e->startLifetime = c.lifetime;
    e->shape = EmitterShape::Sphere;
    e->gravity = 6;
    e->play();
    double t = 0;
    for (auto [at, count] : c.alive) {
        while (t + 1e-6 < at) {
            w.world->frame(0.1f);
            t += 0.1;
        }
        EXPECT_NEAR(double(e->particleCount()), double(count), 1.0) << "at " << at << " s";
        render::RenderList list;
        buildRenderList(*w.world, list);
        EXPECT_EQ(list.particles.size(), e->particleCount());
    }
    EXPECT_EQ(e->isPlaying(), c.playingAtEnd);
}

INSTANTIATE_TEST_SUITE_P(Emitters, Emission, ::testing::ValuesIn(kEmitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParticleEmitter, PlayAndStopReachChildEmittersUnlessToldNot) {
    RenderWorld w;
    GameObject* root = w.world->createObject("Effect");
    auto* parent = root->addComponent<ParticleEmitter>();
    auto* child = w.world->createObject("Sparks", &root->transform())->addComponent<ParticleEmitter>();
    // Both started on creation (play on awake): begin from stopped ones.
    parent->stop(true, true);
    parent->play(false);
    EXPECT_TRUE(parent->isEmitting());
    EXPECT_FALSE(child->isEmitting());
    parent->play();
    EXPECT_TRUE(child->isEmitting());
    w.world->frame(0.5f);
    EXPECT_GT(child->particleCount(), 0u);
    parent->stop();
    EXPECT_FALSE(parent->isEmitting() || child->isEmitting());
    EXPECT_GT(child->particleCount(), 0u) << "stopping lets live particles finish";
}

TEST(ParticleEmitter, TheSameWorldSeedGivesTheSameParticles) {
    auto run = [](int seed) {
        RenderWorld w;
        w.world->random().seed(seed);
        auto* e = w.world->createObject("Burst")->addComponent<ParticleEmitter>();
        e->bursts = {{0.0f, 20}};
        e->rateOverTime = 0;
        e->play();
        for (int i = 0; i < 5; ++i) w.world->frame(0.1f);
        render::RenderList list;
        buildRenderList(*w.world, list);
        std::vector<glm::vec3> out;
        for (auto& p : list.particles) out.push_back(p.position);
        return out;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST(ParticleEmitter, LocalParticlesFollowTheEmitterAndWorldOnesStayBehind) {
    for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
        RenderWorld w;
        GameObject* o = w.world->createObject("SpeedLines");
        auto* e = o->addComponent<ParticleEmitter>();
        e->simulationSpace = space;
        e->startSpeed = 0;
        e->shape = EmitterShape::Box;
        e->shapeSize = glm::vec3(0.0f);
        e->rateOverTime = 0;
        e->bursts = {{0.0f, 1}};
        e->play();
        w.world->frame(0.1f);
        o->transform().setPosition({0, 0, 10});
        render::RenderList list;
        buildRenderList(*w.world, list);
        ASSERT_EQ(list.particles.size(), 1u);
        EXPECT_NEAR(list.particles[0].position.z, space == SimulationSpace::Local ? 10.0f : 0.0f, 1e-4);
    }
}

}  // namespace
}  // namespace sr::test
