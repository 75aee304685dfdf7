<?xml version="1.0"?>
<!--
  The particle shader: every particle arrives as six vertices that all carry
  its centre (in world space; the particle node sets an identity model
  matrix), the texture coordinate and the corner (-1..1) of each quad
  vertex, the particle's rotation (radians) and size, and its colour with
  alpha. The vertex program turns the corner by the rotation, scales it to
  half the size and offsets the centre in view space, so every quad faces
  the camera and is `size` units wide. The texture is tinted by the colour
  and blended by its alpha; particles test depth but do not write it.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="DiffMap0" type="texture">
    <sampler state="MinFilter" value="Point"/>
    <sampler state="MagFilter" value="Point"/>
    <sampler state="AddressU" value="Clamp"/>
    <sampler state="AddressV" value="Clamp"/>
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
layout(location = 2) in vec4 color;
layout(location = 4) in vec2 uv0;
layout(location = 5) in vec2 corner;
layout(location = 6) in vec2 rotationSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 centre = ModelView * vec4(position, 1.0);
  float s = sin(rotationSize.x);
  float c = cos(rotationSize.x);
  vec2 offset = vec2(corner.x * c - corner.y * s, corner.x * s + corner.y * c) * (0.5 * rotationSize.y);
  gl_Position = Projection * vec4(centre.xy + offset, centre.z, centre.w);
  vUv = uv0;
  vColor = color;
}
]]></vertex>
      <fragment><![CDATA[
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = texture(DiffMap0, vUv) * vColor;
}
]]></fragment>
    </pass>
  </technique>
</effect>
