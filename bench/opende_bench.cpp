// Cost of the scriptable ODE objects against raw ODE doing the same work.
//
// The scene: a hash space holding a plane (y = -1), a triangle-mesh floor
// (a 20 x 20 grid of 1.5 m cells at y = 0, read from a zvx2 file this run
// writes) and 500 boxes (1 x 1 x 1, mass 1) on bodies in a 10 x 10 x 5 grid
// above it. The contact surface: mu 0.5, friction pyramid in both
// directions, up to 16 contacts per pair, no sleeping.
// - wrapper: a Tcl script builds it through the wrapper's objects (world,
//   server with the mesh and the surface table, space, plane, mesh geom,
//   bodies, box geoms); code collides the space through zOpendeSpace with a
//   near callback taking the surface found by name from the server, and
//   quick-steps through zOpendeWorld;
// - raw: the same world, space, geoms, data and callback straight in ODE,
//   the floor built from the same arrays in memory.
// Both: 20 iterations, 0.01 s steps, 1,000 steps each, in 50 alternating
// rounds of 20 (odd rounds raw first), timed in the thread's CPU time, with
// the same random seed before each side's round so the two piles stay the
// same (the run prints their largest position difference).
// Prints the build time of each and the time per step of each, and RESULT
// lines: zopende.build_ratio and zopende.step_ratio (wrapper / raw).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench_common.h"
#include "common/meshfiles.h"
#include "gfx2/zmesh2.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "opende/zopendebody.h"
#include "opende/zopendelayer.h"
#include "opende/zopendeserver.h"
#include "opende/zopendespace.h"
#include "opende/zopendeworld.h"
#include "script/ztclserver.h"
#include "zscripthost_packages.h"

namespace {

const int kSide = 10, kLayers = 5, kBoxes = kSide * kSide * kLayers;
const int kCells = 20, kMaxContacts = 16;
const int kRounds = 50, kRoundSteps = 20;
const float kCell = 1.5f, kStep = 0.01f, kFriction = 0.5f;
const unsigned long kSeed = 4711;

// Computed in double and rounded to float, as the script's expr and the wrapper's float arguments do.
vector3 BoxStart(int i) {
  const int layer = i / (kSide * kSide), row = (i / kSide) % kSide, col = i % kSide;
  return vector3((float)(col * 1.1 - 5.0 + 0.05 * (layer % 2)), (float)(0.6 + layer * 1.2),
                 (float)(row * 1.1 - 5.0 + 0.05 * (layer % 3)));
}

// The floor grid: (kCells + 1)^2 vertices at y = 0, two upward triangles a cell.
ztest::MeshData Floor() {
  ztest::MeshData m;
  const int n = kCells + 1;
  m.numVertices = n * n;
  m.vertexWidth = 3;
  m.numTriangles = kCells * kCells * 2;
  m.components = zMesh2::Coord;
  m.groups = {{0, m.numVertices, 0, m.numTriangles, 0, 0}};
  const float half = kCells * kCell * 0.5f;
  for (int z = 0; z < n; z++)
    for (int x = 0; x < n; x++) m.vertices.insert(m.vertices.end(), {x * kCell - half, 0.0f, z * kCell - half});
  for (int z = 0; z < kCells; z++)
    for (int x = 0; x < kCells; x++) {
      const int a = z * n + x, b = a + 1, c = a + n, d = c + 1;
      m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
    }
  return m;
}

// CPU time of this thread: slices lost to other processes do not count.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// The wrapper's side: the objects the script made and the contacts of a step.
struct WrapperScene {
  zOpendeWorld* world = nullptr;
  zOpendeSpace* space = nullptr;
  zOpendeServer* server = nullptr;
  int surface = -1;
  dJointGroupID contactGroup = nullptr;
  dContact contacts[kMaxContacts];

  static void Near(void* data, dGeomID g1, dGeomID g2) {
    WrapperScene* s = static_cast<WrapperScene*>(data);
    dBodyID b1 = zOpendeLayer::GeomGetBody(g1), b2 = zOpendeLayer::GeomGetBody(g2);
    if (!b1 && !b2) return;
    const int n = zOpendeLayer::Collide(g1, g2, kMaxContacts, &s->contacts[0].geom, (int)sizeof(dContact));
    const dSurfaceParameters* surface = s->server->GetSurface(s->surface);
    for (int i = 0; i < n; i++) {
      s->contacts[i].surface = *surface;
      dJointID j = zOpendeLayer::JointCreateContact(s->world->id, s->contactGroup, &s->contacts[i]);
      zOpendeLayer::JointAttach(j, b1, b2);
    }
  }
  void Step() {
    zOpendeLayer::JointGroupEmpty(this->contactGroup);
    this->space->Collide(this, Near);
    this->world->QuickStep(kStep);
  }
};

// Raw ODE: the same scene and callback.
struct RawScene {
  dWorldID world;
  dSpaceID space;
  dJointGroupID contactGroup;
  dTriMeshDataID floorData;
  dSurfaceParameters surface{};
  dContact contacts[kMaxContacts];
  std::vector<float> vertices;
  std::vector<unsigned int> indices;
  std::vector<dBodyID> bodies;

  explicit RawScene(const ztest::MeshData& floor) {
    world = dWorldCreate();
    dWorldSetGravity(world, 0, -9.81f, 0);
    dWorldSetQuickStepNumIterations(world, 20);
    dWorldSetAutoDisableFlag(world, 0);
    space = dHashSpaceCreate(nullptr);
    contactGroup = dJointGroupCreate(0);
    surface.mode = dContactApprox1_1 | dContactApprox1_2;
    surface.mu = kFriction;
    dCreatePlane(space, 0, 1, 0, -1);
    vertices = floor.vertices;
    indices.assign(floor.indices.begin(), floor.indices.end());
    floorData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(floorData, vertices.data(), 12, floor.numVertices, indices.data(), (int)indices.size(),
                                12);
    dCreateTriMesh(space, floorData, nullptr, nullptr, nullptr);
    for (int i = 0; i < kBoxes; i++) {
      dBodyID b = dBodyCreate(world);
      dMass m;
      dMassSetZero(&m);
      dMassSetBoxTotal(&m, 1, 1, 1, 1);
      dBodySetMass(b, &m);
      const vector3 p = BoxStart(i);
      dBodySetPosition(b, p.x, p.y, p.z);
      dGeomID g = dCreateBox(space, 1, 1, 1);
      dGeomSetBody(g, b);
      bodies.push_back(b);
    }
  }
  ~RawScene() {
    dSpaceDestroy(space);
    dGeomTriMeshDataDestroy(floorData);
    dJointGroupDestroy(contactGroup);
    dWorldDestroy(world);
  }
  static void Near(void* data, dGeomID g1, dGeomID g2) {
    RawScene* s = static_cast<RawScene*>(data);
    dBodyID b1 = dGeomGetBody(g1), b2 = dGeomGetBody(g2);
    if (!b1 && !b2) return;
    const int n = dCollide(g1, g2, kMaxContacts, &s->contacts[0].geom, sizeof(dContact));
    for (int i = 0; i < n; i++) {
      s->contacts[i].surface = s->surface;
      dJointID j = dJointCreateContact(s->world, s->contactGroup, &s->contacts[i]);
      dJointAttach(j, b1, b2);
    }
  }
  void Step() {
    dJointGroupEmpty(contactGroup);
    dSpaceCollide(space, this, Near);
    dWorldQuickStep(world, kStep);
  }
};

// The wrapper's scene as a script builds it.
std::string SceneScript() {
  return "new zopendeworld /w; /w.SetGravity 0 -9.81 0; /w.SetQuickStepNumIterations 20; /w.SetAutoDisableFlag 0\n"
         "new zopendeserver /srv; /srv.NewTriMesh floor bench:floor.zvx2 0\n"
         "/srv.BeginSurfaces 1; /srv.AddSurface 0 crate; /srv.SetSurfParam 0 mu 0.5\n"
         "/srv.EnableSurfParam 0 approxfboth; /srv.EndSurfaces\n"
         "new zopendehashspace /space; /space.Create none\n"
         "new zopendeplanegeom /plane; /plane.Create /space; /plane.SetParams 0 1 0 -1\n"
         "new zopendetrimeshgeom /floor; /floor.Create /space; /floor.SetMesh floor\n"
         "for {set i 0} {$i < " + std::to_string(kBoxes) + "} {incr i} {\n"
         "  set layer [expr {$i / 100}]; set row [expr {($i / 10) % 10}]; set col [expr {$i % 10}]\n"
         "  set x [expr {$col * 1.1 - 5.0 + 0.05 * ($layer % 2)}]\n"
         "  set y [expr {0.6 + $layer * 1.2}]\n"
         "  set z [expr {$row * 1.1 - 5.0 + 0.05 * ($layer % 3)}]\n"
         "  new zopendebody /b$i; /b$i.Create /w; /b$i.SetBoxMassTotal 1 1 1 1; /b$i.SetPosition $x $y $z\n"
         "  new zopendeboxgeom /g$i; /g$i.Create /space; /g$i.SetBody /b$i\n"
         "}\n";
}

}  // namespace

int main() {
  zLogHandler quiet;  // the base handler drops everything
  zKernelServer* ks = new zKernelServer;
  ks->SetLogHandler(&quiet);
  zScriptHostState host = zscripthost_startup(ks, ZOLVAN_BENCH_SOURCE_DIR);
  const std::string dir = zbench::TempPath("opende_bench");
  const ztest::MeshData floor = Floor();
  if (mkdir(dir.c_str(), 0700) != 0) return 1;
  {
    FILE* f = std::fopen((dir + "/floor.zvx2").c_str(), "wb");
    if (!f) return 1;
    const std::string bytes = ztest::Zvx2Bytes(floor);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  zFileServer2::Instance()->SetAssign("bench", dir.c_str());
  {
    zOpendeUse odeUse;
    // Build both scenes, each timed once.
    zString result;
    double t0 = Now();
    const bool built = host.scriptServer->Run(SceneScript().c_str(), result);
    const double wrapperBuild = Now() - t0;
    if (!built) {
      std::fprintf(stderr, "the scene script failed: %s\n", result.Get() ? result.Get() : "");
      return 1;
    }
    WrapperScene w;
    w.world = static_cast<zOpendeWorld*>(ks->Lookup("/w"));
    w.space = static_cast<zOpendeSpace*>(ks->Lookup("/space"));
    w.server = zOpendeServer::Instance();
    w.surface = w.server->GetSurfaceIndex("crate");
    w.contactGroup = zOpendeLayer::JointGroupCreate();
    for (dContact& c : w.contacts) c = dContact{};
    t0 = Now();
    RawScene* raw = new RawScene(floor);
    const double rawBuild = Now() - t0;
    for (dContact& c : raw->contacts) c = dContact{};

    double wrapperTotal = 0, rawTotal = 0;
    std::vector<double> ratios;
    for (int r = 0; r < kRounds; r++) {
      auto runWrapper = [&]() {
        dRandSetSeed(kSeed + (unsigned long)r);
        const double s = Now();
        for (int i = 0; i < kRoundSteps; i++) w.Step();
        return Now() - s;
      };
      auto runRaw = [&]() {
        dRandSetSeed(kSeed + (unsigned long)r);
        const double s = Now();
        for (int i = 0; i < kRoundSteps; i++) raw->Step();
        return Now() - s;
      };
      double a, b;
      if (r % 2 == 0) {
        a = runWrapper();
        b = runRaw();
      } else {
        b = runRaw();
        a = runWrapper();
      }
      wrapperTotal += a;
      rawTotal += b;
      ratios.push_back(a / b);
    }
    double drift = 0;
    float top = 0;
    for (int i = 0; i < kBoxes; i++) {
      zOpendeBody* body = static_cast<zOpendeBody*>(ks->Lookup(("/b" + std::to_string(i)).c_str()));
      const vector3 pw = zOpendeLayer::BodyGetPosition(body->id);
      const dReal* pr = dBodyGetPosition(raw->bodies[(size_t)i]);
      drift = std::max({drift, std::fabs(pw.x - pr[0]), std::fabs(pw.y - pr[1]), std::fabs(pw.z - pr[2])});
      top = std::max(top, pw.y);
    }
    const int steps = kRounds * kRoundSteps;
    std::sort(ratios.begin(), ratios.end());
    std::printf("boxes %d, floor triangles %d, steps %d each, pile top %.2f, largest position difference %g\n", kBoxes,
                floor.numTriangles, steps, (double)top, drift);
    std::printf("build: wrapper (Tcl script, mesh file) %.2f ms, raw ODE %.2f ms\n", wrapperBuild * 1e3,
                rawBuild * 1e3);
    std::printf("step: wrapper %.4f ms, raw ODE %.4f ms; median of the rounds' ratios %.4f\n",
                wrapperTotal / steps * 1e3, rawTotal / steps * 1e3, ratios[ratios.size() / 2]);
    std::printf("RESULT zopende.wrapper_ms_per_step %.4f\n", wrapperTotal / steps * 1e3);
    std::printf("RESULT zopende.raw_ms_per_step %.4f\n", rawTotal / steps * 1e3);
    std::printf("RESULT zopende.step_ratio %.4f\n", wrapperTotal / rawTotal);
    std::printf("RESULT zopende.build_ratio %.4f\n", wrapperBuild / rawBuild);
    delete raw;
    zOpendeLayer::JointGroupDestroy(w.contactGroup);
  }
  zscripthost_shutdown(host);
  ks->SetLogHandler(nullptr);
  delete ks;
  std::remove((dir + "/floor.zvx2").c_str());
  rmdir(dir.c_str());
  return 0;
}
