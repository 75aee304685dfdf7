<?xml version="1.0"?>
<!--
  The parameters every effect shares through the effect pool. The graphics
  server sets them on the "shared" shader (shared.fx); any effect that
  includes this file sees the same values.
-->
<effect>
  <parameter name="Model" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="InvModel" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="View" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="InvView" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="Projection" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="ModelView" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="InvModelView" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="ModelViewProjection" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="EyePos" type="float4" shared="true" default="0 0 0 1"/>
  <parameter name="ModelEyePos" type="float4" shared="true" default="0 0 0 1"/>
  <parameter name="TextureTransform0" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="TextureTransform1" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="TextureTransform2" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="TextureTransform3" type="float4x4" shared="true" default="1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"/>
  <parameter name="LightPos" type="float4" shared="true" default="0 0 0 1"/>
  <parameter name="LightType" type="int" shared="true"/>
  <parameter name="LightRange" type="float" shared="true" default="1"/>
  <parameter name="LightAmbient" type="float4" shared="true"/>
  <parameter name="LightDiffuse" type="float4" shared="true" default="1 1 1 1"/>
  <parameter name="LightSpecular" type="float4" shared="true" default="1 1 1 1"/>
  <parameter name="ShadowIndex" type="float4" shared="true"/>
  <parameter name="Time" type="float" shared="true"/>
  <parameter name="DisplayResolution" type="float4" shared="true"/>
  <parameter name="HalfPixelSize" type="float4" shared="true"/>
</effect>
