// AI state files as the program's world scripts use them: an AI component
// makes a Tcl procedure of the file (its text the body) with "addstate", an
// entity runs that group, and the AI server runs the state in every AI pass
// of three entity frames, the component's full path as its argument. All
// this in a fresh kernel of the program's classes and servers, with the Tcl
// server restricted as fuzz/common/scriptenv.h says; the target runs in the
// sandbox.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "common/scriptenv.h"
#include "common/testenv.h"
#include "entity/jaicomponent.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "kernel/zkernelserver.h"
#include "mathlib/vector3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = zfuzz::WriteInput(data, size, "state.tcl");
  zfuzz::ScriptKernel kernel;
  jEntityManager* em = dynamic_cast<jEntityManager*>(kernel.Kernel()->Lookup("/sys/servers/entity"));
  if (!em) {
    fprintf(stderr, "aistate: no entity manager\n");
    abort();
  }
  em->NewServer("jaiserver", "ai");
  jSector* sector = em->NewSector("world");
  jAIComponent* ai = static_cast<jAIComponent*>(em->NewComponent("jaicomponent", "mind"));
  if (!ai->AddState(path.c_str(), "run")) return 0;
  jEntity* entity = em->NewEntity("fighter", sector, vector3(0.0f, 1.0f, 0.0f), vector3(1.0f, 1.0f, 1.0f));
  if (!entity->AddComponent("mind") || !ai->SetTargetEntity(entity, false)) return 0;
  ai->SetGroup("run");
  ai->SetTargetEntity(nullptr, true);
  // A state may delete the manager, the entity or the component: each frame looks the manager up again.
  for (int frame = 0; frame < 3; frame++) {
    em = dynamic_cast<jEntityManager*>(kernel.Kernel()->Lookup("/sys/servers/entity"));
    if (!em) break;
    em->Trigger(0.02f);
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  // The program's own states.
  for (const char* file : {"data/scripts/playerhealth.tcl", "data/scripts/worldframe.tcl", "data/scripts/sunfollow.tcl"}) {
    const std::string text = ztest::ReadFile(zfuzz::SourceDir() + "/" + file);
    if (text.empty()) {
      fprintf(stderr, "aistate seeds: no %s\n", file);
      exit(1);
    }
    std::string name = file;
    name = name.substr(name.rfind('/') + 1);
    zfuzz::WriteSeed(dir, name.c_str(), text);
  }
  // A state steering its entity as game states do: input variables read, the movement vector written.
  zfuzz::WriteSeed(dir, "steer.tcl",
                   "set em /sys/servers/entity\nset e [$component.gettargetentity]\n"
                   "if {[$e.getf [$em.getvarhandlebyname MoveForward]] > 0} { set z -1.0 } else { set z 0.0 }\n"
                   "$e.seti [$em.getvarhandlebyname isControllable] 1\n"
                   "lassign [$e.getrot] qx qy qz qw\n"
                   "$e.setf4 [$em.getvarhandlebyname movementVec] [expr {2.0 * $qy * $z}] 0 $z 0\n");
  zfuzz::WriteSeed(dir, "switch.tcl",
                   "set e [$component.gettargetentity]\n"
                   "$e.seti [$e.getvarhandlebyname aiCurGroup] [$e.getvarhandlebyname rest]\n"
                   "$e.setf [$e.getvarhandlebyname speed] 2.5\nreturn [$e.getf [$e.getvarhandlebyname speed]]\n");
}
