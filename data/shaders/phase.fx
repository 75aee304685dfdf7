<?xml version="1.0"?>
<!--
  The render path's phase shader: the depth states of a phase, nothing
  drawn. A phase inside a pass needs an effect of its own: a phase that
  begins the effect its pass has begun gets no passes (and ends the pass's).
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
