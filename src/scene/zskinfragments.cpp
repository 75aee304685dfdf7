// zSkinFragments: checked fragment and palette edits, drawing and saving.
#include "scene/zskinfragments.h"

#include "character/zcharskeleton.h"
#include "character/zcharskinrenderer.h"
#include "kernel/zpersistserver.h"
#include "kernel/zroot.h"
#include "kernel/ztypes.h"

namespace {

// How many joint indices one setjointindices carries.
constexpr int kRun = 8;

}  // namespace

// Returns true when IsValidFragment accepts the index; otherwise it logs the command name `what`,
// the index and the fragment count, and returns false. Each per-fragment method below calls it
// first, so none of them indexes `fragments` outside its range.
bool zSkinFragments::CheckFragment(const char* what, int fragment) const {
  if (this->IsValidFragment(fragment)) return true;
  z_printf("%s '%s': %s: fragment %d outside the %d fragments, refused\n", this->owner->GetClass()->GetName(),
           this->owner->GetName(), what, fragment, this->GetNumFragments());
  return false;
}

// A count of zero or less is refused and leaves the current fragments as they are. On success
// every earlier fragment is dropped and `num` default-constructed ones take their place; for
// example, num 3 gives fragments 0, 1 and 2.
bool zSkinFragments::BeginFragments(int num) {
  if (num <= 0) {
    z_printf("%s '%s': beginfragments: %d fragments, at least 1 is needed, refused\n",
             this->owner->GetClass()->GetName(), this->owner->GetName(), num);
    return false;
  }
  // Clearing before the resize keeps old group indices and palettes from surviving in the first
  // slots; resize alone would keep them when the count shrinks or stays the same.
  this->fragments.clear();
  this->fragments.resize(size_t(num));
  return true;
}

bool zSkinFragments::SetFragGroupIndex(int fragment, int group) {
  if (!this->CheckFragment("setfraggroupindex", fragment)) return false;
  this->fragments[size_t(fragment)].groupIndex = group;
  return true;
}

int zSkinFragments::GetFragGroupIndex(int fragment) const {
  if (!this->CheckFragment("getfraggroupindex", fragment)) return -1;
  return this->fragments[size_t(fragment)].groupIndex;
}

// A size of 0 is accepted. Such a palette can take no setjointindices call, and Save writes no
// palette commands for it. Sizes above what the renderer can draw are refused before anything
// changes.
bool zSkinFragments::BeginJointPalette(int fragment, int size) {
  if (!this->CheckFragment("beginjointpalette", fragment)) return false;
  if (size < 0 || size > zCharSkinRenderer::maxJointPaletteSize) {
    z_printf("%s '%s': beginjointpalette: a palette of %d joints, at most %d can be drawn, refused\n",
             this->owner->GetClass()->GetName(), this->owner->GetName(), size, zCharSkinRenderer::maxJointPaletteSize);
    return false;
  }
  Fragment& f = this->fragments[size_t(fragment)];
  f.jointPalette.BeginJoints(size);
  // A new palette may again name a joint the skeleton lacks, so the flag is cleared to let Render
  // log that case once more.
  f.loggedBadJoint = false;
  return true;
}

// Writes up to kRun indices starting at firstSlot and stops at the end of the palette. For
// example, with a palette of 10 and firstSlot 8, slots 8 and 9 take jointIndices[0] and [1] and
// the rest are ignored. Because firstSlot must lie inside the palette, any call on an empty
// palette is refused.
bool zSkinFragments::SetJointIndices(int fragment, int firstSlot, const int (&jointIndices)[8]) {
  if (!this->CheckFragment("setjointindices", fragment)) return false;
  zCharJointPalette& p = this->fragments[size_t(fragment)].jointPalette;
  if (firstSlot < 0 || firstSlot >= p.GetNumJoints()) {
    z_printf("%s '%s': setjointindices: slot %d outside the palette of %d joints, refused\n",
             this->owner->GetClass()->GetName(), this->owner->GetName(), firstSlot, p.GetNumJoints());
    return false;
  }
  for (int i = 0; i < kRun && firstSlot + i < p.GetNumJoints(); i++) p.SetJointIndex(firstSlot + i, jointIndices[i]);
  this->fragments[size_t(fragment)].loggedBadJoint = false;
  return true;
}

// Rebuilds the whole palette in runs of kRun. For 20 joints the runs start at 0, 8 and 16, and the
// third run writes slots 16 to 19. The zeros that pad the last run fall past the palette end, so
// SetJointIndices ignores them. An empty vector leaves an empty palette, and an oversized one is
// refused by BeginJointPalette.
bool zSkinFragments::SetJointPalette(int fragment, const std::vector<int>& joints) {
  if (!this->CheckFragment("setjointpalette", fragment)) return false;
  if (!this->BeginJointPalette(fragment, int(joints.size()))) return false;
  for (size_t first = 0; first < joints.size(); first += kRun) {
    int run[kRun] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < size_t(kRun) && first + i < joints.size(); i++) run[i] = joints[first + i];
    this->SetJointIndices(fragment, int(first), run);
  }
  return true;
}

int zSkinFragments::GetJointPaletteSize(int fragment) const {
  if (!this->CheckFragment("getjointpalettesize", fragment)) return -1;
  return this->fragments[size_t(fragment)].jointPalette.GetNumJoints();
}

int zSkinFragments::GetJointIndex(int fragment, int slot) const {
  if (!this->CheckFragment("getjointindex", fragment)) return -1;
  const zCharJointPalette& p = this->fragments[size_t(fragment)].jointPalette;
  if (slot < 0 || slot >= p.GetNumJoints()) {
    z_printf("%s '%s': getjointindex: slot %d outside the palette of %d joints, refused\n",
             this->owner->GetClass()->GetName(), this->owner->GetName(), slot, p.GetNumJoints());
    return -1;
  }
  return p.GetJointIndexAt(slot);
}

// Each fragment's palette is checked against the skeleton's joint count. A fragment that names any
// missing joint is skipped as a whole, and this is logged once until its palette is edited again.
// Every other fragment goes to renderer.Render, and only the calls that report success are
// counted. Example: with 30 joints, a palette holding 31 in slot 2 is skipped.
int zSkinFragments::Render(zCharSkinRenderer& renderer, const zCharSkeleton& skeleton) {
  const int numJoints = skeleton.GetNumJoints();
  int drawn = 0;
  for (size_t i = 0; i < this->fragments.size(); i++) {
    Fragment& f = this->fragments[i];
    const zCharJointPalette& p = f.jointPalette;
    int bad = -1;
    // The scan stops at the first bad slot, so the log names the first offending slot and its
    // joint.
    for (int s = 0; s < p.GetNumJoints() && bad < 0; s++) {
      const int j = p.GetJointIndexAt(s);
      if (j < 0 || j >= numJoints) bad = s;
    }
    if (bad >= 0) {
      // Palettes come from files: a joint the skeleton lacks would draw its vertices unskinned.
      if (!f.loggedBadJoint) {
        z_printf("%s '%s': fragment %d names joint %d in slot %d, the skeleton has %d joints; not drawn\n",
                 this->owner->GetClass()->GetName(), this->owner->GetName(), int(i), p.GetJointIndexAt(bad), bad,
                 numJoints);
        f.loggedBadJoint = true;
      }
      continue;
    }
    if (renderer.Render(f.groupIndex, p)) drawn++;
  }
  return drawn;
}

// Writes the commands that zskinfragments_addcmds registers under the same codes: the count, then
// for each fragment its group, then for a non-empty palette the begin, the runs of eight and the
// end, and finally the closing command. Replaying them rebuilds the fragments. When there are no
// fragments, nothing is written.
void zSkinFragments::Save(zPersistServer* ps, zObject* node) const {
  if (this->fragments.empty()) return;
  zCmd* cmd = ps->GetCmd(node, Z_FOURCC('B', 'G', 'F', 'R'));
  cmd->In()->SetI(this->GetNumFragments());
  ps->PutCmd(cmd);
  for (size_t i = 0; i < this->fragments.size(); i++) {
    const Fragment& f = this->fragments[i];
    cmd = ps->GetCmd(node, Z_FOURCC('S', 'F', 'G', 'I'));
    cmd->In()->SetI(int(i));
    cmd->In()->SetI(f.groupIndex);
    ps->PutCmd(cmd);
    const int size = f.jointPalette.GetNumJoints();
    if (0 == size) continue;
    cmd = ps->GetCmd(node, Z_FOURCC('B', 'G', 'J', 'P'));
    cmd->In()->SetI(int(i));
    cmd->In()->SetI(size);
    ps->PutCmd(cmd);
    for (int first = 0; first < size; first += kRun) {
      cmd = ps->GetCmd(node, Z_FOURCC('S', 'J', 'I', 'D'));
      cmd->In()->SetI(int(i));
      cmd->In()->SetI(first);
      // setjointindices always carries eight joints, so a short last run is padded with 0. On load
      // those entries lie past the palette end and are ignored; for a size of 10, the run at 8
      // writes slots 8 and 9 and then six zeros.
      for (int k = 0; k < kRun; k++) cmd->In()->SetI(first + k < size ? f.jointPalette.GetJointIndexAt(first + k) : 0);
      ps->PutCmd(cmd);
    }
    cmd = ps->GetCmd(node, Z_FOURCC('E', 'D', 'J', 'P'));
    cmd->In()->SetI(int(i));
    ps->PutCmd(cmd);
  }
  cmd = ps->GetCmd(node, Z_FOURCC('E', 'D', 'F', 'R'));
  ps->PutCmd(cmd);
}
