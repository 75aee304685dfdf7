// Script commands of the physics component.
#include "entity/jentitymanager.h"
#include "entity/jodecomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "opende/zopendelayer.h"

namespace jodecomponent_cmds {
namespace {

// Unchecked static_cast. Every handler in this namespace reaches its component through this cast
// alone.
jODEComponent* Self(zObject* o) { return static_cast<jODEComponent*>(o); }

// Reads three floats in x, y, z order. Each GetF moves the input on, so the order of V and Q calls
// inside a handler sets the argument layout its signature string lists, such as the "fff" of
// v_addimpulse_fff.
vector3 V(zCmd* cmd) {
  vector3 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  v.z = cmd->In()->GetF();
  return v;
}

// Reads four floats with w last. These are the four 'f's that follow the three position floats in
// the add signatures.
quaternion Q(zCmd* cmd) {
  quaternion q;
  q.x = cmd->In()->GetF();
  q.y = cmd->In()->GetF();
  q.z = cmd->In()->GetF();
  q.w = cmd->In()->GetF();
  return q;
}

// Writes x, y, z in that order, which fills the three outputs named by the "fff" return part of
// the getter signatures.
void OutV(zCmd* cmd, const vector3& v) {
  cmd->Out()->SetF(v.x);
  cmd->Out()->SetF(v.y);
  cmd->Out()->SetF(v.z);
}

// The handle of a name given to a script command; 0 without a manager or name.
int NameHandle(zObject* o, const char* name) {
  // A component that was not made through an entity manager has no manager here, and the name is
  // refused.
  jEntityManager* em = Self(o)->GetManager();
  if (!em || !name) {
    z_printf("jodecomponent: a name needs a component made by an entity manager, refused\n");
    // The Add* helpers read a negative handle as a refusal. They then create nothing and answer 0.
    return -1;
  }
  // The handle found here is passed on as the nameHandle of the new geom.
  return em->GetVarHandleByName(name);
}

// Shared body of the plain and named sphere commands. Inputs are read as radius, position,
// rotation and notify, then the name string only when named. That is why the named signature ends
// in an extra 's'.
void AddSphere(zObject* o, zCmd* cmd, bool named) {
  const float r = cmd->In()->GetF();
  const vector3 p = V(cmd);
  const quaternion q = Q(cmd);
  const int notify = cmd->In()->GetI();
  // Unnamed geoms pass 0. Named ones pass the looked-up handle, or -1 when refused.
  const int name = named ? NameHandle(o, cmd->In()->GetS()) : 0;
  // A refused name yields 0, the same value the component returns for a failed add, so the script
  // sees one failure value either way.
  cmd->Out()->SetI(name < 0 ? 0 : Self(o)->AddSphere(r, p, q, notify, name));
}
void n_addsphere(zObject* o, zCmd* cmd) { AddSphere(o, cmd, false); }
void n_addnamedsphere(zObject* o, zCmd* cmd) { AddSphere(o, cmd, true); }

// Side lengths come first, then the pose: 3 + 3 + 4 = 10 floats, matching the ten 'f's of
// i_addbox.
void AddBox(zObject* o, zCmd* cmd, bool named) {
  const vector3 l = V(cmd);
  const vector3 p = V(cmd);
  const quaternion q = Q(cmd);
  const int notify = cmd->In()->GetI();
  const int name = named ? NameHandle(o, cmd->In()->GetS()) : 0;
  cmd->Out()->SetI(name < 0 ? 0 : Self(o)->AddBox(l, p, q, notify, name));
}
void n_addbox(zObject* o, zCmd* cmd) { AddBox(o, cmd, false); }
void n_addnamedbox(zObject* o, zCmd* cmd) { AddBox(o, cmd, true); }

// Radius, then length, then the pose: 2 + 3 + 4 = 9 floats, as in i_addccylinder_fffffffffi.
void AddCCylinder(zObject* o, zCmd* cmd, bool named) {
  const float r = cmd->In()->GetF();
  const float l = cmd->In()->GetF();
  const vector3 p = V(cmd);
  const quaternion q = Q(cmd);
  const int notify = cmd->In()->GetI();
  const int name = named ? NameHandle(o, cmd->In()->GetS()) : 0;
  cmd->Out()->SetI(name < 0 ? 0 : Self(o)->AddCCylinder(r, l, p, q, notify, name));
}
void n_addccylinder(zObject* o, zCmd* cmd) { AddCCylinder(o, cmd, false); }
void n_addnamedccylinder(zObject* o, zCmd* cmd) { AddCCylinder(o, cmd, true); }

// The path string is read before the pose floats. The named form still reads its name string last.
void AddTrimesh(zObject* o, zCmd* cmd, bool named) {
  const char* path = cmd->In()->GetS();
  const vector3 p = V(cmd);
  const quaternion q = Q(cmd);
  const int notify = cmd->In()->GetI();
  const int name = named ? NameHandle(o, cmd->In()->GetS()) : 0;
  cmd->Out()->SetI(name < 0 ? 0 : Self(o)->AddTrimesh(path, p, q, notify, name));
}
void n_addtrimesh(zObject* o, zCmd* cmd) { AddTrimesh(o, cmd, false); }
void n_addnamedtrimesh(zObject* o, zCmd* cmd) { AddTrimesh(o, cmd, true); }

// Reads the path, then the horizontal and vertical scales, then the pose: one 's' followed by 2 +
// 3 + 4 = 9 floats.
void AddHeightmap(zObject* o, zCmd* cmd, bool named) {
  const char* path = cmd->In()->GetS();
  const float s = cmd->In()->GetF();
  const float t = cmd->In()->GetF();
  const vector3 p = V(cmd);
  const quaternion q = Q(cmd);
  const int notify = cmd->In()->GetI();
  const int name = named ? NameHandle(o, cmd->In()->GetS()) : 0;
  cmd->Out()->SetI(name < 0 ? 0 : Self(o)->AddHeightmap(path, s, t, p, q, notify, name));
}
void n_addheightmap(zObject* o, zCmd* cmd) { AddHeightmap(o, cmd, false); }
void n_addnamedheightmap(zObject* o, zCmd* cmd) { AddHeightmap(o, cmd, true); }

// Outputs whether a geom with that id was found and removed, either from the targeted entity or
// from the template.
void n_remgeom(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->RemGeom(cmd->In()->GetI())); }

// Parent limb id, position, rotation and one axis: 1 int and 10 floats, matching
// i_addujointlimb_iffffffffff.
void n_addujointlimb(zObject* o, zCmd* cmd) {
  const int parent = cmd->In()->GetI();
  const vector3 p = V(cmd);
  const quaternion q = Q(cmd);
  const vector3 a = V(cmd);
  cmd->Out()->SetI(Self(o)->AddUJointLimb(parent, p, q, a));
}

// Limb id, two axes and four stop values: 1 int and 10 floats, matching
// b_setujointlimbargs_iffffffffff.
void n_setujointlimbargs(zObject* o, zCmd* cmd) {
  const int id = cmd->In()->GetI();
  vector3 a1 = V(cmd);
  vector3 a2 = V(cmd);
  const float lo = cmd->In()->GetF(), hi = cmd->In()->GetF(), lo2 = cmd->In()->GetF(), hi2 = cmd->In()->GetF();
  cmd->Out()->SetB(Self(o)->SetUJointLimbArgs(id, a1, a2, lo, hi, lo2, hi2));
}

void n_addballjointlimb(zObject* o, zCmd* cmd) {
  const int ignored = cmd->In()->GetI();
  const vector3 p = V(cmd);
  const quaternion q = Q(cmd);
  const vector3 a = V(cmd);
  cmd->Out()->SetI(Self(o)->AddBallJointLimb(ignored, p, q, a));
}

// Chooses which body the later body commands act on. Id 0 selects the main body.
void n_settargetlimb(zObject* o, zCmd* cmd) { Self(o)->SetTargetLimb(cmd->In()->GetI()); }
void n_gettargetlimb(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetTargetLimb()); }
void n_setphystype(zObject* o, zCmd* cmd) { Self(o)->SetPhysType(cmd->In()->GetI()); }
void n_getphystype(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetPhysType()); }
void n_setenabled(zObject* o, zCmd* cmd) { Self(o)->SetEnabled(cmd->In()->GetB()); }
void n_getenabled(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetEnabled()); }

// The three box lengths are read before the mass, even though SetMass takes the mass first.
// Merging the reads into one call would make their order unspecified and change the script
// argument order of v_setmass_ffff.
void n_setmass(zObject* o, zCmd* cmd) {
  const vector3 l = V(cmd);
  Self(o)->SetMass(cmd->In()->GetF(), l);
}

void n_getmass(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetMass()); }
void n_setfriction(zObject* o, zCmd* cmd) { Self(o)->SetFriction(cmd->In()->GetF()); }
void n_getfriction(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetFriction()); }
void n_getvelocity(zObject* o, zCmd* cmd) { OutV(cmd, Self(o)->GetVelocity()); }
void n_getangularvelocity(zObject* o, zCmd* cmd) { OutV(cmd, Self(o)->GetAngularVelocity()); }
// The world position of the target limb's body (the main body for limb 0); zero, logged, without one.
void n_getbodyposition(zObject* o, zCmd* cmd) {
  dBodyID b = Self(o)->GetTempBody();
  if (!b) {
    z_printf("jODEComponent::GetBodyPosition() - Error: the component has no targeted dynamic body.  Call failed.\n");
    // With no body the command still writes three zeros, so the caller always gets its three
    // outputs.
    OutV(cmd, vector3(0, 0, 0));
    return;
  }
  OutV(cmd, zOpendeLayer::BodyGetPosition(b));
}
void n_setgravityaffected(zObject* o, zCmd* cmd) { Self(o)->SetGravityAffected(cmd->In()->GetB()); }
void n_getgravityaffected(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetGravityAffected()); }
void n_settwistlock(zObject* o, zCmd* cmd) { Self(o)->SetTwistLock(cmd->In()->GetB()); }

// Fills the handle, origin, direction and length from 1 int and 7 floats. The spring fields of the
// template are not set by this command.
void n_addsensor(zObject* o, zCmd* cmd) {
  jODESensorTemplate t;
  t.handle = cmd->In()->GetI();
  t.origin = V(cmd);
  t.direction = V(cmd);
  t.length = cmd->In()->GetF();
  Self(o)->AddSensor(t);
}

void n_remsensor(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->RemSensor(cmd->In()->GetI())); }
void n_addimpulse(zObject* o, zCmd* cmd) { Self(o)->AddImpulse(V(cmd)); }
void n_addrelimpulse(zObject* o, zCmd* cmd) { Self(o)->AddRelImpulse(V(cmd)); }

// The force is read in its own statement before the position. Function arguments are evaluated in
// an unspecified order in C++, so two V calls in one argument list could read their floats in
// either order.
void n_addimpulseatpos(zObject* o, zCmd* cmd) {
  const vector3 f = V(cmd);
  Self(o)->AddImpulseAtPos(f, V(cmd));
}

void n_addimpulseatrelpos(zObject* o, zCmd* cmd) {
  const vector3 f = V(cmd);
  Self(o)->AddImpulseAtRelPos(f, V(cmd));
}

void n_addrelimpulseatrelpos(zObject* o, zCmd* cmd) {
  const vector3 f = V(cmd);
  Self(o)->AddRelImpulseAtRelPos(f, V(cmd));
}

void n_addtwist(zObject* o, zCmd* cmd) { Self(o)->AddTwist(V(cmd)); }
void n_addreltwist(zObject* o, zCmd* cmd) { Self(o)->AddRelTwist(V(cmd)); }

}  // namespace
}  // namespace jodecomponent_cmds

// Registers each handler with a signature (return type, name, argument types) and a four-character
// code. Each handler reads its inputs in the order its signature lists them. BeginCmds and EndCmds
// bracket all the registrations.
void jodecomponent_initcmds(zClass* cl) {
  using namespace jodecomponent_cmds;
  cl->BeginCmds();
  cl->AddCmd("i_addsphere_ffffffffi", Z_FOURCC('A', 'D', 'S', 'P'), n_addsphere);
  cl->AddCmd("i_addbox_ffffffffffi", Z_FOURCC('A', 'D', 'B', 'X'), n_addbox);
  cl->AddCmd("i_addccylinder_fffffffffi", Z_FOURCC('A', 'D', 'C', 'C'), n_addccylinder);
  cl->AddCmd("i_addtrimesh_sfffffffi", Z_FOURCC('A', 'D', 'T', 'M'), n_addtrimesh);
  cl->AddCmd("i_addheightmap_sfffffffffi", Z_FOURCC('A', 'D', 'H', 'M'), n_addheightmap);
  cl->AddCmd("i_addnamedsphere_ffffffffis", Z_FOURCC('A', 'N', 'S', 'P'), n_addnamedsphere);
  cl->AddCmd("i_addnamedbox_ffffffffffis", Z_FOURCC('A', 'N', 'B', 'X'), n_addnamedbox);
  cl->AddCmd("i_addnamedccylinder_fffffffffis", Z_FOURCC('A', 'N', 'C', 'C'), n_addnamedccylinder);
  cl->AddCmd("i_addnamedtrimesh_sfffffffis", Z_FOURCC('A', 'N', 'T', 'M'), n_addnamedtrimesh);
  cl->AddCmd("i_addnamedheightmap_sfffffffffis", Z_FOURCC('A', 'N', 'H', 'M'), n_addnamedheightmap);
  cl->AddCmd("b_remgeom_i", Z_FOURCC('R', 'M', 'G', 'M'), n_remgeom);
  cl->AddCmd("i_addujointlimb_iffffffffff", Z_FOURCC('A', 'D', 'U', 'J'), n_addujointlimb);
  cl->AddCmd("b_setujointlimbargs_iffffffffff", Z_FOURCC('S', 'U', 'J', 'A'), n_setujointlimbargs);
  cl->AddCmd("i_addballjointlimb_iffffffffff", Z_FOURCC('A', 'D', 'B', 'J'), n_addballjointlimb);
  cl->AddCmd("v_settargetlimb_i", Z_FOURCC('S', 'T', 'L', 'M'), n_settargetlimb);
  cl->AddCmd("i_gettargetlimb_v", Z_FOURCC('G', 'T', 'L', 'M'), n_gettargetlimb);
  cl->AddCmd("v_setphystype_i", Z_FOURCC('S', 'T', 'P', 'T'), n_setphystype);
  cl->AddCmd("i_getphystype_v", Z_FOURCC('G', 'T', 'P', 'T'), n_getphystype);
  cl->AddCmd("v_setenabled_b", Z_FOURCC('S', 'T', 'E', 'B'), n_setenabled);
  cl->AddCmd("b_getenabled_v", Z_FOURCC('G', 'T', 'E', 'B'), n_getenabled);
  cl->AddCmd("v_setmass_ffff", Z_FOURCC('S', 'T', 'M', 'A'), n_setmass);
  cl->AddCmd("f_getmass_v", Z_FOURCC('G', 'T', 'M', 'A'), n_getmass);
  cl->AddCmd("v_setfriction_f", Z_FOURCC('S', 'T', 'F', 'R'), n_setfriction);
  cl->AddCmd("f_getfriction_v", Z_FOURCC('G', 'T', 'F', 'R'), n_getfriction);
  cl->AddCmd("fff_getvelocity_v", Z_FOURCC('G', 'V', 'E', 'L'), n_getvelocity);
  cl->AddCmd("fff_getangularvelocity_v", Z_FOURCC('G', 'A', 'V', 'L'), n_getangularvelocity);
  cl->AddCmd("fff_getbodyposition_v", Z_FOURCC('G', 'B', 'P', 'S'), n_getbodyposition);
  cl->AddCmd("v_setgravityaffected_b", Z_FOURCC('S', 'T', 'G', 'A'), n_setgravityaffected);
  cl->AddCmd("b_getgravityaffected_v", Z_FOURCC('G', 'T', 'G', 'A'), n_getgravityaffected);
  cl->AddCmd("v_settwistlock_b", Z_FOURCC('S', 'T', 'T', 'L'), n_settwistlock);
  cl->AddCmd("v_addsensor_ifffffff", Z_FOURCC('A', 'D', 'S', 'N'), n_addsensor);
  cl->AddCmd("b_remsensor_i", Z_FOURCC('R', 'M', 'S', 'N'), n_remsensor);
  cl->AddCmd("v_addimpulse_fff", Z_FOURCC('A', 'I', 'M', 'P'), n_addimpulse);
  cl->AddCmd("v_addrelimpulse_fff", Z_FOURCC('A', 'I', 'M', '2'), n_addrelimpulse);
  cl->AddCmd("v_addimpulseatpos_ffffff", Z_FOURCC('A', 'I', 'M', '3'), n_addimpulseatpos);
  cl->AddCmd("v_addimpulseatrelpos_ffffff", Z_FOURCC('A', 'I', 'M', '4'), n_addimpulseatrelpos);
  cl->AddCmd("v_addrelimpulseatrelpos_ffffff", Z_FOURCC('A', 'I', 'M', '5'), n_addrelimpulseatrelpos);
  cl->AddCmd("v_addtwist_fff", Z_FOURCC('A', 'T', 'S', 'T'), n_addtwist);
  cl->AddCmd("v_addreltwist_fff", Z_FOURCC('A', 'R', 'T', 'W'), n_addreltwist);
  cl->EndCmds();
}
