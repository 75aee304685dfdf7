<?xml version="1.0"?>
<!--
  The video shader: draws a film's current frame over the finished frame.
  One pass; the quad's positions are in clip space already, its texture
  coordinates run from 0 to 1 over the frame; no depth test, no blending.
-->
<effect>
  <parameter name="DiffMap0" type="texture">
    <sampler state="MinFilter" value="Linear"/>
    <sampler state="MagFilter" value="Linear"/>
    <sampler state="MipFilter" value="None"/>
    <sampler state="AddressU" value="Clamp"/>
    <sampler state="AddressV" value="Clamp"/>
  </parameter>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <state name="ZWriteEnable" value="false"/>
      <state name="AlphaBlendEnable" value="false"/>
      <state name="AlphaTestEnable" value="false"/>
      <state name="StencilEnable" value="false"/>
      <state name="ScissorTestEnable" value="false"/>
      <state name="ColorWriteEnable" value="15"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 4) in vec2 uv0;
out vec2 vUv;
void main() {
  gl_Position = vec4(position.xy, 0.0, 1.0);
  vUv = uv0;
}
]]></vertex>
      <fragment><![CDATA[
in vec2 vUv;
out vec4 fragColor;
void main() {
  fragColor = vec4(texture(DiffMap0, vUv).rgb, 1.0);
}
]]></fragment>
    </pass>
  </technique>
</effect>
