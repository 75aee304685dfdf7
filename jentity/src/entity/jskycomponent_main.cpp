// The sky component: its node tree, its lifecycle, and the AI and render passes.
#include <cmath>
#include <cstring>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jskycomponent.h"
#include "gfx2/zgfxserver2.h"
#include "gfx2/ztexture2.h"
#include "kernel/zkernelserver.h"
#include "mathlib/bbox3.h"
#include "mathlib/matrix44.h"
#include "scene/zlightnode.h"
#include "scene/zsceneserver.h"
#include "scene/zshapenode.h"
#include "variable/zvariableserver.h"

// Cloud sizes start at 1024. A handle of -1 means that variable has not been looked up yet.
jSkyComponent::jSkyComponent()
    : states(nullptr),
      overrideFactor(0.0f),
      overrideRate(0.0f),
      overrideEnabled(false),
      definingState(false),
      definingOverride(false),
      fogColorHandle(-1),
      renderFogColorHandle(-1),
      gameTimeHandle(-1),
      cloudOffset(0.0f, 0.0f),
      cloudSize(1024),
      largestCloudSize(1024),
      lastGameTime(0.0f),
      lastAIGameTime(0.0f),
      loggedNoGameTime(false) {
  // At first no state value has been set, either while defining or by an override.
  for (int v = 0; v < jSkyState::NumValues; v++) {
    this->editSet[v] = false;
    this->overrideSet[v] = false;
  }
  memset(this->noiseScratch, 0, sizeof(this->noiseScratch));
  for (int i = 0; i < NumOctaves; i++) {
    this->noiseTextures[i] = nullptr;
    // Starts each octave at its own point in the crossfade. NoiseValue's (-1, 1] is mapped to (0,
    // 1], and octaves past one half start rising.
    this->octaveFade[i] = (NoiseValue(i, i) + 1.0f) / 2.0f;
    this->octaveRising[i] = this->octaveFade[i] > 0.5f;
    // Seeds follow the rule UpdateClouds uses when it rebuilds layers: 5000 and 2500 times the
    // previous octave's fade. Octave 0 has no previous octave yet, so it uses fade 1.
    const int seedA = (0 == i) ? 5000 : (int)(this->octaveFade[i - 1] * 5000.0f);
    const int seedB = (0 == i) ? 2500 : (int)(this->octaveFade[i - 1] * 2500.0f);
    GenerateLayer(this->noiseLayers[i][0], seedA);
    GenerateLayer(this->noiseLayers[i][1], seedB);
  }
}

// ReleaseResources clears what it frees, so calling it again after Shutdown does nothing. The
// state list is then freed one node at a time.
jSkyComponent::~jSkyComponent() {
  this->ReleaseResources();
  while (this->states) {
    jSkyState* next = this->states->next;
    delete this->states;
    this->states = next;
  }
}

// Adds bit 8 to the base class's type bits.
int jSkyComponent::GetType() { return jRenderableComponent::GetType() | 8; }

bool jSkyComponent::HandleMsg(jEntityMsg* msg) { return jRenderableComponent::HandleMsg(msg); }

// Only the dx9 and dx9flt feature sets count, and having no graphics server counts as none.
// Without them, no generator node is made, the clouds use a fixed texture file, and UpdateClouds
// is never called.
bool jSkyComponent::HasPixelShaders() {
  zGfxServer2* gfx = this->parentManager->refGfxServer.check();
  if (!gfx) return false;
  const zGfxServer2::FeatureSet fs = gfx->GetFeatureSet();
  return zGfxServer2::dx9 == fs || zGfxServer2::dx9flt == fs;
}

void jSkyComponent::Init() {
  jRenderableComponent::Init();
  zKernelServer* ks = zKernelServer::Instance();
  zGfxServer2* gfx = this->parentManager->refGfxServer.check();
  if (gfx) {
    // The target is made at the current cloudSize; UpdateClouds resizes it if the size later
    // changes.
    zTexture2* target = gfx->NewRenderTarget("DynamicClouds", (int)this->cloudSize, (int)this->cloudSize, zTexture2::A8R8G8B8,
                                             zTexture2::CreateEmpty | zTexture2::RenderTargetColor);
    this->refCloudsTexture.set(target);
    // Textures are made for the largest size set so far, so no later SetCloudSize up to that size
    // has to make any.
    this->CreateNoiseTextures(0, NumOctavesOf(this->largestCloudSize));
  }
  const bool pixelShaders = HasPixelShaders();

  // New nodes are created under the current working object: the sky under this component, and the
  // light and cloud nodes under the sky. Each PushCwd is matched by a PopCwd below.
  ks->PushCwd(this);
  auto* sky = dynamic_cast<zShapeNode*>(ks->New("zshapenode", "skyshapenode"));
  if (sky) {
    this->refSkyShapeNode.set(sky);
    ks->PushCwd(sky);
    this->refSunLightNode.set(dynamic_cast<zLightNode*>(ks->New("zlightnode", "sunlightnode")));
    if (pixelShaders) {
      auto* gen = dynamic_cast<zShapeNode*>(ks->New("zshapenode", "cloudsgenshapenode"));
      if (gen) {
        gen->SetShader("clouds_gen_8");
        gen->SetMesh("meshes:system/quad.z3d2");
        this->refCloudsGenShapeNode.set(gen);
      }
    }
    auto* clouds = dynamic_cast<zShapeNode*>(ks->New("zshapenode", "cloudsshapenode"));
    if (clouds) {
      clouds->SetTexture(zShaderState::DiffMap0, pixelShaders ? "DynamicClouds" : "textures:sky/clouds.dds");
      clouds->SetShader("clouds");
      clouds->SetMesh("meshes:sky/cloudssphere.z3d2");
      this->refCloudsShapeNode.set(clouds);
    }
    ks->PopCwd();
  }
  ks->PopCwd();
  if (sky) {
    sky->SetScale(vector3(1.0f, 1.0f, 1.0f));
    sky->SetTexture(zShaderState::DiffMap0, "textures:sky/stars.dds");
    sky->SetShader("sky");
    sky->SetMesh("meshes:sky/skysphere.z3d2");
  }
  z_assert(this->refCloudsTexture.isvalid());
  z_assert(this->refSkyShapeNode.isvalid());
}

void jSkyComponent::ReleaseResources() {
  // Only the sky node is released. The other node refs are only invalidated.
  if (this->refSkyShapeNode.isvalid()) this->refSkyShapeNode->Release();
  this->refSkyShapeNode.invalidate();
  this->refSunLightNode.invalidate();
  this->refCloudsGenShapeNode.invalidate();
  this->refCloudsShapeNode.invalidate();
  if (this->refCloudsTexture.isvalid()) this->refCloudsTexture->Release();
  this->refCloudsTexture.invalidate();
  for (zTexture2*& tex : this->noiseTextures) {
    if (tex) tex->Release();
    tex = nullptr;
  }
}

void jSkyComponent::Shutdown() {
  this->ReleaseResources();
  jRenderableComponent::Shutdown();
}

bool jSkyComponent::AttachToEntity(jEntity* entity) {
  if (!jRenderableComponent::AttachToEntity(entity)) return false;
  if (zShapeNode* sky = this->refSkyShapeNode.getunsafe()) {
    zRenderContext& rc = entity->GetRenderContext();
    rc.SetRootNode(sky);
    sky->RenderContextCreated(&rc);
  }
  // The global named fogColor starts as opaque black when the component is attached.
  this->fogColorHandle = this->parentManager->GetVarHandleByName("fogColor");
  this->parentManager->SetGlobalVector(this->fogColorHandle, vector4(0.0f, 0.0f, 0.0f, 1.0f));
  return true;
}

void jSkyComponent::DetachFromEntity(jEntity* entity) {
  if (zShapeNode* sky = this->refSkyShapeNode.getunsafe()) sky->RenderContextDestroyed(&entity->GetRenderContext());
  jRenderableComponent::DetachFromEntity(entity);
}

float jSkyComponent::GameTime() {
  // The handle is looked up on the first call and kept.
  if (this->gameTimeHandle < 0) this->gameTimeHandle = this->parentManager->GetVarHandleByName("gameTime");
  zVariableServer* vs = this->parentManager->refVariableServer.check();
  zVariable* var = vs ? vs->FindGlobalVariable(this->gameTimeHandle) : nullptr;
  if (!var || zVariable::Float != var->GetType()) {
    // The message is logged once per component, not once per frame.
    if (!this->loggedNoGameTime) {
      z_printf("jSkyComponent::Process() - '%s' - no float variable 'gameTime' (no world server?): game time 0 used\n",
               this->GetFullName().Get());
      this->loggedNoGameTime = true;
    }
    return 0.0f;
  }
  return var->GetFloat();
}

// Returns the game hours between since and t, within [0, 24). For d = -48, fmod gives -0, so this
// yields 24, and the next check folds that to 0.
float jSkyComponent::Elapsed(float t, float since) {
  float d = t - since;
  // A NaN or infinite difference counts as no time.
  if (!std::isfinite(d)) return 0.0f;
  // The wrap at midnight: 23.9 -> 0.1 is 0.2 hours, not -23.8.
  if (d < 0.0f) d = std::fmod(d, 24.0f) + 24.0f;
  if (d >= 24.0f) d = std::fmod(d, 24.0f);
  return d;
}

void jSkyComponent::Process(float dt, int pass) {
  const float t = this->GameTime();
  // Pass 8 advances the sky state and the cloud textures, and pass 1 draws. On any other pass only
  // the game time is read.
  if (8 == pass) {
    // Measured from this pass's own last run: a frame's game time counts once
    // whether the sky was drawn or not and however many entities hold it.
    const float d = Elapsed(t, this->lastAIGameTime);
    this->lastAIGameTime = t;
    // BlendStates runs before UpdateClouds, so the cloudiness passed on is this frame's.
    this->BlendStates(t);
    this->ApplyOverride(d);
    if (HasPixelShaders()) this->UpdateClouds(d, this->currentState.cloudiness);
  } else if (1 == pass) {
    jRenderableComponent::Process(dt, pass);
    // Rendering keeps its own clock, lastGameTime, so cloud scrolling is measured from the
    // previous render.
    this->RenderPass(Elapsed(t, this->lastGameTime));
    this->lastGameTime = t;
  }
}

namespace {

// The rotation that turns +z into the unit vector `to`.
quaternion RotationFromZ(const vector3& to) {
  const vector3 z(0.0f, 0.0f, 1.0f);
  const float c = to.x * z.x + to.y * z.y + to.z * z.z;
  // When to points almost along -z, the cross product is near zero and cannot serve as an axis.
  // Any half turn works, and this one is 180 degrees about x.
  if (c < -0.9999f) return quaternion(1.0f, 0.0f, 0.0f, 0.0f);
  const vector3 axis = vector3::Cross(z, to);
  // Half-angle form: (axis, 1 + cos) normalised.
  quaternion q(axis.x, axis.y, axis.z, 1.0f + c);
  q.Normalize();
  return q;
}

}  // namespace

void jSkyComponent::RenderPass(float d) {
  zShapeNode* sky = this->refSkyShapeNode.getunsafe();
  jEntity* e = this->targetEntity.get();
  // Scrolls both axes by a quarter per game hour. Because d is never negative, each offset stays
  // at or below 1.
  for (float* uv : {&this->cloudOffset.x, &this->cloudOffset.y}) {
    *uv += d * 0.25f;
    while (*uv > 1.0f) *uv -= 1.0f;
  }
  // The scroll offset still advances when there is no sky node.
  if (!sky) return;

  // The dome keeps the world's orientation and stands on height 0.
  matrix44 m;
  // Inverting the entity's rotation cancels it, so the dome does not turn with the entity.
  m.SetFromQuaternion(e->GetRot());
  m.InvertAffine();
  sky->SetQuat(m.GetQuaternion());
  sky->SetPosition(vector3(0.0f, -e->GetPosition().y, 0.0f));

  const jSkyState& cur = this->currentState;
  if (this->renderFogColorHandle < 0) this->renderFogColorHandle = this->parentManager->GetVarHandleByName("FogColor");
  // The world's fog is the horizon colour, every pass, unless a person holds a colour of their own there (the
  // display adjustment window's Fog Color, until its Reset).
  zVariableServer* vs = zVariableServer::HasInstance() ? zVariableServer::Instance() : nullptr;
  if (!vs || !vs->IsGlobalHeld(this->renderFogColorHandle)) {
    this->parentManager->SetGlobalVector(this->renderFogColorHandle, cur.skyColor1);
  }

  const quaternion none(0, 0, 0, 0);
  // The light direction is -z turned by the sun's rotation, or by the moon's when the sun's
  // rotation is all zeros.
  const vector3 dir = ((cur.sunRot != none) ? cur.sunRot : cur.moonRot).Rotate(vector3(0.0f, 0.0f, -1.0f));

  // Each shader param packs a colour's rgb with a scalar in w. The ambient vector carries star
  // visibility in w and is shared with the clouds.
  const vector4 ambient(cur.cloudColor.x, cur.cloudColor.y, cur.cloudColor.z, cur.starVisibility);
  sky->SetVector(zShaderState::LightPos, vector4(dir.x, dir.y, dir.z, 0.0f));
  sky->SetVector(zShaderState::LightDiffuse, vector4(cur.flareColor1.x, cur.flareColor1.y, cur.flareColor1.z, cur.flareFalloff1));
  sky->SetVector(zShaderState::MatDiffuse, vector4(cur.flareColor2.x, cur.flareColor2.y, cur.flareColor2.z, cur.flareFalloff2));
  sky->SetVector(zShaderState::LightSpecular, vector4(cur.skyColor1.x, cur.skyColor1.y, cur.skyColor1.z, cur.horizonFalloff));
  sky->SetVector(zShaderState::MatSpecular, vector4(cur.skyColor2.x, cur.skyColor2.y, cur.skyColor2.z, 0.0f));
  sky->SetVector(zShaderState::MatAmbient, ambient);

  if (zShapeNode* clouds = this->refCloudsShapeNode.getunsafe()) {
    clouds->SetVector(zShaderState::MatAmbient, ambient);
    // The scroll offset reaches the cloud shader through its Velocity param.
    clouds->SetVector(zShaderState::Velocity, vector4(this->cloudOffset.x, this->cloudOffset.y, 0.0f, 0.0f));
  }

  if (zLightNode* light = this->refSunLightNode.getunsafe()) {
    light->SetPosition(dir);
    // A directional light shines along its node's -z: point +z back at the sun.
    light->SetQuat(RotationFromZ(-dir));
    light->SetVector(zShaderState::LightAmbient, cur.lightAmbient);
    light->SetVector(zShaderState::LightDiffuse, cur.lightDiffuse);
    light->SetVector(zShaderState::LightSpecular, cur.lightSpecular);
    // The light's range and box span twice the dome's scale, which SetRange sets, so the light
    // reaches across the whole sky.
    const float g = 2.0f * sky->GetScale().x;
    light->SetFloat(zShaderState::LightRange, g);
    light->SetLocalBox(bbox3(vector3(0.0f, 0.0f, 0.0f), vector3(g, g, g)));
    light->SetType(zLight::Directional);
    light->SetCastShadows(false);
  }
  sky->SetVector(zShaderState::LightAmbient, cur.lightAmbient);

  zRenderContext& rc = e->GetRenderContext();
  // The root node is set again on every pass, and the context is handed to the scene server to be
  // drawn.
  rc.SetRootNode(sky);
  if (zSceneServer* scene = this->parentManager->refSceneServer.check()) scene->Attach(&rc);
}

// Scales the dome uniformly. The sun light's range follows on the next RenderPass, which reads
// this scale.
void jSkyComponent::SetRange(float r) {
  if (zShapeNode* sky = this->refSkyShapeNode.getunsafe()) sky->SetScale(vector3(r, r, r));
}
