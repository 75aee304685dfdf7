// Cost of the visible collector's frame.
//
// 10,000 renderable entities scattered over +-500 around a camera in one
// sector (about a quarter inside its 60-degree, range-300 frustum): a frame
// of the entity manager with the visible collector (dismantle the last list,
// compute the planes, walk the sector, ask each renderable component, test
// each box, thread the list) against the raw work: the same five-plane box
// test over a plain array of the same centres and half sizes, collecting
// the indices that pass. Prints RESULT lines: microseconds per entity per
// frame for both, the ratio, and the number listed (equal on both sides).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_common.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jentitypackage.h"
#include "entity/jsector.h"
#include "entity/jvisiblecollector.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "octree/zoctreepackage.h"
#include "variable/zvariableserver.h"

Z_DECLARE_MODULE(zresourceloader);
Z_DECLARE_MODULE(zvariableserver);

namespace {

const int kEntities = 10000;

}  // namespace

int main() {
  zLogHandler quiet;  // the base handler drops everything
  zKernelServer* ks = new zKernelServer;
  ks->SetLogHandler(&quiet);
  Z_ADD_MODULE(ks, zresourceloader);
  Z_ADD_MODULE(ks, zvariableserver);
  ks->AddPackage(zoctree_package);
  ks->AddPackage(jentity_package);
  ks->AddPackage(jresource_package);
  zRoot* vs = ks->New("zvariableserver", "/sys/servers/variable");
  jEntityManager* em = static_cast<jEntityManager*>(ks->New("jentitymanager", "/sys/servers/entity"));
  em->NewComponent("jrenderablecomponent", "look");
  auto* collector = static_cast<jVisibleCollector*>(em->NewServer("jvisiblecollector", "visible"));
  jSector* sector = em->NewSector("world");
  jEntity* cam = em->NewEntity("camera", sector, vector3(0, 0, 0), vector3(1, 1, 1));
  cam->SetF(em->GetVarHandleByName("viewAngle"), 60.0f);
  cam->SetF(em->GetVarHandleByName("viewRange"), 300.0f);

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-500.0f, 500.0f), size(0.5f, 4.0f);
  std::vector<vector3> centres, halves;
  for (int i = 0; i < kEntities; i++) {
    const vector3 c(pos(rng), pos(rng) * 0.1f, pos(rng));
    const vector3 s(size(rng), size(rng), size(rng));
    jEntity* e = em->NewEntity("thing", sector, c, s);
    e->AddComponent("look");
    centres.push_back(c);
    halves.push_back(s * 0.5f);
  }
  jServerMsg msg(em->GetVarHandleByName("SetCameraEntity"), jEntityMsg::FromPtr(cam));
  em->SendServerMsg(&msg);
  em->Trigger(0.02f);  // the first frame only flags

  int listed = 0;
  const double engine = zbench::Best(30, [&] {
    em->Trigger(0.02f);
    listed = 0;
    for (jEntity* e = em->firstVisible; e; e = e->GetNextVisible()) listed++;
  });

  // The raw work with the collector's own planes.
  vector4 planes[5];
  for (int i = 0; i < 5; i++) planes[i] = collector->GetClipPlane(i);
  std::vector<int> passed;
  passed.reserve(kEntities);
  const double raw = zbench::Best(30, [&] {
    passed.clear();
    for (int i = 0; i < kEntities; i++) {
      const vector3& c = centres[size_t(i)];
      const vector3& h = halves[size_t(i)];
      bool out = false;
      for (const vector4& p : planes) {
        const float r = h.x * std::fabs(p.x) + h.y * std::fabs(p.y) + h.z * std::fabs(p.z);
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w + r < 0.0f) {
          out = true;
          break;
        }
      }
      if (!out) passed.push_back(i);
    }
  });
  const double engineUs = engine * 1e6 / kEntities, rawUs = raw * 1e6 / kEntities;
  std::printf("RESULT visible_collector_us_per_entity %.4f\n", engineUs);
  std::printf("RESULT raw_box_test_us_per_entity %.4f\n", rawUs);
  std::printf("RESULT visible_collector_ratio %.2f\n", engineUs / rawUs);
  std::printf("RESULT visible_collector_listed %d\n", listed);
  std::printf("RESULT raw_box_test_listed %d\n", int(passed.size()));

  em->Release();
  vs->Release();
  ks->SetLogHandler(nullptr);
  delete ks;
  return listed == int(passed.size()) ? 0 : 1;
}
