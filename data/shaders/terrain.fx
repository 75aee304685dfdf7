<?xml version="1.0"?>
<!--
  The terrain shader: the heightmap mesh component's level-of-detail mesh,
  lit per pixel by the current light like "static". Vertices carry a
  position and a colour whose four channels are the weights of the four
  texture layers DiffMap0 (red) to DiffMap3 (alpha), summing to 1. The
  layers tile over the ground every 8 units (texture coordinates from the
  model-space x and z). The mesh has no normals: each pixel's normal comes
  from the slope of the surface around it (screen-space derivatives of the
  position), turned to point up. MatAmbient scales the ambient light. Two
  linear fogs over the view depth, each from its x (start) to its y (end):
  the node's own (FogDistances, FogColor) and then the world's (Color1 for
  the distances, Color0 for the colour), which the render path binds to the
  global variables "FogDistances" and "FogColor". The first light of the
  terrain writes, every further light adds (AlphaBlendEnable, set by the
  scene): the fog colours come in with the first light only, and every light
  is dimmed by the fog, so the sum is fogged once whatever the number of
  lights.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="ModelLightPos" type="float4" default="0 1 0 1"/>
  <parameter name="MatAmbient" type="float4" default="1 1 1 1"/>
  <parameter name="FogColor" type="float4" default="0 0 0 1"/>
  <parameter name="FogDistances" type="float4" default="5000 10000 0 0"/>
  <parameter name="Color0" type="float4" default="0 0 0 0"/>
  <parameter name="Color1" type="float4" default="5000 10000 0 0"/>
  <parameter name="AlphaBlendEnable" type="bool" default="false"/>
  <parameter name="DiffMap0" type="texture">
    <sampler state="MinFilter" value="Linear"/>
    <sampler state="MagFilter" value="Linear"/>
    <sampler state="AddressU" value="Wrap"/>
    <sampler state="AddressV" value="Wrap"/>
  </parameter>
  <parameter name="DiffMap1" type="texture">
    <sampler state="MinFilter" value="Linear"/>
    <sampler state="MagFilter" value="Linear"/>
    <sampler state="AddressU" value="Wrap"/>
    <sampler state="AddressV" value="Wrap"/>
  </parameter>
  <parameter name="DiffMap2" type="texture">
    <sampler state="MinFilter" value="Linear"/>
    <sampler state="MagFilter" value="Linear"/>
    <sampler state="AddressU" value="Wrap"/>
    <sampler state="AddressV" value="Wrap"/>
  </parameter>
  <parameter name="DiffMap3" type="texture">
    <sampler state="MinFilter" value="Linear"/>
    <sampler state="MagFilter" value="Linear"/>
    <sampler state="AddressU" value="Wrap"/>
    <sampler state="AddressV" value="Wrap"/>
  </parameter>
  <code><![CDATA[
// 0 before the start distance, 1 beyond the end, linear between.
float linearFog(vec4 distances, float depth) {
  return clamp((depth - distances.x) / max(distances.y - distances.x, 0.0001), 0.0, 1.0);
}
]]></code>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="true"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="$AlphaBlendEnable"/>
      <state name="SrcBlend" value="One"/>
      <state name="DestBlend" value="One"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 2) in vec4 color0;
out vec3 vPos;
out vec4 vWeights;
out vec3 vLight;
out float vDepth;
void main() {
  gl_Position = ModelViewProjection * vec4(position, 1.0);
  vPos = position;
  vWeights = color0;
  vLight = ModelLightPos.xyz;
  vDepth = gl_Position.w;
}
]]></vertex>
      <fragment><![CDATA[
in vec3 vPos;
in vec4 vWeights;
in vec3 vLight;
in float vDepth;
out vec4 fragColor;
void main() {
  vec3 n = cross(dFdx(vPos), dFdy(vPos));
  n = (dot(n, n) > 0.0) ? normalize(n) : vec3(0.0, 1.0, 0.0);
  if (n.y < 0.0) n = -n;
  float d = max(dot(n, normalize(vLight)), 0.0);
  vec2 uv = vPos.xz * 0.125;
  vec4 c = texture(DiffMap0, uv) * vWeights.r + texture(DiffMap1, uv) * vWeights.g +
           texture(DiffMap2, uv) * vWeights.b + texture(DiffMap3, uv) * vWeights.a;
  vec3 lit = c.rgb * (LightAmbient.rgb * MatAmbient.rgb + LightDiffuse.rgb * d);
  float nodeFog = linearFog(FogDistances, vDepth);
  float worldFog = linearFog(Color1, vDepth);
  vec3 fogged = lit * (1.0 - nodeFog) * (1.0 - worldFog);
  if (!AlphaBlendEnable) fogged += FogColor.rgb * nodeFog * (1.0 - worldFog) + Color0.rgb * worldFog;
  fragColor = vec4(fogged, 1.0);
}
]]></fragment>
    </pass>
  </technique>
</effect>
