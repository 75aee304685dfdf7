// The ragdoll physics component: geom links, posing linked geoms from the skeleton, and ragdoll mode.
#include "entity/jskinnedodecomponent.h"

#include <cmath>

#include "animmixer/zanimmixer.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/joderagdollanimtimeline.h"
#include "entity/jodeserver.h"
#include "kernel/zclass.h"
#include "opende/zopendelayer.h"

Z_IMPLEMENT_CLASS(jSkinnedODEComponent, jskinnedodecomponent, "jmobileodecomponent")

namespace {

// Deletes a singly linked list from l to its end; null counts as an empty list.
void FreeLinks(jODEGeomLink* l) {
  while (l) {
    jODEGeomLink* next = l->next;
    delete l;
    l = next;
  }
}

// False for zero, negatives, infinities and NaN.
bool Positive(float v) { return v > 0.0f && std::isfinite(v); }

}  // namespace

// nextLinkID starts at 1, so link ids are never 0, the value used for "no parent" and for refused
// calls.
jSkinnedODEComponent::jSkinnedODEComponent()
    : targetMixer(nullptr),
      targetLinks(nullptr),
      templateLinks(nullptr),
      skinClassHandle(-1),
      animMixerHandle(-1),
      linkListHandle(-1),
      nextLinkIDHandle(-1),
      ragdollHandle(-1),
      nextLinkID(1),
      loggedCycle(false) {
  // Linked geoms are posed inside their transforms, so every geom on a body gets one.
  this->geomsInTransforms = true;
}

// Only the template list belongs to the component; each entity's copy is freed in
// DetachFromEntity.
jSkinnedODEComponent::~jSkinnedODEComponent() { FreeLinks(this->templateLinks); }

void jSkinnedODEComponent::Init() {
  jMobileODEComponent::Init();
  jEntityManager* em = this->parentManager;
  // Every other method uses these handles, so Init must run first.
  this->skinClassHandle = em->GetVarHandleByName("jodeskincomponent");
  this->animMixerHandle = em->GetVarHandleByName("animmixer");
  this->linkListHandle = em->GetVarHandleByName("skinnedodelinklist");
  this->nextLinkIDHandle = em->GetVarHandleByName("physNextLinkID");
  this->ragdollHandle = em->GetVarHandleByName("physRagdollMode");
}

bool jSkinnedODEComponent::SetTargetEntity(jEntity* entity, bool force) {
  if (!jMobileODEComponent::SetTargetEntity(entity, force)) return false;
  if (entity) {
    // Called for every entity on every step: one walk over the entity's variables.
    const int handles[2] = {this->animMixerHandle, this->linkListHandle};
    zVariable* vars[2];
    entity->FindVars(handles, 2, vars);
    // vars[0] holds the mixer and vars[1] the link list; both are cached for Process and the link
    // editors.
    this->targetMixer = zAnimMixer::FromPointer(jEntity::VarObj(vars[0]));
    this->targetLinks = static_cast<jODEGeomLink*>(jEntity::VarObj(vars[1]));
  } else {
    this->targetMixer = nullptr;
    this->targetLinks = nullptr;
  }
  return true;
}

bool jSkinnedODEComponent::CheckDependencies(jEntity* entity) {
  // Attaching also requires a "jodeskincomponent" on the entity.
  return jMobileODEComponent::CheckDependencies(entity) && entity->GetComponentByClass(this->skinClassHandle, 1) != nullptr;
}

bool jSkinnedODEComponent::AttachToEntity(jEntity* entity) {
  if (!jMobileODEComponent::AttachToEntity(entity)) return false;
  jODEGeomLink* head = nullptr;
  jODEGeomLink** tail = &head;
  // Each entity gets its own copy of the template links, in the same order, with no limb and with
  // next links of its own.
  for (const jODEGeomLink* t = this->templateLinks; t; t = t->next) {
    jODEGeomLink* l = new jODEGeomLink(*t);
    l->limbID = 0;
    l->next = nullptr;
    *tail = l;
    tail = &l->next;
  }
  // The entity variable owns the copied list until DetachFromEntity frees it.
  entity->SetObj(this->linkListHandle, head);
  // Run-time links go on from the template's ids (0 is the root's parent id).
  entity->SetI(this->nextLinkIDHandle, this->nextLinkID);
  // The cache is kept in step when the entity being attached is the current target.
  if (this->GetTargetEntity() == entity) this->targetLinks = head;
  return true;
}

void jSkinnedODEComponent::DetachFromEntity(jEntity* entity) {
  jMobileODEComponent::DetachFromEntity(entity);
  // Frees the entity's copy and removes the list, the id counter and the ragdoll flag, so a later
  // attach starts again from the template.
  FreeLinks(static_cast<jODEGeomLink*>(entity->GetObj(this->linkListHandle)));
  entity->RemVariable(this->linkListHandle);
  entity->RemVariable(this->nextLinkIDHandle);
  entity->RemVariable(this->ragdollHandle);
  if (this->GetTargetEntity() == entity) this->targetLinks = nullptr;
}

bool jSkinnedODEComponent::HandleMsg(jEntityMsg* msg) { return jMobileODEComponent::HandleMsg(msg); }

jODEGeomLink* jSkinnedODEComponent::GetLinks() {
  // With a target, the entity's list is used; without one, the template.
  if (jEntity* e = this->GetTargetEntity()) return static_cast<jODEGeomLink*>(e->GetObj(this->linkListHandle));
  return this->templateLinks;
}

jODEGeomLink* jSkinnedODEComponent::FindLink(int linkID) {
  for (jODEGeomLink* l = this->GetLinks(); l; l = l->next)
    if (l->linkID == linkID) return l;
  return nullptr;
}

bool jSkinnedODEComponent::RefuseLinkEdit(const char* op) {
  // Template edits are allowed only while no entity is attached: entities copy the template on
  // attach, so later template changes would not reach them.
  if (this->GetAttachCount() <= 0) return false;
  z_printf("jSkinnedODEComponent::%s() - '%s' - Error: New geom links on the base component can not be set until all "
           "entities are detached from the component.  Call failed.\n",
           op, this->GetFullName().Get());
  return true;
}

// Needed wherever the head may change, so that the entity variable and the cache agree; it
// requires a target entity.
void jSkinnedODEComponent::StoreLinks(jODEGeomLink* head) {
  jEntity* e = this->GetTargetEntity();
  e->SetObj(this->linkListHandle, head);
  this->targetLinks = head;
}

// Also refreshes targetMixer from the entity's "animmixer" variable; returns 0 when there is no
// target or no mixer.
int jSkinnedODEComponent::NumJoints() {
  jEntity* e = this->GetTargetEntity();
  zAnimMixer* mixer = e ? zAnimMixer::FromPointer(e->GetObj(this->animMixerHandle)) : nullptr;
  this->targetMixer = mixer;
  return mixer ? mixer->GetSkeleton().GetNumJoints() : 0;
}

// ---- links ----

int jSkinnedODEComponent::LinkGeomToBone(int geomID, int bone, const vector3& pos, const quaternion& rot) {
  // The bone must lie in 0..MaxJoints-1; whether the skeleton really has it is checked later, in
  // Process and SetRagdollMode.
  if (bone < 0 || bone >= zAnimMixer::MaxJoints) {
    z_printf("jSkinnedODEComponent::LinkGeomToBone() - Error: bone %d is not between 0 and %d.  Call failed.\n", bone,
             zAnimMixer::MaxJoints - 1);
    return 0;
  }
  jEntity* e = this->GetTargetEntity();
  if (!e && this->RefuseLinkEdit("LinkGeomToBone")) return 0;
  jODEGeomLink* l = new jODEGeomLink;
  l->geomID = geomID;
  l->bone = bone;
  l->posOffset = pos;
  l->rotOffset = rot;
  // On a target, the id comes from the entity's counter and the link goes to the end of its list.
  // Example: template links 1 and 2 leave nextLinkID at 3, so an attached entity's first run-time
  // link gets 3 and the next one 4, counted for each entity on its own.
  if (e) {
    l->linkID = e->GetI(this->nextLinkIDHandle);
    e->SetI(this->nextLinkIDHandle, l->linkID + 1);
    jODEGeomLink* head = this->GetLinks();
    if (!head) {
      head = l;
    } else {
      jODEGeomLink* t = head;
      while (t->next) t = t->next;
      t->next = l;
    }
    this->StoreLinks(head);
    return l->linkID;
  }
  // Without a target, the link is appended to the template and numbered from the component's
  // counter.
  l->linkID = this->nextLinkID++;
  jODEGeomLink** tail = &this->templateLinks;
  while (*tail) tail = &(*tail)->next;
  *tail = l;
  return l->linkID;
}

bool jSkinnedODEComponent::MakeLinkLimb(int linkID, int parentLinkID, float lo, float hi, float lo2, float hi2) {
  // The parent link is not checked here; SetRagdollMode reports parents that do not exist.
  if (!this->GetTargetEntity() && this->RefuseLinkEdit("MakeLinkLimb")) return false;
  jODEGeomLink* l = this->FindLink(linkID);
  if (!l) return false;
  l->isLimb = true;
  l->parentLinkID = parentLinkID;
  l->loStop = lo;
  l->hiStop = hi;
  l->loStop2 = lo2;
  l->hiStop2 = hi2;
  return true;
}

bool jSkinnedODEComponent::RemGeomLink(int linkID) {
  const bool targeted = this->GetTargetEntity() != nullptr;
  if (!targeted && this->RefuseLinkEdit("RemGeomLink")) return false;
  jODEGeomLink* head = this->GetLinks();
  // p points at the pointer that leads to the link, so unlinking works for the head too; the head
  // is stored back because it may change.
  jODEGeomLink** p = &head;
  while (*p && (*p)->linkID != linkID) p = &(*p)->next;
  if (!*p) return false;
  jODEGeomLink* gone = *p;
  *p = gone->next;
  delete gone;
  if (targeted) {
    this->StoreLinks(head);
  } else {
    this->templateLinks = head;
  }
  return true;
}

void jSkinnedODEComponent::SetAnimOffset(const vector3& pos, const quaternion& rot) {
  this->animOffsetPos = pos;
  this->animOffsetRot = rot;
}

void jSkinnedODEComponent::GetAnimOffset(vector3& pos, quaternion& rot) const {
  pos = this->animOffsetPos;
  rot = this->animOffsetRot;
}

bool jSkinnedODEComponent::GetLinkOffsetByLimb(int limbID, vector3& pos, quaternion& rot) {
  // Every link that is not a limb holds limb 0, so 0 is refused rather than matched.
  if (!this->GetTargetEntity() || limbID == 0) return false;
  for (jODEGeomLink* l = this->GetLinks(); l; l = l->next) {
    if (l->limbID != limbID) continue;
    pos = l->posOffset;
    rot = l->rotOffset;
    return true;
  }
  return false;
}

bool jSkinnedODEComponent::GetLinkOffset(int linkID, vector3& pos, quaternion& rot) {
  jODEGeomLink* l = this->FindLink(linkID);
  if (!l) return false;
  pos = l->posOffset;
  rot = l->rotOffset;
  return true;
}

// ---- the step ----

void jSkinnedODEComponent::Process(float dt, int pass) {
  // After the base step, the skin component steps with its target switched to this entity and then
  // restored, so the mixer is current before the geoms are posed.
  jMobileODEComponent::Process(dt, pass);
  jEntity* e = this->GetTargetEntity();
  if (jComponent* skin = e->GetComponentByClass(this->skinClassHandle, 1)) {
    zRef<jEntity> old;
    old.set(skin->GetTargetEntity());
    skin->SetTargetEntity(e, true);
    skin->Process(dt, pass);
    skin->SetTargetEntity(old.getunsafe(), true);
  }
  // Also refreshes targetMixer from the entity.
  const int numJoints = this->NumJoints();
  zAnimMixer* mixer = this->targetMixer;
  // Without a mixer there is no skeleton to follow yet.
  if (!mixer) return;
  const vector3 epos = e->GetPosition();
  const quaternion erot = e->GetRot();
  // The geom list is read once for all links (the loop only poses geoms).
  jODEGeomRecord* geoms = static_cast<jODEGeomRecord*>(e->GetObj(this->geomListHandle));
  for (jODEGeomLink* l = this->GetLinks(); l; l = l->next) {
    // Links that became limbs are moved by their own bodies and are skipped here.
    if (l->limbID != 0) continue;
    // A bone beyond the skeleton, or a geom that cannot be found, skips the link; loggedBone and
    // loggedGeom keep each message to once per link.
    if (l->bone >= numJoints) {
      if (!l->loggedBone) {
        z_printf("jSkinnedODEComponent::Process() - Error: link %d names bone %d, the skeleton has %d.  Link skipped.\n",
                 l->linkID, l->bone, numJoints);
        l->loggedBone = true;
      }
      continue;
    }
    jODEGeomRecord* rec = geoms;
    while (rec && rec->id != l->geomID) rec = rec->next;
    if (!rec) {
      if (!l->loggedGeom) {
        z_printf("jSkinnedODEComponent::Process() - Error: link %d names geom %d, which the entity does not have.  Link "
                 "skipped.\n",
                 l->linkID, l->geomID);
        l->loggedGeom = true;
      }
      continue;
    }
    const matrix44& M = mixer->GetSkeleton().GetJointAt(l->bone).GetMatrix();
    const quaternion q = M.GetQuaternion();
    // Worked example: with the bone at (0,1,0) and unrotated, an anim offset of (0,0.5,0) and a
    // link offset of (0.2,0,0), the result is (0.2,1.5,0); the rotation applies the bone, then the
    // link, then the anim offset.
    vector3 p = M.Position() + this->animOffsetPos + q.Rotate(l->posOffset);
    quaternion r = (q * l->rotOffset) * this->animOffsetRot;
    // Inside a transform, the inner geom is set in the transform's frame; a geom without a body is
    // moved into world space with the entity's position and rotation; a geom with its own body
    // outside a transform is not moved.
    if (zOpendeLayer::GeomGetClass(rec->geomID) == dGeomTransformClass) {
      dGeomID g = zOpendeLayer::GeomTransformGetGeom(rec->geomID);
      zOpendeLayer::GeomSetPosition(g, p);
      zOpendeLayer::GeomSetQuaternion(g, r);
    } else if (!zOpendeLayer::GeomGetBody(rec->geomID)) {
      p = epos + erot.Rotate(p);
      r = erot * r;
      zOpendeLayer::GeomSetPosition(rec->geomID, p);
      zOpendeLayer::GeomSetQuaternion(rec->geomID, r);
    }
  }
}

// ---- ragdoll mode ----

bool jSkinnedODEComponent::IsRagdoll() {
  jEntity* e = this->GetTargetEntity();
  return e && e->GetI(this->ragdollHandle) != 0;
}

bool jSkinnedODEComponent::SetRagdollMode(jODERagdollAnimTimeline* timeline) {
  jEntity* e = this->GetTargetEntity();
  if (!e) {
    z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: the component has no target entity.  Call failed.\n");
    return false;
  }
  if (!timeline) {
    z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: no ragdoll anim timeline given.  Call failed.\n");
    return false;
  }
  // Requires body type 0 and a body object stored on the entity.
  if (this->targetBodyType != 0 || !e->GetObj(this->bodyIDHandle)) {
    z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: entity '%s' has no dynamic body.  Call failed.\n",
             e->GetEntityName());
    return false;
  }
  if (this->IsRagdoll()) {
    z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: entity '%s' is already in ragdoll mode.  Call failed.\n",
             e->GetEntityName());
    return false;
  }
  this->NumJoints();
  zAnimMixer* mixer = this->targetMixer;
  if (!mixer) {
    z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: entity '%s' has no \"animmixer\".  Call failed.\n",
             e->GetEntityName());
    return false;
  }
  timeline->CopySkeleton(mixer);
  // The bone map covers the skeleton before any bone is mapped: growing it later would start it afresh and
  // lose the bones mapped so far.
  const unsigned int numJoints = (unsigned int)mixer->GetSkeleton().GetNumJoints();
  if (timeline->GetNumBones() < numJoints) timeline->SetNumBones(numJoints);
  // Every geom record is flagged with notify 1; MakeLimbFromLink clears the flag on the root
  // link's geom and on each geom that becomes a limb.
  for (jODEGeomRecord* r = static_cast<jODEGeomRecord*>(e->GetObj(this->geomListHandle)); r; r = r->next) r->notify = 1;
  int n = 0;
  // Flags from any earlier call are cleared, and the limb links are counted for the mass split.
  for (jODEGeomLink* l = this->GetLinks(); l; l = l->next) {
    if (l->isLimb) n++;
    l->inProgress = false;
    l->made = false;
    l->failed = false;
  }
  // The target limb is set to 0 before and after building, so later calls start from limb 0.
  this->SetTargetLimb(0);
  const float m = this->GetMass();
  // Every limb gets an equal share: a mass of 60 over 4 limb links gives 15 each; with no limb
  // links the share is 0, which sets no mass.
  const float share = n > 0 ? m / float(n) : 0.0f;
  this->loggedCycle = false;
  // Each limb link is made once, and parents are made on demand from their children, so the order
  // of the list does not matter.
  for (jODEGeomLink* l = this->GetLinks(); l; l = l->next)
    if (l->isLimb) this->MakeLimbFromLink(l, timeline, share);
  this->SetTargetLimb(0);
  // Sets the flag that IsRagdoll reads, which makes a second call fail.
  e->SetI(this->ragdollHandle, 1);
  return true;
}

void jSkinnedODEComponent::SetLimbMass(dGeomID g, float share) {
  dMass dm;
  // The mass starts at zero, and it is set only when the share and the geom's sizes pass Positive.
  zOpendeLayer::MassSetZero(&dm);
  bool ok = Positive(share);
  if (ok) {
    switch (zOpendeLayer::GeomGetClass(g)) {
      case dSphereClass: {
        const float radius = zOpendeLayer::GeomSphereGetRadius(g);
        ok = Positive(radius);
        if (ok) zOpendeLayer::MassSetSphereTotal(&dm, share, radius);
        break;
      }
      case dCapsuleClass: {
        float radius = 0.0f, length = 0.0f;
        zOpendeLayer::GeomCCylinderGetParams(g, radius, length);
        ok = Positive(radius) && length >= 0.0f && std::isfinite(length);
        // Direction 3 is the z axis for an ODE capped cylinder.
        if (ok) zOpendeLayer::MassSetCappedCylinderTotal(&dm, share, 3, radius, length);
        break;
      }
      case dBoxClass: {
        const vector3 s = zOpendeLayer::GeomBoxGetLengths(g);
        ok = Positive(s.x) && Positive(s.y) && Positive(s.z);
        if (ok) zOpendeLayer::MassSetBoxTotal(&dm, share, s);
        break;
      }
      default:
        // Other classes keep ODE's default mass.
        return;
    }
  }
  if (!ok) {
    z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: limb mass %f on a geom of zero size is refused; the limb "
             "keeps its default mass.\n",
             (double)share);
    return;
  }
  // Applied to GetTempBody(); MakeLimbFromLink calls this after SetTargetLimb for the new limb.
  zOpendeLayer::BodySetMass(this->GetTempBody(), &dm);
}

int jSkinnedODEComponent::MakeLimbFromLink(jODEGeomLink* link, jODERagdollAnimTimeline* timeline, float share) {
  // A link that was already made returns its stored result: the limb id, 0 for a root link, or -1
  // for a failure.
  if (link->made) return link->failed ? -1 : link->limbID;
  // A link reached again while its own parent chain is still being made lies on a cycle; it
  // returns -1, logged once per SetRagdollMode call.
  if (link->inProgress) {
    if (!this->loggedCycle) {
      z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: geom link %d is its own ancestor; the links of the cycle "
               "make no limbs.\n",
               link->linkID);
      this->loggedCycle = true;
    }
    return -1;
  }
  link->inProgress = true;
  int result = -1;
  jODEGeomRecord* rec = this->FindGeom(link->geomID);
  const int numJoints = this->NumJoints();
  if (!rec) {
    z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: link %d names geom %d, which the entity does not have.  "
             "It makes no limb.\n",
             link->linkID, link->geomID);
  } else if (link->bone >= numJoints) {
    z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: link %d names bone %d, the skeleton has %d.  It makes no "
             "limb.\n",
             link->linkID, link->bone, numJoints);
  } else if (link->parentLinkID == 0) {
    // A root link makes no new limb: its geom stays with limb 0, limb 0 receives the mass share,
    // and the result 0 lets child links join to it.
    rec->notify = 0;
    this->SetTargetLimb(0);
    if (Positive(share)) this->SetMass(share, this->boxLengths);
    result = 0;
  } else {
    jODEGeomLink* parent = this->FindLink(link->parentLinkID);
    if (!parent) {
      z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: link %d names parent link %d, which does not exist.  It "
               "makes no limb.\n",
               link->linkID, link->parentLinkID);
    }
    // The parent is made first, so its limb id exists before the joint is built; a missing or
    // failed parent gives -1 and no limb.
    const int parentLimb = parent ? this->MakeLimbFromLink(parent, timeline, share) : -1;
    const bool encapsulated = zOpendeLayer::GeomGetClass(rec->geomID) == dGeomTransformClass;
    if (parentLimb >= 0 && encapsulated) {
      dGeomID g = zOpendeLayer::GeomTransformGetGeom(rec->geomID);
      // The joint anchor is the bone's position plus the anim offset, in the skeleton's frame.
      const vector3 anchor =
          this->targetMixer->GetSkeleton().GetJointAt(link->bone).GetMatrix().Position() + this->animOffsetPos;
      const vector3 pos = zOpendeLayer::GeomGetPosition(g);
      const quaternion rot = zOpendeLayer::GeomGetQuaternion(g);
      // The inner geom's pose, last set by Process from the skeleton, becomes the new limb's
      // starting pose; a limb id of 0 means no limb was made.
      const int limbID = this->AddUJointLimb(parentLimb, pos, rot, anchor);
      jODELimbRecord* limb = limbID ? this->FindLimb(limbID) : nullptr;
      if (limb) {
        link->limbID = limbID;
        vector3 axis1(0.0f, 1.0f, 0.0f), axis2(0.0f, 0.0f, 1.0f);
        // The joint axes are fixed to y and z, and the stops come from MakeLinkLimb.
        this->SetUJointLimbArgs(limbID, axis1, axis2, link->loStop, link->hiStop, link->loStop2, link->hiStop2);
        // The inner geom is reset to the identity, so it sits at the origin of its transform,
        // which then moves to the limb's body.
        zOpendeLayer::GeomSetPosition(g, vector3(0.0f, 0.0f, 0.0f));
        zOpendeLayer::GeomSetQuaternion(g, quaternion());
        this->SetTargetLimb(limbID);
        this->SetLimbMass(g, share);
        zOpendeLayer::GeomSetBody(rec->geomID, limb->bodyID);
        rec->notify = 0;
        timeline->SetBoneMap(link->bone, limbID);
        result = limbID;
      }
    } else if (parentLimb >= 0) {
      z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: geom %d of link %d is not in a transform.  It makes no "
               "limb.\n",
               link->geomID, link->linkID);
    }
  }
  link->inProgress = false;
  link->made = true;
  link->failed = result < 0;
  // Root links and failed links keep limbID 0, so Process still poses their geoms from the
  // skeleton on each step.
  link->limbID = result > 0 ? result : 0;
  return result;
}
