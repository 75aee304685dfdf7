// Cost of a physics step through the entity physics server against raw ODE.
//
// 500 boxes (1 x 1 x 1, mass 1, friction 0.5) dropped in a 10 x 10 x 5 grid
// onto a static ground box settle into a pile for 3 s; then steps are timed:
// - engine: entities with a "jodecomponent" (one box geom each) on a static
//   ground entity, stepped by the "jodeserver" through the entity manager's
//   Trigger (per-entity Process, collision, quick step, pose write-back);
// - raw: the same bodies, geoms, spaces and near callback written straight
//   against ODE.
// Both: quick step with 20 iterations, 0.01 s steps, up to 24 contacts per
// pair, friction-pyramid contacts, no sleeping. Rounds alternate between the
// two, timed in the thread's CPU time, and the best round of each counts.
// Both worlds do the same work step for step: the raw world takes the
// engine world's gravity (a float there), and ODE's random generator, which
// the quick step uses to reorder its constraints, is given the same seed
// before each side's settling and each side's round. The two piles then stay
// identical, which the run checks (largest position difference, contact
// joints of each).
// Prints RESULT lines: milliseconds per step of each, their ratio
// (engine / raw), and the median of the rounds' own ratios (less sensitive
// to a busy machine).
#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <vector>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jentitypackage.h"
#include "entity/jodecomponent.h"
#include "entity/jodeserver.h"
#include "entity/jsector.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "octree/zoctreepackage.h"
#include "opende/zopendelayer.h"
#include "variable/zvariableserver.h"

Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(zresourceloader);

namespace {

const int kSide = 10, kLayers = 5;
const int kSettleSteps = 300, kRoundSteps = 20, kRounds = 60;
const float kStep = 0.01f, kFriction = 0.5f;
const unsigned long kSeed = 12345;

vector3 BoxStart(int i) {
  const int layer = i / (kSide * kSide), row = (i / kSide) % kSide, col = i % kSide;
  // Small offsets per layer so the pile settles unevenly, as piles do.
  return vector3((float)col * 1.1f - 5.0f + 0.05f * (float)(layer % 2), 0.6f + (float)layer * 1.2f,
                 (float)row * 1.1f - 5.0f + 0.05f * (float)(layer % 3));
}

// Raw ODE: the same world, spaces and near callback without the entity layer.
struct RawWorld {
  dWorldID world;
  dSpaceID dynamicSpace, staticSpace;
  dJointGroupID contactGroup;
  dContact contacts[jODEServer::MaxContacts];
  std::vector<dBodyID> bodies;

  explicit RawWorld(const dVector3 gravity) {
    world = dWorldCreate();
    dWorldSetGravity(world, gravity[0], gravity[1], gravity[2]);
    dWorldSetAutoDisableFlag(world, 0);
    dWorldSetQuickStepNumIterations(world, 20);
    dynamicSpace = dHashSpaceCreate(nullptr);
    staticSpace = dHashSpaceCreate(nullptr);
    contactGroup = dJointGroupCreate(0);
    for (dContact& c : contacts) {
      c = dContact{};
      c.surface.mode = dContactApprox1_1 | dContactApprox1_2;
      c.surface.mu = kFriction;
    }
    dGeomID ground = dCreateBox(staticSpace, 100, 1, 100);
    dGeomSetPosition(ground, 0, -0.5, 0);
    for (int i = 0; i < kSide * kSide * kLayers; i++) {
      dBodyID b = dBodyCreate(world);
      dMass m;
      dMassSetZero(&m);
      dMassSetBoxTotal(&m, 1, 1, 1, 1);
      dBodySetMass(b, &m);
      const vector3 p = BoxStart(i);
      dBodySetPosition(b, p.x, p.y, p.z);
      dGeomID g = dCreateBox(dynamicSpace, 1, 1, 1);
      dGeomSetBody(g, b);
      bodies.push_back(b);
    }
  }
  ~RawWorld() {
    dSpaceDestroy(dynamicSpace);
    dSpaceDestroy(staticSpace);
    dJointGroupDestroy(contactGroup);
    dWorldDestroy(world);
  }
  static void Near(void* data, dGeomID g1, dGeomID g2) {
    RawWorld* w = static_cast<RawWorld*>(data);
    dBodyID b1 = dGeomGetBody(g1), b2 = dGeomGetBody(g2);
    if (!(b1 && dBodyIsEnabled(b1)) && !(b2 && dBodyIsEnabled(b2))) return;
    const int n = dCollide(g1, g2, jODEServer::MaxContacts, &w->contacts[0].geom, sizeof(dContact));
    for (int i = 0; i < n; i++) {
      dJointID j = dJointCreateContact(w->world, w->contactGroup, &w->contacts[i]);
      dJointAttach(j, b1, b2);
    }
  }
  void Step() {
    dJointGroupEmpty(contactGroup);
    dSpaceCollide2((dGeomID)dynamicSpace, (dGeomID)staticSpace, this, Near);
    dSpaceCollide(dynamicSpace, this, Near);
    dWorldQuickStep(world, kStep);
  }
};

// CPU time of this thread: time slices lost to other processes on a busy machine do not count.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

}  // namespace

int main() {
  zLogHandler quiet;  // the base handler drops everything
  zKernelServer* ks = new zKernelServer;
  ks->SetLogHandler(&quiet);
  Z_ADD_MODULE(ks, zvariableserver);
  // The resource package's loaders derive from the base loader class.
  Z_ADD_MODULE(ks, zresourceloader);
  ks->AddPackage(zoctree_package);
  ks->AddPackage(jentity_package);
  ks->AddPackage(jresource_package);
  zRoot* vs = ks->New("zvariableserver", "/sys/servers/variable");
  jEntityManager* em = static_cast<jEntityManager*>(ks->New("jentitymanager", "/sys/servers/entity"));
  jODEServer* server = static_cast<jODEServer*>(em->NewServer("jodeserver", "physics"));
  zOpendeLayer::WorldSetQuickStepNumIterations(server->GetWorld(), 20);
  zOpendeLayer::WorldSetAutoDisableFlag(server->GetWorld(), false);
  jSector* sector = em->NewSector("world");

  jODEComponent* ground = static_cast<jODEComponent*>(em->NewComponent("jodecomponent", "ground"));
  ground->SetPhysType(1);
  ground->SetFriction(kFriction);
  ground->AddBox(vector3(100, 1, 100), vector3(0, -0.5f, 0), quaternion(), 0, 0);
  em->NewEntity("ground", sector, vector3(0, 0, 0), vector3(100, 1, 100))->AddComponent("ground");
  jODEComponent* crate = static_cast<jODEComponent*>(em->NewComponent("jodecomponent", "crate"));
  crate->SetPhysType(0);
  crate->SetMass(1.0f, vector3(1, 1, 1));
  crate->SetFriction(kFriction);
  crate->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  const int n = kSide * kSide * kLayers;
  std::vector<jEntity*> crates;
  for (int i = 0; i < n; i++) {
    crates.push_back(em->NewEntity("crate", sector, BoxStart(i), vector3(1, 1, 1)));
    crates.back()->AddComponent("crate");
  }

  {
    zOpendeUse odeUse;
    dVector3 gravity;
    dWorldGetGravity(server->GetWorld(), gravity);
    RawWorld raw(gravity);
    // Settle both piles. 0.01 s frames step once each after the first.
    dRandSetSeed(kSeed);
    for (int i = 0; i < kSettleSteps + 1; i++) em->Trigger(kStep);
    dRandSetSeed(kSeed);
    for (int i = 0; i < kSettleSteps; i++) raw.Step();
    double bestEngine = 1e30, bestRaw = 1e30;
    std::vector<double> pairRatios;
    for (int r = 0; r < kRounds; r++) {
      // Odd rounds run raw ODE first, so neither side always finds the caches warmed by the other.
      auto runEngine = [&]() {
        dRandSetSeed(kSeed + (unsigned long)r);
        const int before = server->GetStepCount();
        const double t0 = Now();
        for (int i = 0; i < kRoundSteps; i++) em->Trigger(kStep);
        return (Now() - t0) / (double)(server->GetStepCount() - before);
      };
      auto runRaw = [&]() {
        dRandSetSeed(kSeed + (unsigned long)r);
        const double t0 = Now();
        for (int i = 0; i < kRoundSteps; i++) raw.Step();
        return (Now() - t0) / (double)kRoundSteps;
      };
      double engine, rawStep;
      if (r % 2 == 0) {
        engine = runEngine();
        rawStep = runRaw();
      } else {
        rawStep = runRaw();
        engine = runEngine();
      }
      pairRatios.push_back(engine / rawStep);
      if (engine < bestEngine) bestEngine = engine;
      if (rawStep < bestRaw) bestRaw = rawStep;
    }
    // Joints on the bodies after a step: the contacts each pile made (a pair's contacts count on both bodies).
    int engineJoints = 0, rawJoints = 0;
    const int bodyHandle = em->GetVarHandleByName("physBodyID");
    for (jEntity* e = em->GetFirstEntity(); e; e = em->GetNextEntity(e))
      if (dBodyID b = static_cast<dBodyID>(e->GetObj(bodyHandle))) engineJoints += dBodyGetNumJoints(b);
    for (dBodyID b : raw.bodies) rawJoints += dBodyGetNumJoints(b);
    printf("contact joints per step: engine %d, raw %d\n", engineJoints, rawJoints);
    double drift = 0.0;
    for (int i = 0; i < n; i++) {
      const dReal* pe = dBodyGetPosition(static_cast<dBodyID>(crates[(size_t)i]->GetObj(bodyHandle)));
      const dReal* pr = dBodyGetPosition(raw.bodies[(size_t)i]);
      for (int k = 0; k < 3; k++) drift = std::max(drift, (double)std::abs(pe[k] - pr[k]));
    }
    printf("largest position difference engine/raw: %g\n", drift);
    float top = 0.0f;
    for (dBodyID b : raw.bodies) top = std::max(top, (float)dBodyGetPosition(b)[1]);
    printf("boxes %d, pile height %.2f (raw), steps per round %d, rounds %d\n", n, (double)top, kRoundSteps, kRounds);
    printf("RESULT physics.engine_ms_per_step %.4f\n", bestEngine * 1e3);
    printf("RESULT physics.raw_ms_per_step %.4f\n", bestRaw * 1e3);
    std::sort(pairRatios.begin(), pairRatios.end());
    printf("RESULT physics.ratio_median_of_rounds %.4f\n", pairRatios[pairRatios.size() / 2]);
    printf("RESULT physics.ratio %.4f\n", bestEngine / bestRaw);
  }
  em->Release();
  vs->Release();
  ks->SetLogHandler(nullptr);
  delete ks;
  return 0;
}
