<?xml version="1.0"?>
<!--
  The "shared" shader: the graphics server loads it at device start and sets
  transforms, lights, time and screen sizes on it; every effect that declares
  the same parameters shared sees the values.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <technique name="t0">
    <pass name="p0">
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
