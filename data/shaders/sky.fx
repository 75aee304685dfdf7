<?xml version="1.0"?>
<!--
  The sky dome: a gradient from the horizon colour (LightSpecular.rgb, the
  sky colour 1) to the zenith colour (MatSpecular.rgb, the sky colour 2)
  whose steepness is LightSpecular.w (the horizon falloff); two flares round
  the sun, LightDiffuse and MatDiffuse with their falloffs in w; the stars of
  DiffMap0 weighted by MatAmbient.w. LightPos.xyz is the direction the
  sunlight travels, in the dome's frame. Drawn first, without depth, so
  everything else covers it. LightPos, LightDiffuse and LightSpecular are
  the dome's own here, not the pooled light values the lights overwrite.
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
    <sampler state="MinFilter" value="Linear"/>
    <sampler state="MagFilter" value="Linear"/>
    <sampler state="MipFilter" value="None"/>
    <sampler state="AddressU" value="Wrap"/>
    <sampler state="AddressV" value="Wrap"/>
  </parameter>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <state name="ZWriteEnable" value="false"/>
      <state name="AlphaBlendEnable" value="false"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 4) in vec2 uv0;
out vec3 vDir;
out vec2 vUv;
void main() {
  gl_Position = ModelViewProjection * vec4(position, 1.0);
  vDir = position;
  vUv = uv0;
}
]]></vertex>
      <fragment><![CDATA[
in vec3 vDir;
in vec2 vUv;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vDir);
  float h = clamp(d.y, 0.0, 1.0);
  float t = pow(1.0 - h, max(LightSpecular.w, 0.001));
  vec3 c = mix(MatSpecular.rgb, LightSpecular.rgb, t);
  vec3 toSun = (dot(LightPos.xyz, LightPos.xyz) > 0.0) ? -normalize(LightPos.xyz) : vec3(0.0, 1.0, 0.0);
  float s = max(dot(d, toSun), 0.0);
  c += LightDiffuse.rgb * pow(s, max(LightDiffuse.w, 1.0)) + MatDiffuse.rgb * pow(s, max(MatDiffuse.w, 1.0));
  c += texture(DiffMap0, vUv).rgb * MatAmbient.w;
  fragColor = vec4(c, 1.0);
}
]]></fragment>
    </pass>
  </technique>
</effect>
