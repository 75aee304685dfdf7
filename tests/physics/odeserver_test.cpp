// The physics server: fixed steps, contacts, rays, notify-only geoms and the
// pose write-back, the world bounds (bodies that are no longer at a finite
// place among what they bring back) and rays cast at the static geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/scriptcmd.h"
#include "physics_fixture.h"

namespace {
using ztest::ScriptCmd;

class OdeServerTest : public PhysicsFixture {};

TEST_F(OdeServerTest, FixedStepTable) {
  struct Case {
    std::vector<float> frames;
    std::vector<int> steps;  // steps after each frame
  } cases[] = {
      {{0.005f}, {0}},
      {{0.01f, 0.01f}, {0, 1}},
      {{0.048f}, {4}},
      {{0.048f, 0.002f}, {4, 5}},
  };
  for (const Case& c : cases) {
    jODEServer* s = static_cast<jODEServer*>(em->NewServer("jodeserver", "table"));
    const int start = s->GetStepCount();
    for (size_t i = 0; i < c.frames.size(); i++) {
      s->Trigger(c.frames[i]);
      EXPECT_EQ(c.steps[i], s->GetStepCount() - start) << "frame " << i;
    }
    em->DelServer("table");
  }
}

TEST_F(OdeServerTest, ASphereDroppedOnAStaticBoxComesToRest) {
  jODEComponent* ground = NewComp("ground", 1);
  ground->AddBox(vector3(10, 1, 10), vector3(0, 0, 0), quaternion(), 0, 0);
  jODEComponent* ball = NewComp("ball", 0, 2.0f);
  ball->AddSphere(0.5f, vector3(0, 0, 0), quaternion(), 0, 0);
  ball->SetFriction(1.0f);
  ground->SetFriction(1.0f);
  jEntity* g = NewEntity("g", vector3(0, 0, 0));
  jEntity* b = NewEntity("b", vector3(0, 3, 0));
  ASSERT_TRUE(g->AddComponent("ground"));
  ASSERT_TRUE(b->AddComponent("ball"));
  // A frame of 0.005 s takes no step but the entity still gets its body's pose.
  em->Trigger(0.005f);
  EXPECT_FLOAT_EQ(3.0f, b->GetPosition().y);
  for (int i = 0; i < 300; i++) em->Trigger(0.02f);
  dBodyID body = static_cast<dBodyID>(b->GetObj(H("physBodyID")));
  ASSERT_NE(nullptr, body);
  // Resting on top: box half height 0.5 plus radius 0.5.
  EXPECT_NEAR(1.0f, b->GetPosition().y, 0.02f);
  EXPECT_LT(zOpendeLayer::BodyGetLinearVel(body).Length(), 0.05f);
  const vector3 bp = zOpendeLayer::BodyGetPosition(body);
  EXPECT_EQ(bp.x, b->GetPosition().x);
  EXPECT_EQ(bp.y, b->GetPosition().y);
  EXPECT_EQ(bp.z, b->GetPosition().z);
  EXPECT_TRUE(zOpendeLayer::BodyGetQuaternion(body).IsEqual(b->GetRot(), 1e-6f));
  // The static ground is put back where it was attached.
  g->SetPosition(vector3(5, 5, 5));
  em->Trigger(0.001f);
  EXPECT_FLOAT_EQ(0.0f, g->GetPosition().y);
}

TEST_F(OdeServerTest, ARayOverTwoStackedBoxesKeepsTheNearerHit) {
  jODEComponent* boxes = NewComp("boxes", 1);
  boxes->AddBox(vector3(2, 1, 2), vector3(0, 0, 0), quaternion(), 0, 0);
  boxes->AddBox(vector3(2, 1, 2), vector3(0, 1, 0), quaternion(), 0, 0);
  jODEComponent* probe = NewComp("probe", 0, 1.0f);
  probe->SetGravityAffected(false);
  jODESensorTemplate t;
  t.handle = H("probeRay");
  t.direction = vector3(0, -1, 0);
  t.length = 10.0f;
  probe->AddSensor(t);
  NewEntity("boxes", vector3(0, 0, 0))->AddComponent("boxes");
  jEntity* p = NewEntity("probe", vector3(0, 5, 0));
  ASSERT_TRUE(p->AddComponent("probe"));
  StepOnce();
  jODESensor* s = static_cast<jODESensor*>(p->GetObj(H("probeRay")));
  ASSERT_NE(nullptr, s);
  EXPECT_TRUE(s->hit);
  // The upper box's top is at 1.5: 3.5 below the ray's start.
  EXPECT_NEAR(3.5f, s->hitDepth, 1e-4f);
  EXPECT_NEAR(1.5f, s->hitPos.y, 1e-4f);
  EXPECT_EQ(nullptr, s->hitBody);
}

TEST_F(OdeServerTest, ANotifyOnlyGeomLetsABodyFallThroughAndKeepsARecord) {
  jODEComponent* trigger = NewComp("trigger", 1);
  trigger->AddBox(vector3(4, 1, 4), vector3(0, 0, 0), quaternion(), 1, 0);
  jODEComponent* ball = NewComp("ball", 0, 1.0f);
  ball->AddSphere(0.5f, vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* tr = NewEntity("trigger", vector3(0, 0, 0));
  jEntity* b = NewEntity("ball", vector3(0, 2, 0));
  tr->AddComponent("trigger");
  b->AddComponent("ball");
  for (int i = 0; i < 60; i++) em->Trigger(0.02f);
  EXPECT_LT(b->GetPosition().y, -3.0f);
  jODECollisionList* cl = static_cast<jODECollisionList*>(tr->GetObj(H("physCollisionList")));
  ASSERT_NE(nullptr, cl);
  ASSERT_FALSE(cl->list.IsEmpty());
  jODECollisionRecord* r = static_cast<jODECollisionRecord*>(cl->list.GetHead()->GetPtr());
  jODEGeomRecord* own = static_cast<jODEGeomRecord*>(zOpendeLayer::GeomGetData(r->ownGeom));
  jODEGeomRecord* other = static_cast<jODEGeomRecord*>(zOpendeLayer::GeomGetData(r->otherGeom));
  EXPECT_EQ(tr, own->entity);
  EXPECT_EQ(b, other->entity);
  // The ball's collision list stays empty: only notify-only geoms keep records.
  EXPECT_EQ(nullptr, b->GetObj(H("physCollisionList")));
}

TEST_F(OdeServerTest, FrictionIsTheMeanOrZero) {
  jODEComponent* ground = NewComp("ground", 1);
  ground->AddBox(vector3(100, 1, 100), vector3(0, 0, 0), quaternion(), 0, 0);
  ground->SetFriction(0.5f);
  jODEComponent* slider = NewComp("slider", 0, 1.0f);
  slider->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  slider->SetFriction(1.0f);
  NewEntity("g", vector3(0, 0, 0))->AddComponent("ground");
  jEntity* s = NewEntity("s", vector3(0, 1.0f, 0));
  s->AddComponent("slider");
  slider->SetTargetEntity(s, true);
  for (int i = 0; i < 20; i++) em->Trigger(0.01001f);
  // Pushed sideways with 6 N on a 1 kg box: mu 0.75 (the mean) holds up to about 7.4 N, 0.5 would not.
  for (int i = 0; i < 20; i++) {
    slider->AddImpulse(vector3(6.0f, 0, 0));
    em->Trigger(0.01001f);
  }
  EXPECT_LT(s->GetPosition().x, 0.01f);
  s->SetF(H("physStaticFriction"), 0.0f);
  for (int i = 0; i < 20; i++) {
    slider->AddImpulse(vector3(6.0f, 0, 0));
    em->Trigger(0.01001f);
  }
  EXPECT_GT(s->GetPosition().x, 0.05f);
  slider->SetTargetEntity(nullptr, true);
}

TEST_F(OdeServerTest, GravityCommands) {
  ScriptCmd(server, "setgravity").F(0).F(-1).F(0).Run();
  EXPECT_FLOAT_EQ(-1.0f, server->GetGravity().y);
  EXPECT_FLOAT_EQ(-1.0f, zOpendeLayer::WorldGetGravity(server->GetWorld()).y);
}

}  // namespace

namespace {

TEST_F(OdeServerTest, TwoNotifyOnlyGeomsReportToBothAndRaysIgnoreEachOther) {
  jODEComponent* a = NewComp("a", 0, 1.0f);
  a->SetGravityAffected(false);
  a->AddSphere(0.5f, vector3(0, 0, 0), quaternion(), 1, 0);
  jODESensorTemplate t;
  t.handle = H("aRay");
  t.direction = vector3(1, 0, 0);
  t.length = 3.0f;
  a->AddSensor(t);
  jODEComponent* b = NewComp("b", 0, 1.0f);
  b->SetGravityAffected(false);
  b->AddSphere(0.5f, vector3(0, 0, 0), quaternion(), 1, 0);
  t.handle = H("bRay");
  t.direction = vector3(-1, 0, 0);
  b->AddSensor(t);
  jEntity* ea = NewEntity("a", vector3(0, 0, 0));
  jEntity* eb = NewEntity("b", vector3(0.8f, 0, 0));
  ea->AddComponent("a");
  eb->AddComponent("b");
  StepOnce();
  for (jEntity* e : {ea, eb}) {
    auto* cl = static_cast<jODECollisionList*>(e->GetObj(H("physCollisionList")));
    ASSERT_NE(nullptr, cl) << e->GetEntityName();
    EXPECT_FALSE(cl->list.IsEmpty());
  }
  // The rays cross each other and pass through the notify-only spheres: no hit.
  EXPECT_FALSE(static_cast<jODESensor*>(ea->GetObj(H("aRay")))->hit);
  EXPECT_FALSE(static_cast<jODESensor*>(eb->GetObj(H("bRay")))->hit);
  // Notify-only pairs make no contacts: the bodies do not push each other apart.
  EXPECT_FLOAT_EQ(0.0f, ea->GetPosition().x);
}

TEST_F(OdeServerTest, JointedLimbsDoNotCollideWithEachOtherOrTheirBody) {
  jODEComponent* c = NewComp("doll", 0, 1.0f);
  c->SetGravityAffected(false);
  c->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  const int limb = c->AddUJointLimb(0, vector3(0, -0.8f, 0), quaternion(), vector3(0, -0.4f, 0));
  c->SetTargetLimb(limb);
  c->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  c->SetTargetLimb(0);
  jEntity* e = NewEntity("doll", vector3(0, 5, 0));
  ASSERT_TRUE(e->AddComponent("doll"));
  // The two boxes overlap by 0.2 but are joined: no contact pushes them apart.
  for (int i = 0; i < 3; i++) StepOnce();
  c->SetTargetEntity(e, true);
  EXPECT_LT(zOpendeLayer::BodyGetLinearVel(c->GetTempBody()).Length(), 1e-4f);
  c->SetTargetEntity(nullptr, true);
}

TEST_F(OdeServerTest, AWorldScriptBuildsAndDropsACrate) {
  Tcl("set c /sys/servers/entity/components/crate\n"
      "/sys/servers/entity.newcomponent jodecomponent crate\n"
      "$c.setphystype 0\n"
      "$c.setmass 1 1 1 2\n"
      "$c.setfriction 0.5\n"
      "$c.addbox 1 1 1 0 0 0 0 0 0 1 0\n");
  EXPECT_FLOAT_EQ(2.0f, std::stof(Tcl("/sys/servers/entity/components/crate.getmass")));
  jEntity* e = NewEntity("crate", vector3(0, 10, 0));
  ASSERT_TRUE(e->AddComponent("crate"));
  for (int i = 0; i < 10; i++) em->Trigger(0.02f);
  EXPECT_LT(e->GetPosition().y, 10.0f);
  Tcl("/sys/servers/entity/servers/physics.setgravity 0 0 0");
  float g[3] = {1, 1, 1};
  ASSERT_EQ(3, sscanf(Tcl("/sys/servers/entity/servers/physics.getgravity").c_str(), "%f %f %f", &g[0], &g[1], &g[2]));
  EXPECT_EQ(0.0f, g[0]);
  EXPECT_EQ(0.0f, g[1]);
  EXPECT_EQ(0.0f, g[2]);
}

}  // namespace

namespace {

// Without bounds nothing is held: a ball thrown off a small ground falls on without end (as before). With them,
// what moves stays inside the box (its speed outwards taken away, ragdoll limbs too), and what falls below the
// floor is put back at rest where it started, every time, with one log line for the entity.
TEST_F(OdeServerTest, WorldBoundsHoldBodiesInsideAndReturnWhatFallsBelowTheFloor) {
  jODEComponent* ground = NewComp("ground", 1);
  ground->AddBox(vector3(40, 1, 40), vector3(0, -0.5f, 0), quaternion(), 0, 0);
  ASSERT_TRUE(NewEntity("ground", vector3(0, 0, 0))->AddComponent("ground"));
  jODEComponent* ball = NewComp("ball", 0, 1.0f);
  ball->AddSphere(0.5f, vector3(0, 0, 0), quaternion(), 0, 0);
  // A ghost: its geom only reports, so it falls through the ground.
  jODEComponent* ghost = NewComp("ghost", 0, 1.0f);
  ghost->AddSphere(0.5f, vector3(0, 0, 0), quaternion(), 1, 0);
  // A doll with a limb hanging under its main body, weightless, thrown sideways.
  jODEComponent* doll = NewComp("doll", 0, 1.0f);
  doll->SetGravityAffected(false);
  doll->AddBox(vector3(0.5f, 0.5f, 0.5f), vector3(0, 0, 0), quaternion(), 0, 0);
  const int limb = doll->AddUJointLimb(0, vector3(0, -0.6f, 0), quaternion(), vector3(0, -0.3f, 0));
  doll->SetTargetLimb(limb);
  doll->AddBox(vector3(0.5f, 0.5f, 0.5f), vector3(0, 0, 0), quaternion(), 0, 0);
  doll->SetTargetLimb(0);

  struct Throw {
    const char* comp;
    vector3 start, velocity;
  };
  const Throw throws[] = {
      {"ball", vector3(0, 0.5f, 0), vector3(30, 0, 0)},
      {"ball", vector3(0, 0.5f, 0), vector3(0, 0, -30)},
      {"doll", vector3(0, 3, 0), vector3(-30, 0, 25)},
      {"ghost", vector3(2, 3, 2), vector3(0, 0, 0)},
  };
  const vector3 lo(-10, -20, -10), hi(10, 0, 10);
  for (bool bounded : {false, true}) {
    SCOPED_TRACE(bounded ? "bounded" : "unbounded");
    if (bounded) {
      ASSERT_EQ("true", Tcl("/sys/servers/entity/servers/physics.setworldbounds -10 -10 10 10 -20"));
      ASSERT_TRUE(server->HasWorldBounds());
    }
    this->log.text.clear();
    std::vector<jEntity*> es;
    for (const Throw& t : throws) {
      jEntity* e = NewEntity(t.comp, t.start);
      ASSERT_TRUE(e->AddComponent(t.comp));
      jODEComponent* c = static_cast<jODEComponent*>(em->GetComponents()->Find(t.comp));
      c->SetTargetEntity(e, true);
      zOpendeLayer::BodySetLinearVel(c->GetTempBody(), t.velocity);
      c->SetTargetEntity(nullptr, true);
      es.push_back(e);
    }
    float lowest = 0.0f;
    bool inside = true;
    for (int i = 0; i < 400; i++) {
      em->Trigger(0.02f);
      for (size_t k = 0; k < es.size(); k++) {
        const vector3 p = es[k]->GetPosition();
        inside = inside && p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z;
        if (k != 3) lowest = std::min(lowest, p.y);
        if (bounded) {
          EXPECT_GE(p.y, lo.y) << throws[k].comp << " step " << i;
        }
      }
    }
    const int returns = es[3]->GetI(H("physReturnCount"));
    size_t lines = 0;
    for (size_t at = this->log.text.find("fell below the world"); at != std::string::npos;
         at = this->log.text.find("fell below the world", at + 1))
      lines++;
    if (!bounded) {
      EXPECT_FALSE(inside) << "thrown out of the box";
      EXPECT_LT(lowest, -100.0f) << "fallen off the ground";
      EXPECT_EQ(0, returns);
      EXPECT_EQ(0u, lines);
    } else {
      EXPECT_TRUE(inside);
      EXPECT_GT(lowest, -1.0f) << "the balls stay on the ground";
      // Held at the edge they stop there: 30 a second outwards is gone.
      EXPECT_NEAR(10.0f, es[0]->GetPosition().x, 0.01f);
      EXPECT_NEAR(-10.0f, es[1]->GetPosition().z, 0.01f);
      doll->SetTargetEntity(es[2], true);
      doll->SetTargetLimb(limb);
      const vector3 limbAt = zOpendeLayer::BodyGetPosition(doll->GetTempBody());
      doll->SetTargetLimb(0);
      doll->SetTargetEntity(nullptr, true);
      EXPECT_TRUE(limbAt.x >= -10.0f && limbAt.x <= 10.0f && limbAt.z >= -10.0f && limbAt.z <= 10.0f)
          << "the doll's limb at " << limbAt.x << " " << limbAt.z;
      EXPECT_GT(std::max(std::fabs(es[2]->GetPosition().x), std::fabs(es[2]->GetPosition().z)), 9.0f)
          << "the doll went to the edge";
      // 8 s of falling from 3 through a floor at -20 (about 2.3 s each): returned each time, said once.
      EXPECT_GE(returns, 3);
      EXPECT_EQ(1u, lines) << this->log.text;
      EXPECT_TRUE(this->log.Has("brought back to where it started (2.00, 3.00, 2.00)")) << this->log.text;
    }
    for (jEntity* e : es) em->DelEntity(e->GetEntityUID());
  }
  // Bounds that are no box are refused; clearing turns them off.
  EXPECT_EQ("false", Tcl("/sys/servers/entity/servers/physics.setworldbounds 5 -10 5 10 -20"));
  EXPECT_TRUE(this->log.Has("are not a box"));
  char on[8] = "";
  float b[5] = {0, 0, 0, 0, 0};
  ASSERT_EQ(6, sscanf(Tcl("/sys/servers/entity/servers/physics.getworldbounds").c_str(), "%7s %f %f %f %f %f", on, &b[0],
                      &b[1], &b[2], &b[3], &b[4]));
  EXPECT_STREQ("true", on) << "the refused bounds left the last ones";
  const float want[5] = {-10, -10, 10, 10, -20};
  for (int i = 0; i < 5; i++) EXPECT_EQ(want[i], b[i]) << i;
  Tcl("/sys/servers/entity/servers/physics.clearworldbounds");
  EXPECT_FALSE(server->HasWorldBounds());
}

// Under bounds, a body thrown beyond the reach of a float (an impulse of 3e38 on a body of a millionth, by script)
// is no longer at a finite place in the entity's terms: it is brought back at rest with all its bodies, to where it
// started, or (astray from its very first step) to where it was made; each entity says so once.
TEST_F(OdeServerTest, UnderBoundsABodyBeyondAFinitePlaceIsBroughtBackAtRestAndSaidOnce) {
  for (const char* name : {"ball", "doll"}) {
    jODEComponent* c = NewComp(name, 0, 1.0f);
    c->SetGravityAffected(false);
    c->AddBox(vector3(0.5f, 0.5f, 0.5f), vector3(0, 0, 0), quaternion(), 0, 0);
  }
  jODEComponent* doll = static_cast<jODEComponent*>(em->GetComponents()->Find("doll"));
  const int limb = doll->AddUJointLimb(0, vector3(0, -0.6f, 0), quaternion(), vector3(0, -0.3f, 0));
  ASSERT_EQ("true", Tcl("/sys/servers/entity/servers/physics.setworldbounds -10 -10 10 10 -20"));
  struct Case {
    const char* comp;
    vector3 made;       // where the entity is made
    int stepsFirst;     // steps before the throw
    int limb;           // the body thrown (0 the main body)
    const char* force;  // the impulse
    const char* where;  // what the log line says
  } cases[] = {
      {"ball", vector3(1, 2, 3), 3, 0, "0 3e38 0", "where it started (1.00, 2.00, 3.00)"},
      {"ball", vector3(-4, 1, 5), 0, 0, "0 -3e38 0", "where it was made (-4.00, 1.00, 5.00)"},
      {"ball", vector3(4, 1, -5), 2, 0, "3e38 0 3e38", "where it started (4.00, 1.00, -5.00)"},
      {"doll", vector3(2, 3, -2), 2, limb, "0 3e38 3e38", "where it started (2.00, 3.00, -2.00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.comp) + " body " + std::to_string(c.limb) + " thrown " + c.force);
    this->log.text.clear();
    jEntity* e = NewEntity(c.comp, c.made);
    ASSERT_TRUE(e->AddComponent(c.comp));
    jODEComponent* comp = static_cast<jODEComponent*>(em->GetComponents()->Find(c.comp));
    for (int i = 0; i < c.stepsFirst; i++) StepOnce();
    const std::string path = "/sys/servers/entity/components/" + std::string(c.comp);
    // Twice thrown: brought back both times, said once.
    for (int round = 0; round < 2; round++) {
      Tcl(path + ".settargetentity " + e->GetFullName().Get() + "; " + path + ".settargetlimb " + std::to_string(c.limb) +
          "; " + path + ".setmass 1 1 1 0.000001; " + path + ".addimpulse " + c.force + "; " + path + ".settargetlimb 0");
      comp->SetTargetEntity(nullptr, true);
      StepOnce();
      const vector3 p = e->GetPosition();
      EXPECT_NEAR(c.made.x, p.x, 1e-4f) << "round " << round;
      EXPECT_NEAR(c.made.y, p.y, 1e-4f) << "round " << round;
      EXPECT_NEAR(c.made.z, p.z, 1e-4f) << "round " << round;
      // Every body finite, beside its entity, at rest and awake.
      comp->SetTargetEntity(e, true);
      for (int l : {0, limb}) {
        if (l && e->GetObj(H("physLimbList")) == nullptr) continue;
        comp->SetTargetLimb(l);
        dBodyID body = comp->GetTempBody();
        const vector3 at = zOpendeLayer::BodyGetPosition(body);
        const quaternion q = zOpendeLayer::BodyGetQuaternion(body);
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << "body " << l;
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << "body " << l;
        EXPECT_LT((at - p).Length(), 2.0f) << "body " << l << " with its entity";
        EXPECT_EQ(0.0f, zOpendeLayer::BodyGetLinearVel(body).Length()) << "body " << l;
        EXPECT_EQ(0.0f, zOpendeLayer::BodyGetAngularVel(body).Length()) << "body " << l;
        EXPECT_TRUE(zOpendeLayer::BodyIsEnabled(body)) << "body " << l;
      }
      comp->SetTargetLimb(0);
      comp->SetTargetEntity(nullptr, true);
    }
    // Quiet steps later it is still there.
    for (int i = 0; i < 5; i++) StepOnce();
    EXPECT_LT((e->GetPosition() - c.made).Length(), 0.01f);
    EXPECT_EQ(2, e->GetI(H("physReturnCount")));
    const std::string said = "entity '" + std::string(c.comp) + "' is no longer at a finite place";
    size_t lines = 0;
    for (size_t at = this->log.text.find(said); at != std::string::npos; at = this->log.text.find(said, at + 1)) lines++;
    EXPECT_EQ(1u, lines) << this->log.text;
    EXPECT_TRUE(this->log.Has("brought back at rest to " + std::string(c.where))) << this->log.text;
    EXPECT_FALSE(this->log.Has("fell below the world")) << this->log.text;
    em->DelEntity(e->GetEntityUID());
  }
}

}  // namespace
