<?xml version="1.0"?>
<!--
  The physics debug shader: the collision shapes of the physics debug view,
  drawn unlit and opaque in their MatAmbient colour. Vertices carry a
  position and a normal.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="MatAmbient" type="float4" default="1 1 1 1"/>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="true"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="false"/>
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
  fragColor = vec4(MatAmbient.rgb, 1.0);
}
]]></fragment>
    </pass>
  </technique>
</effect>
