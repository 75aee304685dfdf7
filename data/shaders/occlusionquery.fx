<?xml version="1.0"?>
<!--
  The occlusion query shader: bounding shapes drawn inside device occlusion
  queries. One pass; the shapes are depth-tested against what is drawn but
  write neither colour nor depth, and both faces count, so that a camera
  inside a box still sees it.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="false"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="ColorWriteEnable" value="0"/>
      <state name="AlphaBlendEnable" value="false"/>
      <state name="AlphaTestEnable" value="false"/>
      <state name="StencilEnable" value="false"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
void main() {
  gl_Position = ModelViewProjection * vec4(position, 1.0);
}
]]></vertex>
      <fragment><![CDATA[
out vec4 fragColor;
void main() {
  fragColor = vec4(1.0);
}
]]></fragment>
    </pass>
  </technique>
</effect>
