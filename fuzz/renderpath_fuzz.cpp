// Render path XML files read and built on the recording device, with the
// shipped shaders.
#include <cstdint>
#include <string>

#include "common/fuzzenv.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "renderpath/zrenderpath2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::Graphics();
  static bool assigned = false;
  if (!assigned) {
    zFileServer2::Instance()->SetAssign("shaders", (zfuzz::SourceDir() + "/data/shaders").c_str());
    // The global variables a render path publishes live in the variable server.
    zfuzz::Kernel()->New("zvariableserver", "/sys/servers/variable");
    assigned = true;
  }
  const std::string path = zfuzz::WriteInput(data, size, "input.xml");
  zRenderPath2 rp;
  rp.SetFilename(path.c_str());
  if (rp.OpenXml()) {
    // The shader path named by the file is not followed: the shipped shaders stay in use.
    if (rp.Open()) rp.Close();
    rp.CloseXml();
  }
  zfuzz::EndGraphicsInput();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "simple.xml", R"(<?xml version="1.0"?>
<RenderPath name="fuzz" shaderPath="shaders:">
  <Shader name="shape" file="shaders:shape.fx"/>
  <RenderTarget name="half" format="A8R8G8B8" relSize="0.5"/>
  <Float name="rpExposure" value="1.5"/>
  <Float4 name="rpTint" value="1 0.5 0 1"/>
  <Int name="rpLevel" value="2"/>
  <Section name="default">
    <Pass name="scene" shader="shape" renderTarget="half" clearColor="0 0 0 1" clearDepth="1" clearStencil="0"
          technique="t0" drawGui="false">
      <Float4 name="MatDiffuse" value="1 1 1 1"/>
      <Phase name="opaque" shader="shape" technique="t0" sort="FrontToBack" lightMode="Off">
        <Sequence shader="shape" technique="t0" firstLightAlpha="false"/>
      </Phase>
    </Pass>
    <Pass name="compose" shader="shape" drawQuad="true" drawShadows="NoShadows"/>
  </Section>
</RenderPath>
)");
}
