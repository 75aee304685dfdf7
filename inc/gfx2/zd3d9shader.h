/*
  zD3D9Shader: the effect shader of the Direct3D 9 graphics server (script
  class "zd3d9shader", superclass "zshader2"), made by zD3D9Server::NewShader
  in the resource server's Shader pool.

  It loads an effect file of the engine's own format (gfx2/zeffect.h,
  data/shaders/README.md) through the file server, compiles its passes on the
  server's device with the process-wide effect pool, binds effect parameters
  to zShaderState::Param by exact name, selects technique 0 after validation
  (a named one on SetTechnique), filters redundant parameter updates and
  resends everything after a lost device. A file that cannot be read, does
  not parse or does not compile fails the load with a log line; the shader
  then stays Unloaded.

  Textures reach the device through the effect's texture resolver
  (zEffect::SetTextureResolver), which the texture class installs.
*/
#pragma once

#include "gfx2/zeffect.h"
#include "gfx2/zshader2.h"
#include "kernel/zautoref.h"

class zD3D9Server;

class zD3D9Shader : public zShader2 {
 public:
  // Unloaded shader bound to "/sys/servers/gfx".
  zD3D9Shader();
  // Unloads a loaded shader.
  ~zD3D9Shader() override;

  // True when the effect has a technique of that name.
  bool HasTechnique(const char* name) const override;
  // Selects a technique by name; a missing one logs and answers false.
  bool SetTechnique(const char* name) override;
  // The name of the current technique, or null.
  const char* GetTechnique() const override;
  // Appends the effect's "Instance" parameters that `decl` lacks; the number appended.
  int CreateInstanceStreamDeclaration(zInstanceStream::Declaration& decl) override;
  // True when the effect uses the parameter (see zEffect::IsParameterUsed).
  bool IsParameterUsed(zShaderState::Param p) override;
  // True when the record of set values holds this bool for the parameter.
  bool HoldsBool(zShaderState::Param p, bool val) const override;
  // True when a loaded program or pass state reads the parameter (for a shared one: of any effect).
  bool IsParameterRead(zShaderState::Param p) const;
  // Sets and records a bool.
  void SetBool(zShaderState::Param p, bool val) override;
  // Sets and records an int.
  void SetInt(zShaderState::Param p, int val) override;
  // Sets and records a float.
  void SetFloat(zShaderState::Param p, float val) override;
  // Sets and records four floats.
  void SetVector4(zShaderState::Param p, const vector4& val) override;
  // Sets (x, y, z, 1) and records it as four floats.
  void SetVector3(zShaderState::Param p, const vector3& val) override;
  // Sets and records four floats.
  void SetFloat4(zShaderState::Param p, const float4& val) override;
  // Sets and records a matrix.
  void SetMatrix(zShaderState::Param p, const matrix44& val) override;
  // Sets and records a texture; nothing when the same texture is already set.
  void SetTexture(zShaderState::Param p, zTexture2* tex) override;
  // Sets bools of an array (not recorded).
  void SetBoolArray(zShaderState::Param p, const bool* array, int count) override;
  // Sets ints of an array (not recorded).
  void SetIntArray(zShaderState::Param p, const int* array, int count) override;
  // Sets floats of an array (not recorded).
  void SetFloatArray(zShaderState::Param p, const float* array, int count) override;
  // Sets vector4 elements of an array (not recorded).
  void SetVector4Array(zShaderState::Param p, const vector4* array, int count) override;
  // Sets float4 elements of an array (not recorded).
  void SetFloat4Array(zShaderState::Param p, const float4* array, int count) override;
  // Sets matrices of an array (not recorded).
  void SetMatrixArray(zShaderState::Param p, const matrix44* array, int count) override;
  // Sets matrices of an array from pointers (not recorded).
  void SetMatrixPointerArray(zShaderState::Param p, const matrix44** array, int count) override;
  // Sets every used, non-void argument that differs from the value last sent.
  void SetParams(const zShaderParams& params) override;
  // Begins the current technique: flags 0 with saveState, 7 without; the number of passes.
  int Begin(bool saveState) override;
  // Begins a pass.
  void BeginPass(int pass) override;
  // Sends values changed inside the pass.
  void CommitChanges() override;
  // Ends the pass.
  void EndPass() override;
  // Ends the technique, restoring what Begin saved.
  void End() override;

  // The effect (null while unloaded).
  zEffect* GetEffect() const { return this->effect; }
  // Parameter values sent to the effect so far (each argument counts once; tests and statistics).
  int GetNumParamsSent() const { return this->numParamsSent; }
  // Texture changes sent to the effect so far.
  int GetNumTexturesSent() const { return this->numTexturesSent; }
  // The effect parameter bound to `p`, or -1.
  int GetParameterHandle(zShaderState::Param p) const;

 protected:
  // Reads and compiles the effect; false (logged) when that fails.
  bool LoadResource() override;
  // Drops the effect and the record of sent values.
  void UnloadResource() override;
  // Forgets what was sent, so that everything goes out again after the reset.
  void OnLost() override;
  // Valid again.
  void OnRestored() override;

  // Selects technique 0 and binds the parameters.
  void ValidateEffect();
  // Binds each effect parameter to the engine parameter of the same name.
  void UpdateParameterHandles();
  // Sends one recorded argument to the effect.
  bool SendArg(int handle, const zShaderArg& arg);
  // Records a changed argument of a block and sends it (SetParams' work for one changed pair).
  void SendChangedArg(zShaderState::Param p, int handle, const zShaderArg& arg);
  // Counts one render-state change.
  void CountStateChange();
  // Sets and records four floats (the work of SetFloat4, SetVector4 and SetVector3).
  void SetFour(zShaderState::Param p, const float4& val);
  // Logs the failure text of setter `which` (0..31) the first time that setter fails on this shader.
  void LogSetFailure(int which, const char* text);

  // What every set reads or counts shares one cache line.
  alignas(64) zAutoRef<zD3D9Server> refGfxServer;
  zEffect* effect;
  int numParamsSent;
  bool hasBeenValidated;
  bool requiresSoftwareVertexProcessing;
  int parameterHandles[zShaderState::NumParameters];
  zEffectSlot* valueSlots[zShaderState::NumParameters];  // the slot each bound non-texture parameter is set through
  zShaderParams curParams;
  int numTexturesSent;
  uint32_t loggedFailures;  // one bit per setter whose failure was logged
};

// Class-init of "zd3d9shader" (proper name "zD3D9Shader", superclass "zshader2").
bool zd3d9shader_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zd3d9shader".
void* zd3d9shader_new();
