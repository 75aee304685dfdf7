// The fragment commands that "zskinshapenode" and "zskinshapenode2" share.
// A node class T with GetFragments() adds them to its command table:
//
//     zskinfragments_addcmds<zSkinShapeNode2>(cl);
#pragma once

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zskinfragments.h"

// The fragments of a node of class T.
template <class T>
zSkinFragments& zskinfragments_of(zObject* o) {
  // The cast is unchecked: the object must really be a T, which holds because these commands are
  // added only to T's own class.
  return static_cast<T*>(o)->GetFragments();
}

// The codes match those that zSkinFragments::Save writes, so a saved node replays through these
// handlers. The setters' results are dropped here; refusals show up only in the log lines of the
// zSkinFragments methods.
template <class T>
void zskinfragments_addcmds(zClass* cl) {
  cl->AddCmd("v_beginfragments_i", Z_FOURCC('B', 'G', 'F', 'R'),
             [](zObject* o, zCmd* cmd) { zskinfragments_of<T>(o).BeginFragments(cmd->In()->GetI()); });
  cl->AddCmd("v_setfraggroupindex_ii", Z_FOURCC('S', 'F', 'G', 'I'), [](zObject* o, zCmd* cmd) {
    // The fragment is read into a local first because C++ leaves unspecified the order in which
    // two GetI calls in one argument list run.
    const int f = cmd->In()->GetI();
    zskinfragments_of<T>(o).SetFragGroupIndex(f, cmd->In()->GetI());
  });
  cl->AddCmd("i_getfraggroupindex_i", Z_FOURCC('G', 'F', 'G', 'I'),
             [](zObject* o, zCmd* cmd) { cmd->Out()->SetI(zskinfragments_of<T>(o).GetFragGroupIndex(cmd->In()->GetI())); });
  cl->AddCmd("v_beginjointpalette_ii", Z_FOURCC('B', 'G', 'J', 'P'), [](zObject* o, zCmd* cmd) {
    const int f = cmd->In()->GetI();
    zskinfragments_of<T>(o).BeginJointPalette(f, cmd->In()->GetI());
  });
  cl->AddCmd("v_setjointindices_iiiiiiiiii", Z_FOURCC('S', 'J', 'I', 'D'), [](zObject* o, zCmd* cmd) {
    const int f = cmd->In()->GetI();
    const int first = cmd->In()->GetI();
    // Eight joints match kRun and the signature's ten ints: the fragment, the first slot and then
    // eight joint indices.
    int joints[8];
    for (int& j : joints) j = cmd->In()->GetI();
    zskinfragments_of<T>(o).SetJointIndices(f, first, joints);
  });
  // The palette is already complete after its setjointindices runs, so this handler only reads its
  // fragment argument; endfragments likewise does nothing.
  cl->AddCmd("v_endjointpalette_i", Z_FOURCC('E', 'D', 'J', 'P'), [](zObject*, zCmd* cmd) { cmd->In()->GetI(); });
  cl->AddCmd("v_endfragments_v", Z_FOURCC('E', 'D', 'F', 'R'), [](zObject*, zCmd*) {});
  cl->AddCmd("i_getnumfragments_v", Z_FOURCC('G', 'N', 'F', 'R'),
             [](zObject* o, zCmd* cmd) { cmd->Out()->SetI(zskinfragments_of<T>(o).GetNumFragments()); });
  cl->AddCmd("i_getjointpalettesize_i", Z_FOURCC('G', 'J', 'P', 'S'),
             [](zObject* o, zCmd* cmd) { cmd->Out()->SetI(zskinfragments_of<T>(o).GetJointPaletteSize(cmd->In()->GetI())); });
  cl->AddCmd("i_getjointindex_ii", Z_FOURCC('G', 'J', 'I', 'X'), [](zObject* o, zCmd* cmd) {
    const int f = cmd->In()->GetI();
    cmd->Out()->SetI(zskinfragments_of<T>(o).GetJointIndex(f, cmd->In()->GetI()));
  });
}
