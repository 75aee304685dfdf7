<?xml version="1.0"?>
<!--
  The render path's last scene pass ("compose"): the scene was drawn into the
  render target "SceneColor"; this full-screen quad copies it to the back
  buffer and adjusts the picture on the way, with the values of the display
  adjustment's global variables bound by the render path:
    Intensity0  "Saturation": 0 grey, 1 unchanged, above 1 more colourful
                (each pixel mixed between its luminance and itself);
    Color0      "Balance": multiplies red, green and blue;
    Intensity1  "NoiseIntensity": film grain, a random brightness offset in
                -0.5..0.5 times this, per grain (0: none);
    Scale       "NoiseScale": grains across the screen's height (square
                grains, at least 1);
    Frequency   "NoiseFrequency": how often a second the grain pattern
                changes (0: a still pattern).
  With the defaults (1, 1 1 1 1, 0) the copy is exact. Each pixel reads its
  own texel (the target has the back buffer's size; another size is
  scaled), so the quad's own texture coordinates are not used, and the quad
  is stretched to the whole screen. Depth and stencil are left alone.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="DiffMap0" type="texture">
    <sampler state="MinFilter" value="Point"/>
    <sampler state="MagFilter" value="Point"/>
    <sampler state="MipFilter" value="None"/>
    <sampler state="AddressU" value="Clamp"/>
    <sampler state="AddressV" value="Clamp"/>
  </parameter>
  <parameter name="Intensity0" type="float" default="1"/>
  <parameter name="Color0" type="float4" default="1 1 1 1"/>
  <parameter name="Intensity1" type="float" default="0"/>
  <parameter name="Scale" type="float" default="100"/>
  <parameter name="Frequency" type="float" default="100"/>
  <code><![CDATA[
// A hash of a grain and a time step to 0..1 (integer mixing, no sine).
float grain(vec2 cell, float step) {
  uvec3 v = uvec3(ivec3(int(cell.x), int(cell.y), int(step)));
  v = v * 1664525u + 1013904223u;
  v.x += v.y * v.z; v.y += v.z * v.x; v.z += v.x * v.y;
  v ^= v >> 16u;
  v.x += v.y * v.z; v.y += v.z * v.x; v.z += v.x * v.y;
  return float(v.x & 0xffffu) / 65535.0;
}
]]></code>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <state name="ZWriteEnable" value="false"/>
      <state name="AlphaBlendEnable" value="false"/>
      <state name="StencilEnable" value="false"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
void main() { gl_Position = vec4(sign(position.xy), 0.0, 1.0); }
]]></vertex>
      <fragment><![CDATA[
out vec4 fragColor;
void main() {
  vec2 size = max(DisplayResolution.xy, vec2(1.0));
  vec2 uv = gl_FragCoord.xy / size;
  vec3 c = texture(DiffMap0, uv).rgb;
  float luminance = dot(c, vec3(0.299, 0.587, 0.114));
  c = mix(vec3(luminance), c, Intensity0) * Color0.rgb;
  if (Intensity1 > 0.0) {
    float across = max(Scale, 1.0);
    vec2 cell = floor(uv * vec2(across * size.x / size.y, across));
    c += (grain(cell, floor(Time * max(Frequency, 0.0))) - 0.5) * Intensity1;
  }
  fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
]]></fragment>
    </pass>
  </technique>
</effect>
