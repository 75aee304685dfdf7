<?xml version="1.0"?>
<!--
  The skinned shape shader: characters drawn by skin shape nodes. Each
  vertex carries a position, a normal, four blend weights and four joint
  indices into the fragment's joint palette (JointPalette: 72 slots of
  three float4, the first three columns of each row-vector skinning
  matrix). The skinned point and normal are the weighted sums over the
  vertex's joints. Untextured, coloured by MatDiffuse, lit per pixel by the
  current light like static.fx: the first light writes, every further light
  adds.
-->
<effect>
  <include file="lib/sharedparams.fx"/>
  <parameter name="ModelLightPos" type="float4" default="0 0 1 1"/>
  <parameter name="MatDiffuse" type="float4" default="1 1 1 1"/>
  <parameter name="AlphaBlendEnable" type="bool" default="false"/>
  <parameter name="JointPalette" type="float4" size="216"/>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="true"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="$AlphaBlendEnable"/>
      <state name="SrcBlend" value="One"/>
      <state name="DestBlend" value="One"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 14) in vec4 weights;
layout(location = 15) in vec4 jindices;
out vec3 vNormal;
out vec3 vLight;
void main() {
  vec4 p = vec4(position, 1.0);
  vec4 n = vec4(normal, 0.0);
  vec3 sp = vec3(0.0);
  vec3 sn = vec3(0.0);
  for (int k = 0; k < 4; k++) {
    int i = clamp(int(jindices[k] + 0.5), 0, 71);
    mat3x4 m = mat3x4(JointPalette[3 * i], JointPalette[3 * i + 1], JointPalette[3 * i + 2]);
    sp += weights[k] * (p * m);
    sn += weights[k] * (n * m);
  }
  gl_Position = ModelViewProjection * vec4(sp, 1.0);
  vNormal = sn;
  vLight = ModelLightPos.xyz;
}
]]></vertex>
      <fragment><![CDATA[
in vec3 vNormal;
in vec3 vLight;
out vec4 fragColor;
void main() {
  vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0, 0.0, 1.0);
  vec3 l = normalize(vLight);
  float d = max(dot(n, l), 0.0);
  fragColor = vec4(MatDiffuse.rgb * (LightAmbient.rgb + LightDiffuse.rgb * d), MatDiffuse.a);
}
]]></fragment>
    </pass>
  </technique>
</effect>
