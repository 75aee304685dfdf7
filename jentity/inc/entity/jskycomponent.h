/*
  jSkyComponent: the sky around an entity (script class "jskycomponent",
  superclass "jrenderablecomponent"): a star dome, a cloud dome and a light
  for the sun or the moon, following the game time (the global float
  "gameTime", in hours).

  Scripts define a table of sky states, one per game time; each AI pass
  blends the two states around the current game time (and an optional
  override over them) and animates the cloud noise, each render pass hands
  the blended state to the nodes' shaders and attaches the dome:

      /sys/servers/entity.newcomponent jskycomponent sky
      set s /sys/servers/entity/components/sky
      $s.beginstate 12.0
      $s.setskycolor1 0.5 0.7 1.0 1.0
      $s.setsunrot -0.707 0 0 0.707
      $s.endstate
      $s.beginoverride 2.0 ;# a storm that takes two game hours to come
      $s.setcloudiness 1.0
      $s.endstate
      $s.enableoverride true
      $e.addcomponent sky

  On the pixel-shader feature sets the clouds are drawn into the render
  target "DynamicClouds" from up to eight octaves of 32 x 32 A8 noise
  textures ("DynamicCloudsNoise0".."7") by the node "cloudsgenshapenode"
  (shader "clouds_gen_8"); a render path pass names "DynamicClouds" as its
  target. Other feature sets use "textures:sky/clouds.dds".

  Each render pass also sets the global "FogColor" (the world's fog, which
  the terrain reads through the render path) to the horizon colour, whoever
  wrote it since, except while a person holds it (the display adjustment
  window's Fog Color, from a change of it to its Reset; see
  zVariableServer::SetGlobalHeld).

  The component is shared: every entity it is attached to shows the same
  sky, and each game hour moves the override and the clouds once however
  many entities hold it.
*/
#pragma once

#include "entity/jrenderablecomponent.h"
#include "gfx2/ztexture2.h"
#include "kernel/zref.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector2.h"
#include "mathlib/vector4.h"
#include "scene/zlightnode.h"
#include "scene/zshapenode.h"

// One sky state: the values that hold at one game time.
struct jSkyState {
  // The values in the order of their "set" flags.
  enum Value {
    SunRot = 0,
    MoonRot,
    FlareColor1,
    FlareColor2,
    SkyColor1,
    SkyColor2,
    LightAmbient,
    LightDiffuse,
    LightSpecular,
    CloudColor,
    Cloudiness,
    FlareFalloff1,
    FlareFalloff2,
    HorizonFalloff,
    StarVisibility,
    NumValues
  };
  // All zero.
  jSkyState();
  // Sets the defaults of a new definition: identity rotations, zero colours and floats.
  void SetDefaults();
  // Copies the fifteen values (not time, not next).
  void CopyValues(const jSkyState& from);
  // The colour of a colour value (FlareColor1..CloudColor).
  vector4& Color(int value);
  const vector4& Color(int value) const;
  // The float of a float value (Cloudiness..StarVisibility).
  float& Float(int value);
  float Float(int value) const;
  // The rotation of SunRot or MoonRot.
  quaternion& Rot(int value) { return value == SunRot ? this->sunRot : this->moonRot; }
  const quaternion& Rot(int value) const { return value == SunRot ? this->sunRot : this->moonRot; }

  float time;
  quaternion sunRot;
  quaternion moonRot;
  vector4 flareColor1;
  vector4 flareColor2;
  vector4 skyColor1;
  vector4 skyColor2;
  vector4 lightAmbient;
  vector4 lightDiffuse;
  vector4 lightSpecular;
  vector4 cloudColor;
  float cloudiness;
  float flareFalloff1;
  float flareFalloff2;
  float horizonFalloff;
  float starVisibility;
  jSkyState* next;
};

class jSkyComponent : public jRenderableComponent {
 public:
  enum { NumOctaves = 8, NoiseSize = 32, NoiseCells = NoiseSize * NoiseSize };

  // No states, no definition open, cloud size 1024, the noise of all eight octaves made.
  jSkyComponent();
  // Frees the state table and whatever nodes and textures are still held.
  ~jSkyComponent() override;

  // Renderable (1) and AI (8).
  int GetType() override;
  // Creates the cloud textures and the node tree (asserts both exist).
  void Init() override;
  // Releases the node tree and the cloud textures.
  void Shutdown() override;
  // Makes the dome the entity's render-context root and sets "fogColor" to (0, 0, 0, 1).
  bool AttachToEntity(jEntity* entity) override;
  // Tells the dome that the entity's render context goes away.
  void DetachFromEntity(jEntity* entity) override;
  // Never claims a message.
  bool HandleMsg(jEntityMsg* msg) override;
  // Pass 8 blends the states and animates the clouds; pass 1 sets the shader parameters and attaches the dome.
  void Process(float dt, int pass) override;

  // Opens the definition of the state at game time t; false while a definition is open.
  bool BeginState(float t);
  // Opens the override definition with a transition of x game hours; false while open or for x <= 0.
  bool BeginOverride(float x);
  // Writes a rotation into the open definition; false with none open.
  bool SetRot(int value, const quaternion& q);
  // Writes a colour into the open definition; false with none open.
  bool SetColor(int value, const vector4& c);
  // Writes a float into the open definition; false with none open.
  bool SetFloat(int value, float f);
  // Closes the open definition (a state goes into the table); false, logged, with none open.
  bool EndState();
  // Turns the override towards 1 (true) or back towards 0 (false).
  void EnableOverride(bool b) { this->overrideEnabled = b; }
  // Scales the sky dome to (r, r, r).
  void SetRange(float r);
  // A cloud render target size (32 * 2^k up to 4096); other sizes are logged and ignored.
  void SetCloudSize(int size);
  // Moves the fades by d game hours, rewrites the octaves' noise textures and binds them.
  void UpdateClouds(float d, float cloudiness);

  // The blended state of the last AI pass.
  const jSkyState& GetCurrentState() const { return this->currentState; }
  // The first state of the table, or null.
  const jSkyState* GetFirstState() const { return this->states; }
  // The override's weight, 0..1.
  float GetOverrideFactor() const { return this->overrideFactor; }
  // The override's change per game hour.
  float GetOverrideRate() const { return this->overrideRate; }
  // The cloud dome's texture scroll.
  const vector2& GetCloudOffset() const { return this->cloudOffset; }
  // The game time of the last render pass.
  float GetLastGameTime() const { return this->lastGameTime; }
  // The cloud render target's edge.
  unsigned int GetCloudSize() const { return this->cloudSize; }
  // The largest edge ever set.
  unsigned int GetLargestCloudSize() const { return this->largestCloudSize; }
  // Octave i's fade of layer B over layer A.
  float GetOctaveFade(int i) const { return this->octaveFade[i]; }
  // Whether octave i's fade moves towards 1.
  bool IsOctaveRising(int i) const { return this->octaveRising[i]; }
  // Layer 0 (A) or 1 (B) of octave i, 32 x 32 values row by row.
  const unsigned int* GetNoiseLayer(int i, int layer) const { return this->noiseLayers[i][layer]; }
  // The nodes (null before Init and after Shutdown).
  zShapeNode* GetSkyShapeNode() const { return this->refSkyShapeNode.getunsafe(); }
  zShapeNode* GetCloudsGenShapeNode() const { return this->refCloudsGenShapeNode.getunsafe(); }
  zShapeNode* GetCloudsShapeNode() const { return this->refCloudsShapeNode.getunsafe(); }
  zLightNode* GetSunLightNode() const { return this->refSunLightNode.getunsafe(); }
  // The render target "DynamicClouds", or null.
  zTexture2* GetCloudsTexture() const { return this->refCloudsTexture.getunsafe(); }

  // The number of octaves of a cloud size: log2(size / 32) + 1.
  static int NumOctavesOf(unsigned int size);
  // The integer noise in (-1, 1] at (x, y).
  static float NoiseValue(int x, int y);
  // The raw noise byte of a noise value: v x 127 truncated towards zero, + 128.
  static unsigned int NoiseByte(float v) { return (unsigned int)((int)(v * 127.0f) + 128); }
  // Smooths `src` into `dst` (width x height), neighbours taken cyclically.
  static void SmoothNoise(const unsigned int* src, unsigned int* dst, int width, int height);
  // The name of octave i's noise texture.
  static void NoiseTextureName(int i, char* buf, int bufSize);

 private:
  // Whether the graphics server has pixel shaders ("dx9" or "dx9flt").
  bool HasPixelShaders();
  // The game time now; 0 (logged once) when "gameTime" does not exist.
  float GameTime();
  // The game hours from `since` to t, wrapped into [0, 24).
  static float Elapsed(float t, float since);
  // Blends the states around game time t into currentState.
  void BlendStates(float t);
  // Moves the override weight by d game hours and blends the override into currentState.
  void ApplyOverride(float d);
  // Sets the shader parameters from currentState and attaches the dome for the target entity.
  void RenderPass(float d);
  // The open definition's record and flags, or null when none is open.
  jSkyState* EditRecord(bool*& flags);
  // Fills a layer with the noise of seed s.
  void GenerateLayer(unsigned int* layer, int seed);
  // Creates the noise textures of octaves first..last-1 that do not exist yet.
  void CreateNoiseTextures(int first, int last);
  // Releases the node tree, the render target and the noise textures.
  void ReleaseResources();

  jSkyState editState;
  jSkyState overrideState;
  jSkyState* states;
  jSkyState currentState;
  float overrideFactor;
  float overrideRate;
  bool overrideEnabled;
  bool definingState;
  bool definingOverride;
  bool editSet[jSkyState::NumValues];
  bool overrideSet[jSkyState::NumValues];
  zRef<zTexture2> refCloudsTexture;
  zRef<zShapeNode> refSkyShapeNode;
  zRef<zShapeNode> refCloudsGenShapeNode;
  zRef<zShapeNode> refCloudsShapeNode;
  zRef<zLightNode> refSunLightNode;
  int fogColorHandle;
  // The render server's "FogColor", resolved on the first render pass (handles never change).
  int renderFogColorHandle;
  int gameTimeHandle;
  vector2 cloudOffset;
  unsigned int cloudSize;
  unsigned int largestCloudSize;
  float octaveFade[NumOctaves];
  bool octaveRising[NumOctaves];
  unsigned int noiseLayers[NumOctaves][2][NoiseCells];
  unsigned int noiseScratch[NoiseCells];
  zTexture2* noiseTextures[NumOctaves];
  float lastGameTime;
  // The game time of the last AI pass: the override and the clouds move by what passed since.
  float lastAIGameTime;
  bool loggedNoGameTime;
};
