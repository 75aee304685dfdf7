<?xml version="1.0"?>
<!--
  The GUI shader: textured quads of the GUI server, drawn in screen order
  over everything. One pass; vertices carry a position, a normal and one
  texture coordinate; the colour is DiffMap0 times MatDiffuse, blended by
  its alpha, without depth test and without culling.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="MatDiffuse" type="float4" default="1 1 1 1"/>
  <parameter name="DiffMap0" type="texture">
    <sampler state="MinFilter" value="Linear"/>
    <sampler state="MagFilter" value="Linear"/>
    <sampler state="AddressU" value="Clamp"/>
    <sampler state="AddressV" value="Clamp"/>
  </parameter>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <state name="ZWriteEnable" value="false"/>
      <state name="AlphaBlendEnable" value="true"/>
      <state name="SrcBlend" value="SrcAlpha"/>
      <state name="DestBlend" value="InvSrcAlpha"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 4) in vec2 uv0;
out vec2 vUv;
void main() {
  gl_Position = ModelViewProjection * vec4(position, 1.0);
  vUv = uv0;
}
]]></vertex>
      <fragment><![CDATA[
in vec2 vUv;
out vec4 fragColor;
void main() {
  fragColor = texture(DiffMap0, vUv) * MatDiffuse;
}
]]></fragment>
    </pass>
  </technique>
</effect>
