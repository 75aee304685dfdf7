<?xml version="1.0"?>
<!--
  The render path's pass and phase shader: one pass that sets the depth
  states every scene pass starts from and draws nothing itself.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <technique name="t0">
    <pass name="p0">
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="true"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="false"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
void main() { gl_Position = ModelViewProjection * vec4(position, 1.0); }
]]></vertex>
      <fragment><![CDATA[
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
]]></fragment>
    </pass>
  </technique>
</effect>
