<?xml version="1.0"?>
<!--
  The cloud generator: draws the screen quad (clip-space positions) into the
  render target "DynamicClouds". Up to eight octaves of 32 x 32 A8 noise,
  read as alpha, are summed; octave pairs share a vector of (scale, weight,
  scale, weight): DiffMap0/1 in MatDiffuse, DiffMap2/3 in MatAmbient,
  NoiseMap0/1 in MatSpecular, NoiseMap2/3 in SampleWeights (unused octaves
  have weight 0). Amplitude (the cloudiness) turns the sum into cover:
  rgb holds the sum, alpha the cover.
-->
<effect>
  <parameter name="MatDiffuse" type="float4" default="0 0 0 0"/>
  <parameter name="MatAmbient" type="float4" default="0 0 0 0"/>
  <parameter name="MatSpecular" type="float4" default="0 0 0 0"/>
  <parameter name="SampleWeights" type="float4" default="0 0 0 0"/>
  <parameter name="Amplitude" type="float" default="0"/>
  <parameter name="DiffMap0" type="texture"><sampler state="MinFilter" value="Linear"/><sampler state="MagFilter" value="Linear"/><sampler state="MipFilter" value="None"/><sampler state="AddressU" value="Wrap"/><sampler state="AddressV" value="Wrap"/></parameter>
  <parameter name="DiffMap1" type="texture"><sampler state="MinFilter" value="Linear"/><sampler state="MagFilter" value="Linear"/><sampler state="MipFilter" value="None"/><sampler state="AddressU" value="Wrap"/><sampler state="AddressV" value="Wrap"/></parameter>
  <parameter name="DiffMap2" type="texture"><sampler state="MinFilter" value="Linear"/><sampler state="MagFilter" value="Linear"/><sampler state="MipFilter" value="None"/><sampler state="AddressU" value="Wrap"/><sampler state="AddressV" value="Wrap"/></parameter>
  <parameter name="DiffMap3" type="texture"><sampler state="MinFilter" value="Linear"/><sampler state="MagFilter" value="Linear"/><sampler state="MipFilter" value="None"/><sampler state="AddressU" value="Wrap"/><sampler state="AddressV" value="Wrap"/></parameter>
  <parameter name="NoiseMap0" type="texture"><sampler state="MinFilter" value="Linear"/><sampler state="MagFilter" value="Linear"/><sampler state="MipFilter" value="None"/><sampler state="AddressU" value="Wrap"/><sampler state="AddressV" value="Wrap"/></parameter>
  <parameter name="NoiseMap1" type="texture"><sampler state="MinFilter" value="Linear"/><sampler state="MagFilter" value="Linear"/><sampler state="MipFilter" value="None"/><sampler state="AddressU" value="Wrap"/><sampler state="AddressV" value="Wrap"/></parameter>
  <parameter name="NoiseMap2" type="texture"><sampler state="MinFilter" value="Linear"/><sampler state="MagFilter" value="Linear"/><sampler state="MipFilter" value="None"/><sampler state="AddressU" value="Wrap"/><sampler state="AddressV" value="Wrap"/></parameter>
  <parameter name="NoiseMap3" type="texture"><sampler state="MinFilter" value="Linear"/><sampler state="MagFilter" value="Linear"/><sampler state="MipFilter" value="None"/><sampler state="AddressU" value="Wrap"/><sampler state="AddressV" value="Wrap"/></parameter>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <state name="ZWriteEnable" value="false"/>
      <state name="AlphaBlendEnable" value="false"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 4) in vec2 uv0;
out vec2 vUv;
void main() {
  gl_Position = vec4(position.xy, 0.5, 1.0);
  vUv = uv0;
}
]]></vertex>
      <fragment><![CDATA[
in vec2 vUv;
out vec4 fragColor;
float octave(sampler2D map, float scale, float weight) { return weight > 0.0 ? texture(map, vUv * scale).a * weight : 0.0; }
void main() {
  float v = octave(DiffMap0, MatDiffuse.x, MatDiffuse.y) + octave(DiffMap1, MatDiffuse.z, MatDiffuse.w) +
            octave(DiffMap2, MatAmbient.x, MatAmbient.y) + octave(DiffMap3, MatAmbient.z, MatAmbient.w) +
            octave(NoiseMap0, MatSpecular.x, MatSpecular.y) + octave(NoiseMap1, MatSpecular.z, MatSpecular.w) +
            octave(NoiseMap2, SampleWeights.x, SampleWeights.y) + octave(NoiseMap3, SampleWeights.z, SampleWeights.w);
  float cover = clamp((v + Amplitude - 1.0) * 5.0, 0.0, 1.0);
  fragColor = vec4(v, v, v, cover);
}
]]></fragment>
    </pass>
  </technique>
</effect>
