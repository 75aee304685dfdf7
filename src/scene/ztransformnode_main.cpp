// zTransformNode: groups, world matrices and persistence.
#include "scene/ztransformnode.h"

#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zanimator.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"

Z_IMPLEMENT_CLASS(zTransformNode, ztransformnode, "zscenenode")

namespace {
// Degree and radian factors used by SetEulerDegrees and GetEulerDegrees.
constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr float kNodeRadToDeg = 180.0f / 3.1415927f;
}  // namespace

zTransformNode::zTransformNode() : transformNodeFlags(Active), hasEulerDegrees(false) {}

// Converts to radians for the transform and keeps the degree values as given. For example, 45 is
// stored in the transform as about 0.7854, and GetEulerDegrees still returns exactly 45, free of
// round-off.
void zTransformNode::SetEulerDegrees(const vector3& deg) {
  this->tform.SetEuler(vector3(deg.x * kDegToRad, deg.y * kDegToRad, deg.z * kDegToRad));
  this->eulerDegrees = deg;
  this->hasEulerDegrees = true;
}

vector3 zTransformNode::GetEulerDegrees() const {
  // Degrees are returned as stored only after SetEulerDegrees. Otherwise they are converted from
  // the transform's radians.
  if (this->hasEulerDegrees) return this->eulerDegrees;
  const vector3& e = this->tform.GetEuler();
  return vector3(e.x * kNodeRadToDeg, e.y * kNodeRadToDeg, e.z * kNodeRadToDeg);
}

zTransformNode::~zTransformNode() {}

// Always true for this class.
bool zTransformNode::HasTransform() const { return true; }

void zTransformNode::Attach(zSceneServer* sceneServer, zRenderContext* renderContext) {
  z_assert(sceneServer);
  // An inactive node leaves itself and its whole subtree out of the scene.
  if (!this->GetActive()) return;
  // A group the server refuses (too deep, too many) leaves the subtree out.
  const int depth = sceneServer->GetStackDepth();
  sceneServer->BeginGroup(this, renderContext);
  if (sceneServer->GetStackDepth() == depth) return;
  // The base Attach handles the children inside this node's group.
  zSceneNode::Attach(sceneServer, renderContext);
  sceneServer->EndGroup();
}

bool zTransformNode::RenderTransform(zSceneServer* sceneServer, zRenderContext* renderContext,
                                     const matrix44& parentMatrix) {
  z_assert(sceneServer);
  z_assert(renderContext);
  // Transform animators run first, so the matrix built next holds this frame's animated values.
  this->InvokeAnimators(zAnimator::Transform, renderContext);
  matrix44 world = this->tform.GetMatrix();
  // Rotation, scale and translation only (the common case): the product of
  // the 3 x 3 parts and the translation, the same values in fewer steps.
  if (world.IsAffine() && parentMatrix.IsAffine()) {
    // The local matrix is multiplied by the parent matrix, which puts the parent's transform after
    // the node's own.
    world.MultAffine(parentMatrix);
  } else {
    world = world * parentMatrix;
  }
  // A lock-viewer node keeps its rotation and scale but takes its world translation from the
  // inverse view matrix, that is, the viewer's position.
  if (this->GetLockViewer()) {
    const matrix44& invView = zGfxServer2::Instance()->GetTransform(zGfxServer2::InvView);
    world.SetTranslation(invView.Position());
  }
  sceneServer->SetModelTransform(world);
  return true;
}

void zTransformNode::SetNodeTransform(zSceneServer* sceneServer, const matrix44& nodeMatrix,
                                      const matrix44& parentMatrix) const {
  // The viewer position replaces the node's own translation before the parent matrix is applied,
  // whereas RenderTransform replaces it after.
  if (this->GetLockViewer()) {
    matrix44 m = nodeMatrix;
    m.SetTranslation(zGfxServer2::Instance()->GetTransform(zGfxServer2::InvView).Position());
    sceneServer->SetModelTransform(m * parentMatrix);
  } else {
    sceneServer->SetModelTransform(nodeMatrix * parentMatrix);
  }
}

// Only values that differ from the defaults are written, so a default node saves just its base
// commands.
bool zTransformNode::SaveCmds(zPersistServer* ps) {
  if (!zSceneNode::SaveCmds(ps)) return false;
  zCmd* cmd;
  // Active is the default from the constructor, so SACT is written only as false.
  if (!this->GetActive()) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'C', 'T'));
    cmd->In()->SetB(false);
    ps->PutCmd(cmd);
  }
  if (this->GetLockViewer()) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'L', 'K', 'V'));
    cmd->In()->SetB(true);
    ps->PutCmd(cmd);
  }
  auto put3 = [&](zFourCC id, const vector3& v) {
    zCmd* c = ps->GetCmd(this, id);
    c->In()->SetF(v.x);
    c->In()->SetF(v.y);
    c->In()->SetF(v.z);
    ps->PutCmd(c);
  };
  const vector3& pos = this->tform.GetTranslation();
  if (!(pos.x == 0.0f && pos.y == 0.0f && pos.z == 0.0f)) put3(Z_FOURCC('S', 'P', 'O', 'S'), pos);
  // The rotation is saved in whichever form the transform holds. Euler angles go out in degrees,
  // the unit the seteuler command takes, and an identity quaternion (0, 0, 0, 1) is left out.
  if (this->tform.IsEulerRotation()) {
    const vector3& e = this->tform.GetEuler();
    if (!(e.x == 0.0f && e.y == 0.0f && e.z == 0.0f)) put3(Z_FOURCC('S', 'E', 'U', 'L'), this->GetEulerDegrees());
  } else {
    const quaternion& q = this->tform.GetQuaternion();
    if (!(q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f)) {
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'Q', 'U', 'T'));
      cmd->In()->SetF(q.x);
      cmd->In()->SetF(q.y);
      cmd->In()->SetF(q.z);
      cmd->In()->SetF(q.w);
      ps->PutCmd(cmd);
    }
  }
  const vector3& s = this->tform.GetScale();
  // A scale of (1, 1, 1) is treated as the default and is not written.
  if (!(s.x == 1.0f && s.y == 1.0f && s.z == 1.0f)) put3(Z_FOURCC('S', 'S', 'C', 'L'), s);
  const vector3& rp = this->tform.GetRotatePivot();
  // A pivot is written only when the transform has one and it is not at the origin.
  if (this->tform.HasRotatePivot() && !(rp.x == 0.0f && rp.y == 0.0f && rp.z == 0.0f)) {
    put3(Z_FOURCC('S', 'R', 'T', 'P'), rp);
  }
  const vector3& sp = this->tform.GetScalePivot();
  if (this->tform.HasScalePivot() && !(sp.x == 0.0f && sp.y == 0.0f && sp.z == 0.0f)) {
    put3(Z_FOURCC('S', 'S', 'C', 'P'), sp);
  }
  return true;
}
