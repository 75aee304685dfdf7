<?xml version="1.0"?>
<!--
  The cloud dome: the cloud cover in the alpha of DiffMap0 (the render
  target "DynamicClouds", or a fixed texture), scrolled by Velocity.xy,
  coloured MatAmbient.rgb and faded out towards the horizon, blended over the
  sky. Like the sky dome it lies on the far plane and is drawn after the
  opaque shapes, depth tested and without writing depth.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="MatAmbient" type="float4" default="1 1 1 0"/>
  <parameter name="Velocity" type="float4" default="0 0 0 0"/>
  <parameter name="DiffMap0" type="texture">
    <sampler state="MinFilter" value="Linear"/>
    <sampler state="MagFilter" value="Linear"/>
    <sampler state="MipFilter" value="None"/>
    <sampler state="AddressU" value="Wrap"/>
    <sampler state="AddressV" value="Wrap"/>
  </parameter>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="false"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="true"/>
      <state name="SrcBlend" value="SrcAlpha"/>
      <state name="DestBlend" value="InvSrcAlpha"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 4) in vec2 uv0;
out vec2 vUv;
out float vFade;
void main() {
  gl_Position = ModelViewProjection * vec4(position, 1.0);
  gl_Position.z = gl_Position.w;
  vUv = uv0 + Velocity.xy;
  vFade = smoothstep(0.0, 0.15, position.y / max(length(position), 0.0001));
}
]]></vertex>
      <fragment><![CDATA[
in vec2 vUv;
in float vFade;
out vec4 fragColor;
void main() {
  float cover = texture(DiffMap0, vUv).a;
  fragColor = vec4(MatAmbient.rgb, cover * vFade);
}
]]></fragment>
    </pass>
  </technique>
</effect>
