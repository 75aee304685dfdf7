<?xml version="1.0"?>
<!--
  The static shape shader: a textured mesh lit per pixel by the current
  light. Vertices carry position, normal and uv0. The light's colours come
  through the shared parameters; ModelLightPos is the direction towards a
  directional light (or the position of a point light) in model space, set
  by the light node for every shape it lights. The first light of a shape
  writes, every further light adds (AlphaBlendEnable, set by the scene).
  The colour is texture * MatDiffuse * (LightAmbient + LightDiffuse * the
  cosine between the normal and the light direction, or 0 when negative),
  its alpha the texture's times MatDiffuse's.
  The fragment stage reads no parameter but its texture: everything else
  is read by the vertex stage. On a software rasterizer each constant
  component the fragment stage reads costs work at every block of pixels,
  where a flat varying costs it only in the triangle's setup; and a
  fragment-stage constant that changes at every draw makes the driver copy
  its whole fragment state per draw, several times the cost of the draw
  itself. So the vertex stage multiplies MatDiffuse by the two light
  colours and hands on the products (and MatDiffuse's alpha) as flat
  varyings, constant over the draw. The light direction is constant over a
  draw too, so the vertex stage hands on the normal with its dot product
  against that direction in w: both interpolate linearly, and w over the
  length of xyz is the cosine the fragment would get from the normalized
  normal and direction. One varying fewer than passing the direction
  itself.
  The pass batches: shapes drawn one after another with this shader, the
  same mesh and the same material go to the device as instanced draws of
  up to 64, each instance reading its own block of vertex-stage values.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="ModelLightPos" type="float4" default="0 0 1 1"/>
  <parameter name="MatDiffuse" type="float4" default="1 1 1 1"/>
  <parameter name="AlphaBlendEnable" type="bool" default="false"/>
  <parameter name="DiffMap0" type="texture">
    <sampler state="MinFilter" value="Point"/>
    <sampler state="MagFilter" value="Point"/>
    <sampler state="AddressU" value="Wrap"/>
    <sampler state="AddressV" value="Wrap"/>
  </parameter>
  <technique name="t0">
    <pass name="p0" batch="256">
      <state name="CullMode" value="CW"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="true"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="$AlphaBlendEnable"/>
      <state name="SrcBlend" value="One"/>
      <state name="DestBlend" value="One"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 4) in vec2 uv0;
out vec4 vNormal;
out vec2 vUv;
flat out vec4 vAmbient;  // MatDiffuse.rgb * LightAmbient.rgb, MatDiffuse.a
flat out vec3 vDiffuse;  // MatDiffuse.rgb * LightDiffuse.rgb
void main() {
  gl_Position = ModelViewProjection * vec4(position, 1.0);
  vNormal = vec4(normal, dot(normal, normalize(ModelLightPos.xyz)));
  vUv = uv0;
  vAmbient = vec4(MatDiffuse.rgb * LightAmbient.rgb, MatDiffuse.a);
  vDiffuse = MatDiffuse.rgb * LightDiffuse.rgb;
}
]]></vertex>
      <fragment><![CDATA[
in vec4 vNormal;
in vec2 vUv;
flat in vec4 vAmbient;
flat in vec3 vDiffuse;
out vec4 fragColor;
void main() {
  float d = max(vNormal.w * inversesqrt(dot(vNormal.xyz, vNormal.xyz)), 0.0);
  vec4 c = texture(DiffMap0, vUv);
  fragColor = vec4(c.rgb * (vAmbient.rgb + vDiffuse * d), c.a * vAmbient.a);
}
]]></fragment>
    </pass>
  </technique>
</effect>
