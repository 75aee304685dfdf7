/*
  jSkinnedODEComponent: the physics component of animated, skinned characters
  (script class "jskinnedodecomponent", a jMobileODEComponent). It needs the
  entity's skin component ("jodeskincomponent"), whose anim mixer is in the
  entity variable "animmixer".

  Alive, geom links make chosen geoms follow bones of the animated skeleton
  every physics step (hit volumes move with the animation). SetRagdollMode,
  called once when the character dies, turns the links marked as limbs into
  bodies joined by universal joints (parents first, the root link's geom
  staying on the main body, the main body's mass shared evenly), moves their
  geoms onto them, makes every other geom notify-only, and hands the limbs to
  a ragdoll anim timeline that from then on poses the skeleton.

      rag->LinkGeomToBone(headGeom, 2, vector3(0, 0.1f, 0), quaternion());  // template: link 1
      rag->MakeLinkLimb(1, 0, -0.5f, 0.5f, -0.5f, 0.5f);                    // parent 0: the root
      entity->AddComponent("rag");                  // copies the links into "skinnedodelinklist"
      rag->SetTargetEntity(entity, true);
      rag->SetRagdollMode(timeline);                // dynamic entities only, once

  Outside input is checked: links naming missing geoms or bones outside the
  skeleton are skipped with one log line, cyclic parent links make no limbs,
  limb masses are checked before ODE sees them.
*/
#pragma once

#include "entity/jmobileodecomponent.h"

class jODERagdollAnimTimeline;
class zAnimMixer;

// One geom that follows a bone (singly linked).
struct jODEGeomLink {
  int linkID = 0;
  int geomID = 0;
  int bone = 0;
  vector3 posOffset;
  quaternion rotOffset;
  bool isLimb = false;
  int parentLinkID = 0;
  int limbID = 0;
  float loStop = -0.05f, hiStop = 0.05f, loStop2 = -0.05f, hiStop2 = 0.05f;
  jODEGeomLink* next = nullptr;
  // Run-time state of one entity's copy: limb making in progress / finished, reasons already logged.
  bool inProgress = false;
  bool made = false;
  bool failed = false;
  bool loggedGeom = false;
  bool loggedBone = false;
};

class jSkinnedODEComponent : public jMobileODEComponent {
 public:
  jSkinnedODEComponent();
  // Frees the template links.
  ~jSkinnedODEComponent() override;
  // The base's; then the target's mixer and links (cleared for no entity).
  bool SetTargetEntity(jEntity* entity, bool force) override;
  // The base's Init, then the handles.
  void Init() override;
  // False without a skin component on the entity.
  bool CheckDependencies(jEntity* entity) override;
  // The mobile attach, then a copy of the template links and the entity's next link id.
  bool AttachToEntity(jEntity* entity) override;
  // The mobile detach; frees the entity's links and removes their variables.
  void DetachFromEntity(jEntity* entity) override;
  // The base's answer.
  bool HandleMsg(jEntityMsg* msg) override;
  // The mobile step, the skin component's Process, then the linked geoms posed from the skeleton.
  void Process(float dt, int pass) override;

  // A new link of a geom to a bone (targeted: the entity's; else the template's); its id, 0 when refused.
  int LinkGeomToBone(int geomID, int bone, const vector3& pos, const quaternion& rot);
  // Marks a link as limb with its parent link and joint stops; false when there is no such link.
  bool MakeLinkLimb(int linkID, int parentLinkID, float lo, float hi, float lo2, float hi2);
  // Removes a link; false when there is no such link.
  bool RemGeomLink(int linkID);
  // Sets the offset between the skeleton's space and the main body's.
  void SetAnimOffset(const vector3& pos, const quaternion& rot);
  // The anim offset.
  void GetAnimOffset(vector3& pos, quaternion& rot) const;
  // The offsets of the target's link that made limb `limbID`; false when none did.
  bool GetLinkOffsetByLimb(int limbID, vector3& pos, quaternion& rot);
  // The offsets of the target's (or the template's) link `linkID`; false when there is none.
  bool GetLinkOffset(int linkID, vector3& pos, quaternion& rot);
  // Turns the target entity into a ragdoll driven by `timeline`; false (logged) when refused.
  bool SetRagdollMode(jODERagdollAnimTimeline* timeline);
  // True when the target entity is in ragdoll mode.
  bool IsRagdoll();
  // The target's links when targeted, else the template links.
  jODEGeomLink* GetLinks();
  // The link with that id among GetLinks, or null.
  jODEGeomLink* FindLink(int linkID);

 protected:
  // Makes the limb of `link` after its parents; its limb id (0: the main body), -1 when it makes none.
  int MakeLimbFromLink(jODEGeomLink* link, jODERagdollAnimTimeline* timeline, float share);
  // Gives the selected limb `share` as mass, spread by the class of geom `g`; logged when refused.
  void SetLimbMass(dGeomID g, float share);
  // True (logged with the operation's name) when the template links may not change now.
  bool RefuseLinkEdit(const char* op);
  // Stores the target's link list head.
  void StoreLinks(jODEGeomLink* head);
  // The target's skeleton joint count, 0 without a mixer.
  int NumJoints();

  zAnimMixer* targetMixer;
  jODEGeomLink* targetLinks;
  jODEGeomLink* templateLinks;
  vector3 animOffsetPos;
  quaternion animOffsetRot;
  int skinClassHandle, animMixerHandle, linkListHandle, nextLinkIDHandle, ragdollHandle;
  int nextLinkID;
  bool loggedCycle;
};
