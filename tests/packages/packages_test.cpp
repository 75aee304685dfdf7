// The main engine, DirectInput 8, Direct3D 9 and film playback packages: what they register, in which
// order, and that the registered classes work through the kernel.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gfx2/zgfxserver2.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zobject.h"
#include "packages/zd3d9package.h"
#include "packages/zdinput8package.h"
#include "packages/zdshowpackage.h"
#include "packages/zmainpackage.h"
#include "platform/zpdevicecaps.h"
#include "audio3/zdsoundserver3.h"
#include "zopenal/zopenalserver.h"

namespace {

using ztest::kAssertBanner;

struct Expected {
  const char* name;
  const char* properName;
  const char* superName;
};

// The main engine classes that exist today, in registration order. Still to
// come (each gets its row here at its place when it is built):
// the animators and scene nodes that follow ztexture2 (zanimator,
// ztransformnode, zmemoryanimation, the shadow casters, the keyframe animators,
// zabstractshadernode, the shadow nodes, zlightnode, zmaterialnode,
// zblendshapenode, zshapenode, zparticleshapenode and zswingshapenode excepted).
const std::vector<Expected> kMainClasses = {
    {"zanimationserver", "zAnimationServer", "zroot"},
    {"zanimmixer", "zAnimMixer", "zroot"},
    {"zanimtimeline", "zAnimTimeline", "zroot"},
    {"zaudioserver3", "zAudioServer3", "zroot"},
    {"zbinscriptserver", "zBinScriptServer", "zscriptserver"},
    {"zcaptureserver", "zCaptureServer", "zroot"},
    {"zconserver", "zConServer", "zroot"},
    {"zgfxserver2", "zGfxServer2", "zroot"},
    {"zinputserver", "zInputServer", "zroot"},
    {"zlocaleserver", "zLocaleServer", "zroot"},
    {"zzpkfileserver", "zZpkFileServer", "zfileserver2"},
    {"zparticleserver", "zParticleServer", "zroot"},
    {"zprefserver", "zPrefServer", "zroot"},
    {"zramfileserver", "zRamFileServer", "zfileserver2"},
    {"zresource", "zResource", "zroot"},
    {"zresourceloader", "zResourceLoader", "zroot"},
    {"zresourceserver", "zResourceServer", "zroot"},
    {"zscenenode", "zSceneNode", "zroot"},
    {"zsceneserver", "zSceneServer", "zroot"},
    {"zshadowserver2", "zShadowServer2", "zroot"},
    {"zsharedmemory", "zSharedMemory", "zroot"},
    {"zsurface", "zSurface", "zroot"},
    {"ztclserver", "zTclServer", "zscriptserver"},
    {"zvariableserver", "zVariableServer", "zroot"},
    {"zvideoserver", "zVideoServer", "zroot"},
    {"zmemoryanimtimeline", "zMemoryAnimTimeline", "zanimtimeline"},
    {"zwin32prefserver", "zWin32PrefServer", "zprefserver"},
    {"zanimation", "zAnimation", "zresource"},
    {"zfont2", "zFont2", "zresource"},
    {"zinstancestream", "zInstanceStream", "zresource"},
    {"zmesh2", "zMesh2", "zresource"},
    {"zmesharray", "zMeshArray", "zresource"},
    {"zresourcebundle", "zResourceBundle", "zresource"},
    {"zshader2", "zShader2", "zresource"},
    {"zshadowcaster2", "zShadowCaster2", "zresource"},
    {"zsound3", "zSound3", "zresource"},
    {"zsoundresource", "zSoundResource", "zresource"},
    {"ztexture2", "zTexture2", "zresource"},
    {"zanimator", "zAnimator", "zscenenode"},
    {"ztransformnode", "zTransformNode", "zscenenode"},
    {"zmemoryanimation", "zMemoryAnimation", "zanimation"},
    {"zskinnedshadowcaster2", "zSkinnedShadowCaster2", "zshadowcaster2"},
    {"zstaticshadowcaster2", "zStaticShadowCaster2", "zshadowcaster2"},
    {"zblendshapeanimator", "zBlendShapeAnimator", "zanimator"},
    {"zshaderanimator", "zShaderAnimator", "zanimator"},
    {"zskinanimator", "zSkinAnimator", "zanimator"},
    {"ztextureanimator", "zTextureAnimator", "zanimator"},
    {"ztransformanimator", "zTransformAnimator", "zanimator"},
    {"ztransformcurveanimator", "zTransformCurveAnimator", "zanimator"},
    {"zuvanimator", "zUvAnimator", "zanimator"},
    {"zabstractshadernode", "zAbstractShaderNode", "ztransformnode"},
    {"zattachmentnode", "zAttachmentNode", "ztransformnode"},
    {"zattachmentnode2", "zAttachmentNode2", "ztransformnode"},
    {"zshadownode", "zShadowNode", "ztransformnode"},
    {"zshadowskinshapenode", "zShadowSkinShapeNode", "ztransformnode"},
    {"zfloatanimator", "zFloatAnimator", "zshaderanimator"},
    {"zintanimator", "zIntAnimator", "zshaderanimator"},
    {"zvectoranimator", "zVectorAnimator", "zshaderanimator"},
    {"zlightnode", "zLightNode", "zabstractshadernode"},
    {"zmaterialnode", "zMaterialNode", "zabstractshadernode"},
    {"zblendshapenode", "zBlendShapeNode", "zmaterialnode"},
    {"zshapenode", "zShapeNode", "zmaterialnode"},
    {"zparticleshapenode", "zParticleShapeNode", "zshapenode"},
    {"zskinshapenode", "zSkinShapeNode", "zshapenode"},
    {"zskinshapenode2", "zSkinShapeNode2", "zshapenode"},
    {"zswingshapenode", "zSwingShapeNode", "zshapenode"},
};

const std::vector<Expected> kDInput8Classes = {
    {"zdi8server", "zDI8Server", "zinputserver"},
};

const std::vector<Expected> kDShowClasses = {
    {"zdshowserver", "zDShowServer", "zvideoserver"},
};

const std::vector<Expected> kD3D9Classes = {
    {"zd3d9font", "zD3D9Font", "zfont2"},
    {"zd3d9mesh", "zD3D9Mesh", "zmesh2"},
    {"zd3d9mesharray", "zD3D9MeshArray", "zmesharray"},
    {"zd3d9server", "zD3D9Server", "zgfxserver2"},
    {"zd3d9shader", "zD3D9Shader", "zshader2"},
    {"zd3d9surface", "zD3D9Surface", "zsurface"},
    {"zd3d9texture", "zD3D9Texture", "ztexture2"},
};

// The script names of the kernel's class list, in registration order.
std::vector<std::string> ClassNames(zKernelServer* ks) {
  std::vector<std::string> names;
  for (zHashNode* n = ks->GetClassList()->GetHead(); n; n = n->GetSucc()) names.push_back(n->GetName());
  return names;
}

class PackagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A device-free caps table: the graphics server asks it, never a GPU.
    zpSetCapsProvider(&this->caps);
    this->ks = new zKernelServer;
    this->kernelClasses = ClassNames(this->ks);
  }
  void TearDown() override {
    delete this->ks;
    zpSetCapsProvider(nullptr);
  }
  // Adds the packages as the start-up does: main engine, DirectInput 8, Direct3D 9, DirectSound, OpenAL, then
  // film playback.
  void AddAll() {
    this->ks->AddPackage(zmain_package);
    this->ks->AddPackage(zdinput8_package);
    this->ks->AddPackage(zd3d9_package);
    this->ks->AddPackage(zdsound_package);
    this->ks->AddPackage(zopenal_package);
    this->ks->AddPackage(zdshow_package);
  }

  zpTableCapsProvider caps;
  zKernelServer* ks = nullptr;
  std::vector<std::string> kernelClasses;
};

// Each package appends exactly its classes, in its order, with the proper
// name and superclass each class-init sets; adding a package again adds nothing.
TEST_F(PackagesTest, PackagesAppendTheirClassesInOrder) {
  struct Step {
    zPackageFunc package;
    const std::vector<Expected>* classes;
  };
  const Step steps[] = {
      {zmain_package, &kMainClasses},
      {zdinput8_package, &kDInput8Classes},
      {zd3d9_package, &kD3D9Classes},
      {zdshow_package, &kDShowClasses}};
  size_t before = this->kernelClasses.size();
  ASSERT_GT(before, 0u);
  for (const Step& step : steps) {
    this->ks->AddPackage(step.package);
    const std::vector<std::string> names = ClassNames(this->ks);
    ASSERT_EQ(before + step.classes->size(), names.size());
    for (size_t i = 0; i < step.classes->size(); i++) {
      const Expected& e = (*step.classes)[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(e.name, names[before + i]);
      zClass* cl = this->ks->FindClass(e.name);
      ASSERT_NE(nullptr, cl);
      EXPECT_STREQ(e.properName, cl->GetProperName());
      ASSERT_NE(nullptr, cl->GetSuperClass());
      EXPECT_STREQ(e.superName, cl->GetSuperClass()->GetName());
      EXPECT_GT(cl->GetInstanceSize(), 0);
    }
    before = names.size();
    this->ks->AddPackage(step.package);
    EXPECT_EQ(before, ClassNames(this->ks).size());
  }
  // The main package's classes that exist so far, the DirectInput 8 server, all 7 Direct3D 9 ones and the
  // film player.
  const size_t all = this->kernelClasses.size() + kMainClasses.size() + kDInput8Classes.size() +
                     kD3D9Classes.size() + kDShowClasses.size();
  EXPECT_EQ(all, ClassNames(this->ks).size());
  // The kernel's own package adds nothing more: the kernel registered it already.
  this->ks->AddPackage(zkernel_package);
  EXPECT_EQ(all, ClassNames(this->ks).size());
}

// Walking the whole start-up order, no class comes before its superclass.
TEST_F(PackagesTest, EverySuperclassIsRegisteredBeforeItsSubclasses) {
  this->AddAll();
  std::set<std::string> seen;
  int numClasses = 0;
  for (zHashNode* n = this->ks->GetClassList()->GetHead(); n; n = n->GetSucc()) {
    zClass* cl = static_cast<zClass*>(n);
    SCOPED_TRACE(cl->GetName());
    if (std::strcmp(cl->GetName(), "zobject") == 0) {
      EXPECT_EQ(nullptr, cl->GetSuperClass());
    } else {
      ASSERT_NE(nullptr, cl->GetSuperClass());
      EXPECT_TRUE(seen.count(cl->GetSuperClass()->GetName())) << "superclass " << cl->GetSuperClass()->GetName();
    }
    seen.insert(cl->GetName());
    numClasses++;
  }
  // Kernel classes, those of the engine packages, the three DirectSound and the three OpenAL classes.
  EXPECT_EQ((int)(this->kernelClasses.size() + kMainClasses.size() + kDInput8Classes.size() + kD3D9Classes.size() +
                  kDShowClasses.size()) + 6,
            numClasses);
}

// The DirectSound package appends its three classes in its order, each under its base.
TEST_F(PackagesTest, TheDirectSoundPackage) {
  this->ks->AddPackage(zmain_package);
  const size_t before = ClassNames(this->ks).size();
  this->ks->AddPackage(zdsound_package);
  const std::vector<std::string> names = ClassNames(this->ks);
  ASSERT_EQ(before + 3, names.size());
  const Expected expected[] = {{"zdsound3", "zDSound3", "zsound3"},
                               {"zdsoundresource", "zDSoundResource", "zsoundresource"},
                               {"zdsoundserver3", "zDSoundServer3", "zaudioserver3"}};
  for (size_t i = 0; i < 3; i++) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(expected[i].name, names[before + i]);
    zClass* cl = this->ks->FindClass(expected[i].name);
    ASSERT_NE(nullptr, cl);
    EXPECT_STREQ(expected[i].properName, cl->GetProperName());
    ASSERT_NE(nullptr, cl->GetSuperClass());
    EXPECT_STREQ(expected[i].superName, cl->GetSuperClass()->GetName());
  }
}

TEST_F(PackagesTest, TheGraphicsServerHierarchy) {
  this->AddAll();
  zClass* d3d9 = this->ks->FindClass("zd3d9server");
  ASSERT_NE(nullptr, d3d9);
  ASSERT_NE(nullptr, d3d9->GetSuperClass());
  EXPECT_STREQ("zgfxserver2", d3d9->GetSuperClass()->GetName());
  ASSERT_NE(nullptr, d3d9->GetSuperClass()->GetSuperClass());
  EXPECT_STREQ("zroot", d3d9->GetSuperClass()->GetSuperClass()->GetName());
  EXPECT_TRUE(d3d9->IsA("zroot"));
  EXPECT_FALSE(this->ks->FindClass("zgfxserver2")->IsA("zd3d9server"));
  // The Direct3D 9 resources are what their base classes say they are.
  EXPECT_TRUE(this->ks->FindClass("zd3d9texture")->IsA("zresource"));
  EXPECT_TRUE(this->ks->FindClass("zd3d9surface")->IsA("zsurface"));
}

// Only one graphics server may live, whichever of the two classes it has.
TEST_F(PackagesTest, ASecondGraphicsServerIsFatal) {
  this->AddAll();
  zRoot* gfx = this->ks->New("zd3d9server", "/sys/servers/gfx");
  ASSERT_NE(nullptr, gfx);
  EXPECT_EQ(gfx, zGfxServer2::Singleton);
  const std::string banner = std::string(kAssertBanner) + "\nexpression: 0 == Singleton\n";
  EXPECT_DEATH(this->ks->New("zgfxserver2", "/sys/servers/gfx2"), banner);
  EXPECT_DEATH(this->ks->New("zd3d9server", "/sys/servers/gfx3"), banner);
  gfx->Release();
  EXPECT_EQ(nullptr, zGfxServer2::Singleton);
}

// Every class the three packages register can be created through the kernel
// by its script name, with the class set, and released again.
TEST_F(PackagesTest, EveryPackagedClassCanBeInstantiated) {
  this->AddAll();
  std::vector<Expected> all = kMainClasses;
  all.insert(all.end(), kDInput8Classes.begin(), kDInput8Classes.end());
  all.insert(all.end(), kD3D9Classes.begin(), kD3D9Classes.end());
  all.insert(all.end(), kDShowClasses.begin(), kDShowClasses.end());
  for (const Expected& e : all) {
    SCOPED_TRACE(e.name);
    if (std::strcmp(e.superName, "zfileserver2") == 0) {
      // The kernel keeps one file server: a file server class takes its place.
      this->ks->ReplaceFileServer(e.name);
      ASSERT_NE(nullptr, this->ks->GetFileServer());
      EXPECT_STREQ(e.name, this->ks->GetFileServer()->GetClass()->GetName());
      EXPECT_EQ(this->ks->GetFileServer(), this->ks->Lookup("/sys/servers/file2"));
      this->ks->ReplaceFileServer("zfileserver2");
      EXPECT_STREQ("zfileserver2", this->ks->GetFileServer()->GetClass()->GetName());
      continue;
    }
    zObject* obj = this->ks->CreateObject(e.name);
    ASSERT_NE(nullptr, obj);
    EXPECT_STREQ(e.name, obj->GetClass()->GetName());
    EXPECT_TRUE(obj->IsA(e.superName));
    obj->Release();
    // Nothing of the class is left alive: only its subclasses hold it.
    zClass* cl = this->ks->FindClass(e.name);
    int numSubClasses = 0;
    for (zHashNode* n = this->ks->GetClassList()->GetHead(); n; n = n->GetSucc()) {
      if (static_cast<zClass*>(n)->GetSuperClass() == cl) numSubClasses++;
    }
    EXPECT_EQ(numSubClasses, cl->GetRefCount());
  }
}

}  // namespace
