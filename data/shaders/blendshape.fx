<?xml version="1.0"?>
<!--
  The blend shape shader: up to seven meshes of one topology arrive as
  vertex streams (positions and normals 0..6, uv0 from stream 0) and are
  blended with one weight per shape: shapes 0..3 in VertexWeights1, shapes
  4..6 in VertexWeights2, VertexStreams of them in use. The blended point is
  the weighted sum of the shapes' points (weights that add up to 1 keep the
  mesh's scale); shapes at or beyond VertexStreams count 0. Lit per pixel
  by the current light like static.fx: the first light writes, every
  further light adds.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="ModelLightPos" type="float4" default="0 0 1 1"/>
  <parameter name="MatDiffuse" type="float4" default="1 1 1 1"/>
  <parameter name="AlphaBlendEnable" type="bool" default="false"/>
  <parameter name="VertexStreams" type="int" default="1"/>
  <parameter name="VertexWeights1" type="float4" default="1 0 0 0"/>
  <parameter name="VertexWeights2" type="float4"/>
  <parameter name="DiffMap0" type="texture">
    <sampler state="MinFilter" value="Point"/>
    <sampler state="MagFilter" value="Point"/>
    <sampler state="AddressU" value="Wrap"/>
    <sampler state="AddressV" value="Wrap"/>
  </parameter>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="CW"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="true"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="$AlphaBlendEnable"/>
      <state name="SrcBlend" value="One"/>
      <state name="DestBlend" value="One"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position0;
layout(location = 5) in vec3 position1;
layout(location = 6) in vec3 position2;
layout(location = 7) in vec3 position3;
layout(location = 8) in vec3 position4;
layout(location = 9) in vec3 position5;
layout(location = 10) in vec3 position6;
layout(location = 1) in vec3 normal0;
layout(location = 11) in vec3 normal1;
layout(location = 12) in vec3 normal2;
layout(location = 13) in vec3 normal3;
layout(location = 14) in vec3 normal4;
layout(location = 15) in vec3 normal5;
layout(location = 3) in vec3 normal6;
layout(location = 4) in vec2 uv0;
out vec3 vNormal;
out vec3 vLight;
out vec2 vUv;
void main() {
  float w[7] = float[7](VertexWeights1.x, VertexWeights1.y, VertexWeights1.z, VertexWeights1.w,
                        VertexWeights2.x, VertexWeights2.y, VertexWeights2.z);
  vec3 p[7] = vec3[7](position0, position1, position2, position3, position4, position5, position6);
  vec3 n[7] = vec3[7](normal0, normal1, normal2, normal3, normal4, normal5, normal6);
  vec3 pos = vec3(0.0);
  vec3 nrm = vec3(0.0);
  int count = clamp(VertexStreams, 0, 7);
  for (int i = 0; i < count; i++) {
    pos += w[i] * p[i];
    nrm += w[i] * n[i];
  }
  gl_Position = ModelViewProjection * vec4(pos, 1.0);
  vNormal = nrm;
  vLight = ModelLightPos.xyz;
  vUv = uv0;
}
]]></vertex>
      <fragment><![CDATA[
in vec3 vNormal;
in vec3 vLight;
in vec2 vUv;
out vec4 fragColor;
void main() {
  vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0, 0.0, 1.0);
  vec3 l = normalize(vLight);
  float d = max(dot(n, l), 0.0);
  vec4 c = texture(DiffMap0, vUv) * MatDiffuse;
  fragColor = vec4(c.rgb * (LightAmbient.rgb + LightDiffuse.rgb * d), c.a);
}
]]></fragment>
    </pass>
  </technique>
</effect>
