/*
  zParticleShapeNode: a particle effect in a scene graph (script class
  "zparticleshapenode", superclass "zshapenode").

  The node's mesh (loaded readable, usage ReadOnly | PointSprite |
  NeedsVertexShader) is the emitter mesh: its vertices are where particles
  are born and their normals the direction they leave in. The node holds
  the effect's settings and eleven envelope curves and keeps one emitter in
  the particle server per render context that draws it:

      node->SetMesh("meshes:fountain.zvx2");
      node->SetShader("particle");
      node->SetCurve(zParticleEmitter::EmissionFrequency, envelopecurve(...));
      ... per render context (with "time" and "wind" variables):
      node->RenderContextCreated(&rc);        // a new emitter; its key in a local variable

  Every frame RenderTransform finds the context's emitter (making a new one
  after a reset or when the server deleted it), copies the settings, the
  mesh, the world transform and the context's "wind" into it and gives the
  group an identity model matrix (particles are in world space);
  RenderGeometry triggers and renders the emitter with the context's "time".

  The emitter key lives in a render-context local variable under a handle
  of this node's own; the node checks the handle and type at its remembered
  index and otherwise searches the context, so contexts built from
  different trees never hand one node another node's value.
*/
#pragma once

#include "mathlib/envelopecurve.h"
#include "mathlib/vector3envelopecurve.h"
#include "particle/zparticleemitter.h"
#include "scene/zshapenode.h"
#include "variable/zvariable.h"

class zParticleShapeNode : public zShapeNode {
 public:
  // Settings as in the class comment's defaults (activity distance 10, velocity factor curve 1).
  zParticleShapeNode();
  ~zParticleShapeNode() override;
  // Writes the curves and settings after the shape node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // Shape resources, then the "time" and "wind" handles.
  bool LoadResources() override;
  // Children first, then loads the resources when needed and gives the context a new emitter.
  void RenderContextCreated(zRenderContext* renderContext) override;
  // Animators, then the context's emitter gets the node's settings; the group's matrix is the identity.
  bool RenderTransform(zSceneServer* sceneServer, zRenderContext* renderContext, const matrix44& parentMatrix) override;
  // True; binds nothing (the emitter streams its own geometry).
  bool ApplyGeometry(zSceneServer* sceneServer) override;
  // Triggers and renders the context's emitter at the context's "time".
  bool RenderGeometry(zSceneServer* sceneServer, zRenderContext* renderContext) override;
  // ReadOnly | PointSprite | NeedsVertexShader (194).
  int GetMeshUsage() const override;

  // Sets the emission cycle's length (seconds).
  void SetEmissionDuration(double d) { this->emissionDuration = d; }
  // The emission cycle's length (seconds).
  double GetEmissionDuration() const { return this->emissionDuration; }
  // Sets whether emission cycles repeat.
  void SetLoop(bool b) { this->loop = b; }
  // True when emission cycles repeat.
  bool GetLoop() const { return this->loop; }
  // Sets the viewer distance from which emission stops.
  void SetActivityDistance(float d) { this->activityDistance = d; }
  // The viewer distance from which emission stops.
  float GetActivityDistance() const { return this->activityDistance; }
  // Sets the spread angle (degrees, kept as given).
  void SetSpreadAngle(float a) { this->spreadAngle = a; }
  // The spread angle (degrees).
  float GetSpreadAngle() const { return this->spreadAngle; }
  // Sets the largest birth delay (seconds).
  void SetBirthDelay(float d) { this->birthDelay = d; }
  // The largest birth delay (seconds).
  float GetBirthDelay() const { return this->birthDelay; }
  // Sets the largest start rotation (radians).
  void SetStartRotation(float r);
  // The largest start rotation (radians).
  float GetStartRotation() const { return this->startRotation; }
  // Sets the largest start rotation in degrees, as scripts give it; kept for reading and saving.
  void SetStartRotationDegrees(float deg);
  // The largest start rotation in degrees.
  float GetStartRotationDegrees() const;
  // Sets the drawing order.
  void SetRenderOldestFirst(bool b) { this->renderOldestFirst = b; }
  // True when the oldest particles are drawn first.
  bool GetRenderOldestFirst() const { return this->renderOldestFirst; }
  // Sets the global scale s and the node's scale to (s, s, s).
  void SetGlobalScale(float s);
  // The global scale.
  float GetGlobalScale() const { return this->globalScale; }
  // Sets whether particles live in the node's space.
  void SetParticlesFollowNode(bool b) { this->particlesFollowNode = b; }
  // True when particles live in the node's space.
  bool GetParticlesFollowNode() const { return this->particlesFollowNode; }
  // Asks for a new emitter at the next RenderTransform of each context.
  void Reset() { this->resetRequested = true; }
  // True while a reset is pending.
  bool IsResetRequested() const { return this->resetRequested; }
  // Allows or stops emission.
  void SetEffectActive(bool b) { this->effectActive = b; }
  // True while emission is allowed.
  bool GetEffectActive() const { return this->effectActive; }
  // Sets a curve (rotation velocity in radians; the type is asserted).
  void SetCurve(int curveType, const envelopecurve& curve);
  // The curve of a type (asserted).
  const envelopecurve& GetCurve(int curveType) const;
  // Sets the rotation velocity curve with its four keys in degrees per second (kept for reading and saving).
  void SetRotationVelocityDegrees(const envelopecurve& curve);
  // The rotation velocity curve with its four keys in degrees per second.
  envelopecurve GetRotationVelocityDegrees() const;
  // Sets the colour curve.
  void SetRGBCurve(const vector3envelopecurve& c) { this->rgbCurve = c; }
  // The colour curve.
  const vector3envelopecurve& GetRGBCurve() const { return this->rgbCurve; }

  // The emitter of a render context, or null (no variable, or the server deleted it).
  zParticleEmitter* GetEmitter(zRenderContext* renderContext);

 protected:
  // The context's emitter-key variable: at the remembered index when its handle and type match, else searched; or null.
  zVariable* FindEmitterVar(zRenderContext* renderContext);
  // A new emitter whose key goes into the context's variable (appended when missing).
  zParticleEmitter* NewEmitterFor(zRenderContext* renderContext, zVariable* keyVar);
  // Resolves the "time" and "wind" handles when not known yet.
  void ResolveHandles();

  int emitterVarIndex;
  zVariable::Handle emitterKeyHandle;
  double emissionDuration;
  bool loop;
  float activityDistance;
  float spreadAngle;
  float birthDelay;
  float startRotation;
  float startRotationDegrees;
  bool hasStartRotationDegrees;
  bool renderOldestFirst;
  float globalScale;
  bool particlesFollowNode;
  bool resetRequested;
  bool effectActive;
  envelopecurve curves[zParticleEmitter::CurveTypeCount];
  float rotationVelocityDegrees[4];
  bool hasRotationVelocityDegrees;
  vector3envelopecurve rgbCurve;
  zVariable::Handle timeVarHandle;
  zVariable::Handle windVarHandle;
  bool windMissingLogged;  // a context without "wind" was reported once
};

// Class-init of "zparticleshapenode".
bool zparticleshapenode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zparticleshapenode".
void* zparticleshapenode_new();
