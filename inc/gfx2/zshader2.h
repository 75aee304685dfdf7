/*
  zShader2: the abstract effect shader (script class "zshader2", superclass
  "zresource"). A shader is a shared, named resource wrapping one effect
  file; the graphics server, the render path, the scene nodes and the GUI
  set parameters and run techniques and passes through this interface. The
  base class answers false, 0 or nothing everywhere; zD3D9Shader
  (gfx2/zd3d9shader.h) implements it. Shaders are made by the graphics
  server's NewShader and have no script commands.

      zShader2* shd = gfx->NewShader("shape");
      shd->SetFilename("shaders:shape.fx");
      shd->Load();
      if (shd->IsParameterUsed(zShaderState::MatDiffuse)) shd->SetVector4(zShaderState::MatDiffuse, color);
      shd->SetParams(params);                   // only changed, used values go out
      int n = shd->Begin(true);                 // true: save what the technique touches
      for (int i = 0; i < n; i++) {
        shd->BeginPass(i);
        ... draw; set values, CommitChanges, draw ...
        shd->EndPass();
      }
      shd->End();                               // restores the saved state

  Direct setters hand the value to the effect whatever the effect declares;
  a caller that is not sure the effect has the parameter checks
  IsParameterUsed first. SetParams does that check itself.
*/
#pragma once

#include "gfx2/zinstancestream.h"
#include "gfx2/zshaderparams.h"
#include "gfx2/zshaderstate.h"
#include "mathlib/float4.h"
#include "mathlib/matrix44.h"
#include "mathlib/vector3.h"
#include "mathlib/vector4.h"
#include "resource/zresource.h"

class zTexture2;

class zShader2 : public zResource {
 public:
  // Unloaded shader.
  zShader2();
  // Unloads a loaded shader.
  ~zShader2() override;

  // True when the effect has a technique of that name; base false.
  virtual bool HasTechnique(const char* name) const;
  // Selects a technique by name; base false.
  virtual bool SetTechnique(const char* name);
  // The name of the current technique; base null.
  virtual const char* GetTechnique() const;
  // Appends the effect's "Instance" parameters to `decl`; the number appended; base 0.
  virtual int CreateInstanceStreamDeclaration(zInstanceStream::Declaration& decl);
  // True when the effect uses the parameter; base false.
  virtual bool IsParameterUsed(zShaderState::Param p);
  // True when the last value set for the parameter is this bool (setting it again changes nothing); base false.
  virtual bool HoldsBool(zShaderState::Param p, bool val) const;
  // Sets a bool parameter.
  virtual void SetBool(zShaderState::Param p, bool val);
  // Sets an int parameter.
  virtual void SetInt(zShaderState::Param p, int val);
  // Sets a float parameter.
  virtual void SetFloat(zShaderState::Param p, float val);
  // Sets a four-float parameter from a vector4.
  virtual void SetVector4(zShaderState::Param p, const vector4& val);
  // Sets a four-float parameter to (x, y, z, 1).
  virtual void SetVector3(zShaderState::Param p, const vector3& val);
  // Sets a four-float parameter.
  virtual void SetFloat4(zShaderState::Param p, const float4& val);
  // Sets a matrix parameter.
  virtual void SetMatrix(zShaderState::Param p, const matrix44& val);
  // Sets a texture parameter (null: none).
  virtual void SetTexture(zShaderState::Param p, zTexture2* tex);
  // Sets bools of an array parameter.
  virtual void SetBoolArray(zShaderState::Param p, const bool* array, int count);
  // Sets ints of an array parameter.
  virtual void SetIntArray(zShaderState::Param p, const int* array, int count);
  // Sets floats of an array parameter.
  virtual void SetFloatArray(zShaderState::Param p, const float* array, int count);
  // Sets vector4 elements of an array parameter.
  virtual void SetVector4Array(zShaderState::Param p, const vector4* array, int count);
  // Sets float4 elements of an array parameter.
  virtual void SetFloat4Array(zShaderState::Param p, const float4* array, int count);
  // Sets matrices of an array parameter.
  virtual void SetMatrixArray(zShaderState::Param p, const matrix44* array, int count);
  // Sets matrices of an array parameter from pointers.
  virtual void SetMatrixPointerArray(zShaderState::Param p, const matrix44** array, int count);
  // Sets every used argument of the block that differs from the value last sent.
  virtual void SetParams(const zShaderParams& params);
  // Begins the current technique (saveState: save and later restore device state); the number of passes.
  virtual int Begin(bool saveState);
  // Begins pass `pass`.
  virtual void BeginPass(int pass);
  // Sends values set inside the pass.
  virtual void CommitChanges();
  // Ends the pass.
  virtual void EndPass();
  // Ends the technique.
  virtual void End();
};

// Class-init of "zshader2" (proper name "zShader2", superclass "zresource").
bool zshader2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zshader2".
void* zshader2_new();
