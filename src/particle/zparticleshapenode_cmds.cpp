// The script commands of "zparticleshapenode" (angles in degrees, the
// spread angle stored as given).
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "particle/zparticleshapenode.h"

namespace zparticleshapenode_cmds {
namespace {

// Command objects are only ever of class zparticleshapenode here, so the cast is unchecked.
zParticleShapeNode* Self(zObject* o) { return static_cast<zParticleShapeNode*>(o); }

void n_setemissionduration(zObject* o, zCmd* cmd) { Self(o)->SetEmissionDuration(cmd->In()->GetF()); }
// The emission duration is held as a double and returned to scripts as a float.
void n_getemissionduration(zObject* o, zCmd* cmd) { cmd->Out()->SetF((float)Self(o)->GetEmissionDuration()); }
void n_setloop(zObject* o, zCmd* cmd) { Self(o)->SetLoop(cmd->In()->GetB()); }
void n_getloop(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetLoop()); }
void n_setactivitydistance(zObject* o, zCmd* cmd) { Self(o)->SetActivityDistance(cmd->In()->GetF()); }
void n_getactivitydistance(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetActivityDistance()); }
void n_setspreadangle(zObject* o, zCmd* cmd) { Self(o)->SetSpreadAngle(cmd->In()->GetF()); }
void n_getspreadangle(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetSpreadAngle()); }
void n_setbirthdelay(zObject* o, zCmd* cmd) { Self(o)->SetBirthDelay(cmd->In()->GetF()); }
void n_getbirthdelay(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetBirthDelay()); }
// The start rotation goes through the degree setter and getter, while the spread angle is stored
// as given and converted to radians only in Emit.
void n_setstartrotation(zObject* o, zCmd* cmd) { Self(o)->SetStartRotationDegrees(cmd->In()->GetF()); }
void n_getstartrotation(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetStartRotationDegrees()); }
void n_setrenderoldestfirst(zObject* o, zCmd* cmd) { Self(o)->SetRenderOldestFirst(cmd->In()->GetB()); }
void n_getrenderoldestfirst(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetRenderOldestFirst()); }
void n_getglobalscale(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetGlobalScale()); }
void n_setglobalscale(zObject* o, zCmd* cmd) { Self(o)->SetGlobalScale(cmd->In()->GetF()); }
void n_getparticlesfollownode(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetParticlesFollowNode()); }
void n_setparticlesfollownode(zObject* o, zCmd* cmd) { Self(o)->SetParticlesFollowNode(cmd->In()->GetB()); }
void n_reset(zObject* o, zCmd*) { Self(o)->Reset(); }
void n_seteffectactive(zObject* o, zCmd* cmd) { Self(o)->SetEffectActive(cmd->In()->GetB()); }

// Reads k0..k3, the two key positions, frequency, amplitude and the modulation.
envelopecurve ReadCurve(zCmd* cmd) {
  envelopecurve c;
  // The read order matches the "ffffffffi" signature: four keys, both key positions, frequency and
  // amplitude as eight floats, then one int.
  for (float& k : c.keyFrameValues) k = cmd->In()->GetF();
  c.keyFramePos1 = cmd->In()->GetF();
  c.keyFramePos2 = cmd->In()->GetF();
  c.frequency = cmd->In()->GetF();
  c.amplitude = cmd->In()->GetF();
  c.modulationFunc = cmd->In()->GetI();
  return c;
}

// Writes the nine values of a curve.
void WriteCurve(zCmd* cmd, const envelopecurve& c) {
  // Mirrors ReadCurve field by field, so the output of a get command can be fed unchanged to its
  // set command.
  for (float k : c.keyFrameValues) cmd->Out()->SetF(k);
  cmd->Out()->SetF(c.keyFramePos1);
  cmd->Out()->SetF(c.keyFramePos2);
  cmd->Out()->SetF(c.frequency);
  cmd->Out()->SetF(c.amplitude);
  cmd->Out()->SetI(c.modulationFunc);
}

// One instantiation exists per curve index. TYPE must lie in [0, CurveTypeCount), which SetCurve
// asserts.
template <int TYPE>
void n_setcurve(zObject* o, zCmd* cmd) {
  Self(o)->SetCurve(TYPE, ReadCurve(cmd));
}

template <int TYPE>
void n_getcurve(zObject* o, zCmd* cmd) {
  WriteCurve(cmd, Self(o)->GetCurve(TYPE));
}

// The rotation velocity curve goes through degree conversion, so it has its own handlers instead
// of the template.
void n_setparticlerotationvelocity(zObject* o, zCmd* cmd) { Self(o)->SetRotationVelocityDegrees(ReadCurve(cmd)); }
void n_getparticlerotationvelocity(zObject* o, zCmd* cmd) { WriteCurve(cmd, Self(o)->GetRotationVelocityDegrees()); }

void n_setparticlergb(zObject* o, zCmd* cmd) {
  // Only the 4 vector keys (12 floats) and the 2 key positions are read, matching the 14 f of the
  // signature. The curve's other fields keep the values of a freshly constructed
  // vector3envelopecurve.
  vector3envelopecurve c;
  for (vector3& k : c.keyFrameValues) {
    k.x = cmd->In()->GetF();
    k.y = cmd->In()->GetF();
    k.z = cmd->In()->GetF();
  }
  c.keyFramePos1 = cmd->In()->GetF();
  c.keyFramePos2 = cmd->In()->GetF();
  Self(o)->SetRGBCurve(c);
}

void n_getparticlergb(zObject* o, zCmd* cmd) {
  const vector3envelopecurve& c = Self(o)->GetRGBCurve();
  for (const vector3& k : c.keyFrameValues) {
    cmd->Out()->SetF(k.x);
    cmd->Out()->SetF(k.y);
    cmd->Out()->SetF(k.z);
  }
  cmd->Out()->SetF(c.keyFramePos1);
  cmd->Out()->SetF(c.keyFramePos2);
}

}  // namespace
}  // namespace zparticleshapenode_cmds

// Each command name encodes its outputs before the first underscore and its inputs after the last
// one. The handler must pop and push exactly those types. Every four-character code in this list
// is distinct.
void zparticleshapenode_initcmds(zClass* cl) {
  using namespace zparticleshapenode_cmds;
  using E = zParticleEmitter;
  cl->BeginCmds();
  cl->AddCmd("v_setemissionduration_f", Z_FOURCC('S', 'E', 'M', 'D'), n_setemissionduration);
  cl->AddCmd("f_getemissionduration_v", Z_FOURCC('G', 'E', 'M', 'D'), n_getemissionduration);
  cl->AddCmd("v_setloop_b", Z_FOURCC('S', 'L', 'O', 'P'), n_setloop);
  cl->AddCmd("b_getloop_v", Z_FOURCC('G', 'L', 'O', 'P'), n_getloop);
  cl->AddCmd("v_setactivitydistance_f", Z_FOURCC('S', 'A', 'C', 'D'), n_setactivitydistance);
  cl->AddCmd("f_getactivitydistance_v", Z_FOURCC('G', 'A', 'C', 'D'), n_getactivitydistance);
  cl->AddCmd("v_setspreadangle_f", Z_FOURCC('S', 'S', 'P', 'A'), n_setspreadangle);
  cl->AddCmd("f_getspreadangle_v", Z_FOURCC('G', 'S', 'P', 'A'), n_getspreadangle);
  cl->AddCmd("v_setbirthdelay_f", Z_FOURCC('S', 'B', 'R', 'D'), n_setbirthdelay);
  cl->AddCmd("f_getbirthdelay_v", Z_FOURCC('G', 'B', 'R', 'D'), n_getbirthdelay);
  cl->AddCmd("v_setstartrotation_f", Z_FOURCC('S', 'S', 'T', 'R'), n_setstartrotation);
  cl->AddCmd("f_getstartrotation_v", Z_FOURCC('G', 'S', 'T', 'R'), n_getstartrotation);
  cl->AddCmd("v_setrenderoldestfirst_b", Z_FOURCC('S', 'R', 'O', 'F'), n_setrenderoldestfirst);
  cl->AddCmd("b_getrenderoldestfirst_v", Z_FOURCC('G', 'R', 'O', 'F'), n_getrenderoldestfirst);
  cl->AddCmd("f_getglobalscale_v", Z_FOURCC('G', 'G', 'S', 'L'), n_getglobalscale);
  cl->AddCmd("v_setglobalscale_f", Z_FOURCC('S', 'G', 'S', 'L'), n_setglobalscale);
  cl->AddCmd("b_getparticlesfollownode_v", Z_FOURCC('G', 'P', 'F', 'N'), n_getparticlesfollownode);
  cl->AddCmd("v_setparticlesfollownode_b", Z_FOURCC('S', 'P', 'F', 'N'), n_setparticlesfollownode);
  cl->AddCmd("v_setemissionfrequency_ffffffffi", Z_FOURCC('S', 'E', 'F', 'Q'), n_setcurve<E::EmissionFrequency>);
  cl->AddCmd("ffffffffi_getemissionfrequency_v", Z_FOURCC('G', 'E', 'F', 'Q'), n_getcurve<E::EmissionFrequency>);
  cl->AddCmd("v_setparticlelifetime_ffffffffi", Z_FOURCC('S', 'P', 'L', 'T'), n_setcurve<E::ParticleLifeTime>);
  cl->AddCmd("ffffffffi_getparticlelifetime_v", Z_FOURCC('G', 'P', 'L', 'T'), n_getcurve<E::ParticleLifeTime>);
  cl->AddCmd("v_setparticlestartvelocity_ffffffffi", Z_FOURCC('S', 'P', 'S', 'V'),
             n_setcurve<E::ParticleStartVelocity>);
  cl->AddCmd("ffffffffi_getparticlestartvelocity_v", Z_FOURCC('G', 'P', 'S', 'V'),
             n_getcurve<E::ParticleStartVelocity>);
  cl->AddCmd("v_setparticlerotationvelocity_ffffffffi", Z_FOURCC('S', 'P', 'R', 'V'),
             n_setparticlerotationvelocity);
  cl->AddCmd("ffffffffi_getparticlerotationvelocity_v", Z_FOURCC('G', 'P', 'R', 'V'),
             n_getparticlerotationvelocity);
  cl->AddCmd("v_setparticlescale_ffffffffi", Z_FOURCC('S', 'P', 'S', 'L'), n_setcurve<E::ParticleScale>);
  cl->AddCmd("ffffffffi_getparticlescale_v", Z_FOURCC('G', 'P', 'S', 'L'), n_getcurve<E::ParticleScale>);
  cl->AddCmd("v_setparticleweight_ffffffffi", Z_FOURCC('S', 'P', 'W', 'G'), n_setcurve<E::ParticleWeight>);
  cl->AddCmd("ffffffffi_getparticleweight_v", Z_FOURCC('G', 'P', 'W', 'G'), n_getcurve<E::ParticleWeight>);
  // Unlike the other curves, the color curve carries no frequency, amplitude or modulation
  // function.
  cl->AddCmd("v_setparticlergb_ffffffffffffff", Z_FOURCC('S', 'P', 'C', 'L'), n_setparticlergb);
  cl->AddCmd("ffffffffffffff_getparticlergb_v", Z_FOURCC('G', 'P', 'C', 'L'), n_getparticlergb);
  cl->AddCmd("v_setparticlealpha_ffffffffi", Z_FOURCC('S', 'P', 'A', 'L'), n_setcurve<E::ParticleAlpha>);
  cl->AddCmd("ffffffffi_getparticlealpha_v", Z_FOURCC('G', 'P', 'A', 'L'), n_getcurve<E::ParticleAlpha>);
  cl->AddCmd("v_setparticlesidevelocity1_ffffffffi", Z_FOURCC('S', 'P', 'S', '1'),
             n_setcurve<E::ParticleSideVelocity1>);
  cl->AddCmd("ffffffffi_getparticlesidevelocity1_v", Z_FOURCC('G', 'P', 'S', '1'),
             n_getcurve<E::ParticleSideVelocity1>);
  cl->AddCmd("v_setparticlesidevelocity2_ffffffffi", Z_FOURCC('S', 'P', 'S', '2'),
             n_setcurve<E::ParticleSideVelocity2>);
  cl->AddCmd("ffffffffi_getparticlesidevelocity2_v", Z_FOURCC('G', 'P', 'S', '2'),
             n_getcurve<E::ParticleSideVelocity2>);
  cl->AddCmd("v_setparticleairresistance_ffffffffi", Z_FOURCC('S', 'P', 'A', 'R'),
             n_setcurve<E::ParticleAirResistance>);
  cl->AddCmd("ffffffffi_getparticleairresistance_v", Z_FOURCC('G', 'P', 'A', 'R'),
             n_getcurve<E::ParticleAirResistance>);
  cl->AddCmd("v_setparticlevelocityfactor_ffffffffi", Z_FOURCC('S', 'P', 'V', 'F'),
             n_setcurve<E::ParticleVelocityFactor>);
  cl->AddCmd("ffffffffi_getparticlevelocityfactor_v", Z_FOURCC('G', 'P', 'V', 'F'),
             n_getcurve<E::ParticleVelocityFactor>);
  // Reset and effect activation have setters only. No get command reads them back.
  cl->AddCmd("v_reset_v", Z_FOURCC('R', 'S', 'E', 'T'), n_reset);
  cl->AddCmd("v_seteffectactive_b", Z_FOURCC('S', 'E', 'A', 'C'), n_seteffectactive);
  cl->EndCmds();
}
