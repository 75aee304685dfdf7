// Cost of the entity system's frame and of the entity octree's queries.
//
// 1. 10,000 entities, each with one AI component, run frames of the entity
//    manager with the AI server: with an empty state group (the servers'
//    own walk) and with a one-line Tcl state per entity, against the raw
//    work of calling that state procedure 10,000 times straight through Tcl.
// 2. Sphere queries on the manager's octree holding the same 10,000
//    entities, balanced, against a brute-force scan of the same elements.
// Prints RESULT lines: microseconds per entity per frame, microseconds per
// query, and the ratios.
#include <tcl.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "entity/jaicomponent.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jentitypackage.h"
#include "entity/jsector.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "octree/zoctree.h"
#include "octree/zoctreepackage.h"
#include "script/ztclserver.h"
#include "variable/zvariableserver.h"

Z_DECLARE_MODULE(zresourceloader);
Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(ztclserver);

namespace {

const int kEntities = 10000;

}  // namespace

int main() {
  zLogHandler quiet;  // the base handler drops everything
  zKernelServer* ks = new zKernelServer;
  ks->SetLogHandler(&quiet);
  Z_ADD_MODULE(ks, zvariableserver);
  Z_ADD_MODULE(ks, ztclserver);
  ks->AddPackage(zoctree_package);
  ks->AddPackage(jentity_package);
  // The resource loaders of the package derive from "zresourceloader".
  Z_ADD_MODULE(ks, zresourceloader);
  ks->AddPackage(jresource_package);
  zRoot* vs = ks->New("zvariableserver", "/sys/servers/variable");
  zTclServer* tcl = static_cast<zTclServer*>(ks->New("ztclserver", "/sys/servers/script"));
  jEntityManager* em = static_cast<jEntityManager*>(ks->New("jentitymanager", "/sys/servers/entity"));

  const std::string stateFile = "entity_bench_state.tcl";
  std::ofstream(stateFile) << "incr ::calls\n";
  jAIComponent* busy = static_cast<jAIComponent*>(em->NewComponent("jaicomponent", "busy"));
  busy->AddState(stateFile.c_str(), "run");
  em->NewComponent("jaicomponent", "idle");
  em->NewServer("jaiserver", "ai");
  jSector* sector = em->NewSector("world");
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-5000.0f, 5000.0f);
  std::vector<jEntity*> entities;
  for (int i = 0; i < kEntities; i++) {
    entities.push_back(em->NewEntity("e", sector, vector3(coord(rng), coord(rng), coord(rng)), vector3(4, 4, 4)));
  }
  const int groupVar = em->GetVarHandleByName("aiCurGroup");
  const int runGroup = em->GetVarHandleByName("run");
  const std::string procName = jAIComponent::ProcNameFromFile(stateFile.c_str()).Get();
  zString result;

  // Frames with an empty group: the manager's and the AI server's own walk.
  for (jEntity* e : entities) {
    e->AddComponent("idle");
    e->SetI(groupVar, em->GetVarHandleByName("nothing"));
  }
  const double idleFrame = zbench::Best(5, [&] { em->Trigger(0.016f); });
  // Frames with a one-line Tcl state per entity.
  for (jEntity* e : entities) {
    e->RemComponent("idle");
    e->AddComponent("busy");
    e->SetI(groupVar, runGroup);
  }
  tcl->Run("set ::calls 0", result);
  const double busyFrame = zbench::Best(5, [&] { em->Trigger(0.016f); });
  tcl->Run("set ::calls", result);
  const long calls = std::atol(result.Get());
  // The raw work: the same procedure called straight through Tcl, with the same argument.
  Tcl_Interp* interp = tcl->GetInterp();
  const std::string line = procName + " /sys/servers/entity/components/busy";
  Tcl_Obj* script = Tcl_NewStringObj(line.c_str(), -1);
  Tcl_IncrRefCount(script);
  const double rawFrame = zbench::Best(5, [&] {
    for (int i = 0; i < kEntities; i++) Tcl_EvalObjEx(interp, script, 0);
  });
  Tcl_DecrRefCount(script);

  // Octree queries: the manager's octree, balanced, against a scan of the same elements.
  em->UpdateOctree();
  zOctree* tree = em->GetOctree();
  std::vector<zOctElement*> out(kEntities);
  zOctSphere* visitor = static_cast<zOctSphere*>(ks->NewUnnamed("zoctsphere"));
  const int kQueries = 2000;
  std::vector<sphere> queries;
  for (int i = 0; i < kQueries; i++) queries.push_back(sphere(vector3(coord(rng), coord(rng), coord(rng)), 300.0f));
  long treeHits = 0, scanHits = 0;
  const double treeTime = zbench::Best(3, [&] {
    treeHits = 0;
    for (const sphere& q : queries) {
      visitor->SetSphere(q);
      treeHits += tree->Collect(visitor, out.data(), kEntities);
    }
  });
  const double scanTime = zbench::Best(3, [&] {
    scanHits = 0;
    for (const sphere& q : queries) {
      int n = 0;
      for (jEntity* e : entities) {
        const zOctElement* oe = e->GetOctElement();
        const vector3 d = oe->pos - q.center;
        const float rr = q.radius + oe->radius;
        if (d.x * d.x + d.y * d.y + d.z * d.z <= rr * rr) out[(size_t)n++] = const_cast<zOctElement*>(oe);
      }
      scanHits += n;
    }
  });
  visitor->Release();

  std::printf("entities %d, state calls in one busy frame %ld, query hits octree %ld scan %ld\n", kEntities,
              calls / 5, treeHits, scanHits);
  std::printf("RESULT entity_frame_idle_us_per_entity %.4f\n", idleFrame * 1e6 / kEntities);
  std::printf("RESULT entity_frame_ai_state_us_per_entity %.4f\n", busyFrame * 1e6 / kEntities);
  std::printf("RESULT raw_tcl_state_call_us_per_entity %.4f\n", rawFrame * 1e6 / kEntities);
  std::printf("RESULT entity_frame_ai_state_vs_raw_ratio %.3f\n", busyFrame / rawFrame);
  std::printf("RESULT octree_sphere_query_us %.3f\n", treeTime * 1e6 / kQueries);
  std::printf("RESULT bruteforce_sphere_scan_us %.3f\n", scanTime * 1e6 / kQueries);
  std::printf("RESULT octree_vs_bruteforce_speedup %.2f\n", scanTime / treeTime);
  std::remove(stateFile.c_str());

  em->Release();
  tcl->Release();
  vs->Release();
  ks->SetLogHandler(nullptr);
  delete ks;
  return (treeHits == scanHits) ? 0 : 1;
}
