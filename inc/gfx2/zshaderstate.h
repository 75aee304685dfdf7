/*
  zShaderState: the closed set of shader parameters and argument types.

  Every value the engine hands to an effect shader is addressed by one
  zShaderState::Param (0..119) and typed by one zShaderState::Type. The
  parameter names are also the names of the parameters inside effect files,
  scripts, node files and the render-path XML, so name lookups are exact
  (case-sensitive) and a name that is not in the table gives
  InvalidParameter (121) or InvalidType (8), which callers check.

      zShaderState::Param p = zShaderState::StringToParam("MatDiffuse");
      if (p == zShaderState::InvalidParameter) ...   // unknown name
      zShaderState::ParamToString(zShaderState::Time);   // "Time"
*/
#pragma once

class zShaderState {
 public:
  // The type of a shader argument.
  enum Type : int {
    Void = 0,
    Bool,
    Int,
    Float,
    Float4,
    Matrix44,
    Texture,

    NumTypes,          // 7
    InvalidType = 8,   // one above NumTypes
  };

  // The shader parameters; each enumerator's name is the parameter's name.
  enum Param : int {
    Model = 0,
    InvModel,
    View,
    InvView,
    Projection,
    ModelView,
    InvModelView,
    ModelViewProjection,
    ModelShadowProjection,
    EyePos,
    ModelEyePos,
    ModelLightPos,
    LightPos,
    LightType,
    LightRange,
    LightAmbient,
    LightDiffuse,
    LightDiffuse1,
    LightSpecular,
    MatAmbient,
    MatDiffuse,
    MatEmissive,
    MatEmissiveIntensity,
    MatSpecular,
    MatSpecularPower,
    MatTransparency,
    MatFresnel,
    Scale,
    Noise,
    MatTranslucency,
    AlphaRef,
    CullMode,
    DirAmbient,
    FogDistances,
    FogColor,
    DiffMap0,
    DiffMap1,
    DiffMap2,
    DiffMap3,
    SpecMap0,
    SpecMap1,
    SpecMap2,
    SpecMap3,
    AmbientMap0,
    AmbientMap1,
    AmbientMap2,
    AmbientMap3,
    BumpMap0,
    BumpMap1,
    BumpMap2,
    BumpMap3,
    CubeMap0,
    CubeMap1,
    CubeMap2,
    CubeMap3,
    NoiseMap0,
    NoiseMap1,
    NoiseMap2,
    NoiseMap3,
    LightModMap,
    ShadowMap,
    SpecularMap,
    ShadowModMap,
    JointPalette,
    Time,
    Wind,
    Swing,
    InnerLightIntensity,
    OuterLightIntensity,
    BoxMinPos,
    BoxMaxPos,
    BoxCenter,
    MinDist,
    MaxDist,
    SpriteSize,
    MinSpriteSize,
    MaxSpriteSize,
    SpriteSwingAngle,
    SpriteSwingTime,
    SpriteSwingTranslate,
    DisplayResolution,
    TexGenS,
    TexGenT,
    TexGenR,
    TexGenQ,
    TextureTransform0,
    TextureTransform1,
    TextureTransform2,
    TextureTransform3,
    SampleOffsets,
    SampleWeights,
    VertexStreams,
    VertexWeights1,
    VertexWeights2,
    AlphaBlendEnable,
    AlphaSrcBlend,
    AlphaDstBlend,
    BumpScale,
    FresnelBias,
    FresnelPower,
    Intensity0,
    Intensity1,
    Intensity2,
    Intensity3,
    Amplitude,
    Frequency,
    Velocity,
    StencilFrontZFailOp,
    StencilFrontPassOp,
    StencilBackZFailOp,
    StencilBackPassOp,
    ZWriteEnable,
    ZEnable,
    ShadowIndex,
    CameraFocus,
    Color0,
    Color1,
    Color2,
    Color3,
    HalfPixelSize,

    NumParameters,            // 120
    InvalidParameter = 121,   // not 120
  };

  // The name of a type ("v", "b", "i", "f", "f4", "m44", "t"); the type must be valid.
  static const char* TypeToString(Type t);
  // The type of that exact name, or InvalidType; the name must not be null.
  static Type StringToType(const char* str);
  // The name of a parameter; the parameter must be 0..119.
  static const char* ParamToString(Param p);
  // The parameter of that exact name (first match in index order), or InvalidParameter; the name must not be null.
  static Param StringToParam(const char* str);

  zShaderState() = delete;
};
