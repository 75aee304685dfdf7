<?xml version="1.0"?>
<!--
  The stencil shadow volume shader of the shadow server. A volume's vertices
  come in pairs: w = 1 stays where it is, w = 0 is moved away from the light
  to infinity (a direction, w stays 0). Both faces of the volume are drawn
  into the stencil buffer only, with the operations the shadow server sets
  (z-pass or z-fail); nothing reaches the colour or depth buffers.

  Depth clamping keeps the far caps at infinity inside the depth range, so a
  z-fail volume stays closed however far it reaches (no infinite far plane).
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="ModelLightPos" type="float4" default="0 0 1 1"/>
  <parameter name="StencilFrontZFailOp" type="int" default="1"/>
  <parameter name="StencilFrontPassOp" type="int" default="1"/>
  <parameter name="StencilBackZFailOp" type="int" default="1"/>
  <parameter name="StencilBackPassOp" type="int" default="1"/>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="false"/>
      <state name="ZFunc" value="Less"/>
      <state name="DepthClamp" value="true"/>
      <state name="ColorWriteEnable" value="0"/>
      <state name="AlphaBlendEnable" value="false"/>
      <state name="AlphaTestEnable" value="false"/>
      <state name="ScissorTestEnable" value="true"/>
      <state name="StencilEnable" value="true"/>
      <state name="TwoSidedStencilMode" value="true"/>
      <state name="StencilRef" value="0"/>
      <state name="StencilMask" value="0xffffffff"/>
      <state name="StencilWriteMask" value="0xffffffff"/>
      <state name="StencilFunc" value="Always"/>
      <state name="StencilFail" value="Keep"/>
      <state name="StencilZFail" value="$StencilFrontZFailOp"/>
      <state name="StencilPass" value="$StencilFrontPassOp"/>
      <state name="CCWStencilFunc" value="Always"/>
      <state name="CCWStencilFail" value="Keep"/>
      <state name="CCWStencilZFail" value="$StencilBackZFailOp"/>
      <state name="CCWStencilPass" value="$StencilBackPassOp"/>
      <vertex><![CDATA[
layout(location = 0) in vec4 position;
void main() {
  vec4 p = position;
  if (p.w < 0.5) {
    // Away from a directional light is against its z axis; from a point light, away from its position.
    vec3 away = (LightType == 1) ? -ModelLightPos.xyz : p.xyz - ModelLightPos.xyz;
    p = vec4(away, 0.0);
  }
  gl_Position = ModelViewProjection * p;
}
]]></vertex>
      <fragment><![CDATA[
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
]]></fragment>
    </pass>
  </technique>
</effect>
