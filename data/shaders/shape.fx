<?xml version="1.0"?>
<!--
  The shape shader: standard shapes, lines and debug primitives drawn by the
  graphics server. One pass; vertices carry a position and a normal; the
  colour is MatDiffuse, blended by its alpha.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="MatDiffuse" type="float4" default="1 1 1 1"/>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="CW"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="true"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="true"/>
      <state name="SrcBlend" value="SrcAlpha"/>
      <state name="DestBlend" value="InvSrcAlpha"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 vNormal;
void main() {
  gl_Position = ModelViewProjection * vec4(position, 1.0);
  vNormal = normal;
}
]]></vertex>
      <fragment><![CDATA[
in vec3 vNormal;
out vec4 fragColor;
void main() {
  fragColor = MatDiffuse;
}
]]></fragment>
    </pass>
  </technique>
</effect>
