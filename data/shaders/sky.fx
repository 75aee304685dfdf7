<?xml version="1.0"?>
<!--
  The sky dome: a gradient from the horizon colour (LightSpecular.rgb, the
  sky colour 1) to the zenith colour (MatSpecular.rgb, the sky colour 2)
  whose steepness is LightSpecular.w (the horizon falloff); two flares round
  the sun, LightDiffuse and MatDiffuse with their falloffs in w; the stars of
  DiffMap0 weighted by MatAmbient.w. Every texel of DiffMap0 that is not
  black is one star of its colour: the texture lies over the sky by the
  equal-area projection from the zenith (the texture's middle) to the
  horizon (the circle touching its edges), uv = 0.5 + 0.5 * d.xz / sqrt(1 +
  d.y) for the direction d, and each star is drawn as a round point around
  its texel's direction whose diameter is the angle one texel spans at the
  zenith, 2 * sqrt(2) / the texture's width radians (0.63 degrees for 256
  texels), the same everywhere on the dome. Stars fade out just below the
  horizon. The alpha of a texel tells the pixels over it whether to look
  for stars around: 1 (255) where a star lies in it or in one of its eight
  neighbours, less where none does, so they look no further. A texture
  whose alpha is 1 everywhere (or that has none) shows the same stars, only
  more slowly. LightPos.xyz is the direction the sunlight travels, in the
  dome's frame. The dome lies on the far plane (depth 1) and is drawn after
  the opaque shapes with the depth test on and without writing depth: it
  shows only where nothing else was drawn, and its pixels there are the
  only ones shaded. LightPos, LightDiffuse and LightSpecular are the dome's
  own here, not the pooled light values the lights overwrite.
-->
<effect>
  <parameter name="ModelViewProjection" type="float4x4" shared="true"/>
  <parameter name="LightPos" type="float4" default="0 -1 0 0"/>
  <parameter name="LightDiffuse" type="float4" default="0 0 0 1"/>
  <parameter name="LightSpecular" type="float4" default="0 0 0 1"/>
  <parameter name="MatDiffuse" type="float4" default="0 0 0 1"/>
  <parameter name="MatSpecular" type="float4" default="0 0 0 0"/>
  <parameter name="MatAmbient" type="float4" default="0 0 0 0"/>
  <parameter name="DiffMap0" type="texture">
    <sampler state="MinFilter" value="Point"/>
    <sampler state="MagFilter" value="Point"/>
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
      <state name="AlphaBlendEnable" value="false"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 4) in vec2 uv0;
out vec3 vDir;
void main() {
  gl_Position = ModelViewProjection * vec4(position, 1.0);
  // On the far plane: behind everything the scene draws.
  gl_Position.z = gl_Position.w;
  vDir = position;
}
]]></vertex>
      <fragment><![CDATA[
in vec3 vDir;
out vec4 fragColor;
// The direction of a point of the star texture (the equal-area projection's inverse; p in -1..1 covers the
// upper half of the sky).
vec3 StarDir(vec2 p) {
  float r2 = min(dot(p, p), 2.0);
  vec2 xz = p * sqrt(2.0 - r2);
  return vec3(xz.x, 1.0 - r2, xz.y);
}
// The stars' light in direction d: the texels of the cell under d and its eight neighbours, each a round point
// of one zenith texel's diameter; `px` is the angle of one screen pixel. A cell whose alpha is below 1 has no
// star around it: its pixels skip the walk (a loop with a bound that varies, so that a group of pixels that all skip
// it leaves it at once; a loop of constant bounds would be unrolled and run for every pixel).
vec3 Stars(vec3 d, float px) {
  ivec2 size = textureSize(DiffMap0, 0);
  float n = float(size.x);
  float radius = sqrt(2.0) / n;
  vec2 p = d.xz / sqrt(max(1.0 + d.y, 1e-4));
  vec2 cell = floor((p * 0.5 + 0.5) * n);
  vec3 sum = vec3(0.0);
  int first = texelFetch(DiffMap0, ivec2(mod(cell, vec2(size))), 0).a > 254.5 / 255.0 ? 0 : 9;
  for (int k = first; k < 9; k++) {
    vec2 c = cell + vec2(float(k % 3 - 1), float(k / 3 - 1));
    ivec2 at = ivec2(mod(c, vec2(size)));
    vec3 star = texelFetch(DiffMap0, at, 0).rgb;
    if (max(star.r, max(star.g, star.b)) <= 0.0) continue;
    vec3 s = StarDir((c + 0.5) / n * 2.0 - 1.0);
    float angle = length(d - s);
    float cover = clamp((radius - angle) / px + 0.5, 0.0, 1.0);
    sum += star * cover * smoothstep(-0.1, 0.02, s.y);
  }
  return sum;
}
void main() {
  vec3 d = normalize(vDir);
  float px = max(length(dFdx(d)), length(dFdy(d)));
  float h = clamp(d.y, 0.0, 1.0);
  float t = pow(1.0 - h, max(LightSpecular.w, 0.001));
  vec3 c = mix(MatSpecular.rgb, LightSpecular.rgb, t);
  vec3 toSun = (dot(LightPos.xyz, LightPos.xyz) > 0.0) ? -normalize(LightPos.xyz) : vec3(0.0, 1.0, 0.0);
  float s = max(dot(d, toSun), 0.0);
  c += LightDiffuse.rgb * pow(s, max(LightDiffuse.w, 1.0)) + MatDiffuse.rgb * pow(s, max(MatDiffuse.w, 1.0));
  if (MatAmbient.w > 0.0) c += Stars(d, max(px, 1e-6)) * MatAmbient.w;
  fragColor = vec4(c, 1.0);
}
]]></fragment>
    </pass>
  </technique>
</effect>
