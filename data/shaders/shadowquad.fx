<?xml version="1.0"?>
<!--
  The shadow pass's full-screen quad: after the shadow server has counted
  the shadow volumes into the stencil buffer, every pixel whose count is not
  0 lies inside a volume, in the shadow of a caster. A frame that drew no
  volume skips the quad. The quad multiplies
  those pixels by ShadowDarken (blending Zero, SrcColor) and leaves the
  others alone. Depth is neither tested nor written; the quad's corners are
  already in clip space. Both faces get the same stencil test, so the
  shadow server's two-sided states cannot leak into the quad whichever way
  it is wound.
-->
<effect>
  <parameter name="ShadowDarken" type="float4" default="0.45 0.45 0.5 1"/>
  <technique name="t0">
    <pass name="p0">
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <state name="ZWriteEnable" value="false"/>
      <state name="AlphaBlendEnable" value="true"/>
      <state name="SrcBlend" value="Zero"/>
      <state name="DestBlend" value="SrcColor"/>
      <state name="StencilEnable" value="true"/>
      <state name="TwoSidedStencilMode" value="true"/>
      <state name="StencilFunc" value="NotEqual"/>
      <state name="StencilRef" value="0"/>
      <state name="StencilMask" value="255"/>
      <state name="StencilWriteMask" value="0"/>
      <state name="StencilFail" value="Keep"/>
      <state name="StencilZFail" value="Keep"/>
      <state name="StencilPass" value="Keep"/>
      <state name="CCWStencilFunc" value="NotEqual"/>
      <state name="CCWStencilFail" value="Keep"/>
      <state name="CCWStencilZFail" value="Keep"/>
      <state name="CCWStencilPass" value="Keep"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
void main() { gl_Position = vec4(position.xy, 0.0, 1.0); }
]]></vertex>
      <fragment><![CDATA[
out vec4 fragColor;
void main() { fragColor = ShadowDarken; }
]]></fragment>
    </pass>
  </technique>
</effect>
