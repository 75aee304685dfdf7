// zShaderState: the type and parameter name tables and their lookups.
#include "gfx2/zshaderstate.h"

#include <cstring>

#include "kernel/ztypes.h"

namespace {

// Entry i is the text tag of Type i. TypeToString indexes the table directly and StringToType
// returns the matching position, so the order must follow the Type enumeration.
const char* const TypeTable[zShaderState::NumTypes] = {"v", "b", "i", "f", "f4", "m44", "t"};

// Entry i is the name of Param i. The array is sized by NumParameters, and both lookups rely on
// this order.
const char* const ParamTable[zShaderState::NumParameters] = {
    "Model",
    "InvModel",
    "View",
    "InvView",
    "Projection",
    "ModelView",
    "InvModelView",
    "ModelViewProjection",
    "ModelShadowProjection",
    "EyePos",
    "ModelEyePos",
    "ModelLightPos",
    "LightPos",
    "LightType",
    "LightRange",
    "LightAmbient",
    "LightDiffuse",
    "LightDiffuse1",
    "LightSpecular",
    "MatAmbient",
    "MatDiffuse",
    "MatEmissive",
    "MatEmissiveIntensity",
    "MatSpecular",
    "MatSpecularPower",
    "MatTransparency",
    "MatFresnel",
    "Scale",
    "Noise",
    "MatTranslucency",
    "AlphaRef",
    "CullMode",
    "DirAmbient",
    "FogDistances",
    "FogColor",
    "DiffMap0",
    "DiffMap1",
    "DiffMap2",
    "DiffMap3",
    "SpecMap0",
    "SpecMap1",
    "SpecMap2",
    "SpecMap3",
    "AmbientMap0",
    "AmbientMap1",
    "AmbientMap2",
    "AmbientMap3",
    "BumpMap0",
    "BumpMap1",
    "BumpMap2",
    "BumpMap3",
    "CubeMap0",
    "CubeMap1",
    "CubeMap2",
    "CubeMap3",
    "NoiseMap0",
    "NoiseMap1",
    "NoiseMap2",
    "NoiseMap3",
    "LightModMap",
    "ShadowMap",
    "SpecularMap",
    "ShadowModMap",
    "JointPalette",
    "Time",
    "Wind",
    "Swing",
    "InnerLightIntensity",
    "OuterLightIntensity",
    "BoxMinPos",
    "BoxMaxPos",
    "BoxCenter",
    "MinDist",
    "MaxDist",
    "SpriteSize",
    "MinSpriteSize",
    "MaxSpriteSize",
    "SpriteSwingAngle",
    "SpriteSwingTime",
    "SpriteSwingTranslate",
    "DisplayResolution",
    "TexGenS",
    "TexGenT",
    "TexGenR",
    "TexGenQ",
    "TextureTransform0",
    "TextureTransform1",
    "TextureTransform2",
    "TextureTransform3",
    "SampleOffsets",
    "SampleWeights",
    "VertexStreams",
    "VertexWeights1",
    "VertexWeights2",
    "AlphaBlendEnable",
    "AlphaSrcBlend",
    "AlphaDstBlend",
    "BumpScale",
    "FresnelBias",
    "FresnelPower",
    "Intensity0",
    "Intensity1",
    "Intensity2",
    "Intensity3",
    "Amplitude",
    "Frequency",
    "Velocity",
    "StencilFrontZFailOp",
    "StencilFrontPassOp",
    "StencilBackZFailOp",
    "StencilBackPassOp",
    "ZWriteEnable",
    "ZEnable",
    "ShadowIndex",
    "CameraFocus",
    "Color0",
    "Color1",
    "Color2",
    "Color3",
    "HalfPixelSize",
};

}  // namespace

const char* zShaderState::TypeToString(Type t) {
  // The range is asserted and the entry is returned directly, with no copy.
  z_assert((t >= 0) && (t < zShaderState::NumTypes));
  return TypeTable[t];
}

zShaderState::Type zShaderState::StringToType(const char* str) {
  z_assert(str);
  // A linear scan with exact, case-sensitive strcmp. For example, "f4" is entry 4 and is returned
  // as that Type.
  for (int i = 0; i < NumTypes; i++) {
    if (0 == strcmp(str, TypeTable[i])) return (Type)i;
  }
  // An unknown tag gives InvalidType rather than an error, so callers must check the result.
  return InvalidType;
}

const char* zShaderState::ParamToString(Param p) {
  // The range is asserted, then the name is indexed directly.
  z_assert((p >= 0) && (p < zShaderState::NumParameters));
  return ParamTable[p];
}

zShaderState::Param zShaderState::StringToParam(const char* str) {
  z_assert(str);
  // Case-sensitive linear search; for example, "ModelView" is found at position 5. An unknown name
  // returns InvalidParameter.
  for (int i = 0; i < NumParameters; i++) {
    if (0 == strcmp(str, ParamTable[i])) return (Param)i;
  }
  return InvalidParameter;
}
