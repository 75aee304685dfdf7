// The main engine class package.
//
// The order below is fixed: every superclass is registered before its
// subclasses, either earlier here or by the kernel package. Each class has
// one Z_DECLARE_MODULE and one Z_ADD_MODULE line; a new class gets its two
// lines at its place in that order.
#include "packages/zmainpackage.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

// The declarations are grouped differently from the registrations below. zmemoryanimtimeline,
// zwin32prefserver and zshadowcaster2, for instance, sit at other places here than in
// zmain_package, so the place of a new class has to be chosen separately in each list.
Z_DECLARE_MODULE(zanimationserver);
Z_DECLARE_MODULE(zanimmixer);
Z_DECLARE_MODULE(zanimtimeline);
Z_DECLARE_MODULE(zmemoryanimtimeline);
Z_DECLARE_MODULE(zaudioserver3);
Z_DECLARE_MODULE(zbinscriptserver);
Z_DECLARE_MODULE(zcaptureserver);
Z_DECLARE_MODULE(zconserver);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zinputserver);
Z_DECLARE_MODULE(zlocaleserver);
Z_DECLARE_MODULE(zparticleserver);
Z_DECLARE_MODULE(zzpkfileserver);
Z_DECLARE_MODULE(zprefserver);
Z_DECLARE_MODULE(zramfileserver);
Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceloader);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zsharedmemory);
Z_DECLARE_MODULE(zsurface);
Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(zvideoserver);
Z_DECLARE_MODULE(zwin32prefserver);
Z_DECLARE_MODULE(zanimation);
Z_DECLARE_MODULE(zfont2);
Z_DECLARE_MODULE(zinstancestream);
Z_DECLARE_MODULE(zmesh2);
Z_DECLARE_MODULE(zmesharray);
Z_DECLARE_MODULE(zresourcebundle);
Z_DECLARE_MODULE(zshader2);
Z_DECLARE_MODULE(zsound3);
Z_DECLARE_MODULE(zsoundresource);
Z_DECLARE_MODULE(ztexture2);
Z_DECLARE_MODULE(zmemoryanimation);
Z_DECLARE_MODULE(zscenenode);
Z_DECLARE_MODULE(zsceneserver);
Z_DECLARE_MODULE(zshadowserver2);
Z_DECLARE_MODULE(zanimator);
Z_DECLARE_MODULE(ztransformnode);
Z_DECLARE_MODULE(zabstractshadernode);
Z_DECLARE_MODULE(zattachmentnode);
Z_DECLARE_MODULE(zattachmentnode2);
Z_DECLARE_MODULE(zlightnode);
Z_DECLARE_MODULE(zmaterialnode);
Z_DECLARE_MODULE(zblendshapenode);
Z_DECLARE_MODULE(zshapenode);
Z_DECLARE_MODULE(zparticleshapenode);
Z_DECLARE_MODULE(zswingshapenode);
Z_DECLARE_MODULE(zskinshapenode);
Z_DECLARE_MODULE(zskinshapenode2);
Z_DECLARE_MODULE(zshadowcaster2);
Z_DECLARE_MODULE(zskinnedshadowcaster2);
Z_DECLARE_MODULE(zstaticshadowcaster2);
Z_DECLARE_MODULE(zshadownode);
Z_DECLARE_MODULE(zshadowskinshapenode);
Z_DECLARE_MODULE(zblendshapeanimator);
Z_DECLARE_MODULE(zshaderanimator);
Z_DECLARE_MODULE(zskinanimator);
Z_DECLARE_MODULE(ztextureanimator);
Z_DECLARE_MODULE(ztransformanimator);
Z_DECLARE_MODULE(ztransformcurveanimator);
Z_DECLARE_MODULE(zuvanimator);
Z_DECLARE_MODULE(zfloatanimator);
Z_DECLARE_MODULE(zintanimator);
Z_DECLARE_MODULE(zvectoranimator);

// Runs the Z_ADD_MODULE lines one after another against ks, so their order is the order in which
// ks receives the classes. The kernel package's classes must already be registered before this
// runs, since some superclasses come from there.
void zmain_package(zKernelServer* ks) {
  // Servers come first, down to zwin32prefserver, with a few base classes such as zresource and
  // zscenenode among them. Resources follow from zanimation, then nodes and animators from
  // zanimator.
  Z_ADD_MODULE(ks, zanimationserver);
  Z_ADD_MODULE(ks, zanimmixer);
  Z_ADD_MODULE(ks, zanimtimeline);
  Z_ADD_MODULE(ks, zaudioserver3);
  Z_ADD_MODULE(ks, zbinscriptserver);
  Z_ADD_MODULE(ks, zcaptureserver);
  Z_ADD_MODULE(ks, zconserver);
  Z_ADD_MODULE(ks, zgfxserver2);
  Z_ADD_MODULE(ks, zinputserver);
  Z_ADD_MODULE(ks, zlocaleserver);
  Z_ADD_MODULE(ks, zzpkfileserver);
  Z_ADD_MODULE(ks, zparticleserver);
  Z_ADD_MODULE(ks, zprefserver);
  Z_ADD_MODULE(ks, zramfileserver);
  Z_ADD_MODULE(ks, zresource);
  Z_ADD_MODULE(ks, zresourceloader);
  Z_ADD_MODULE(ks, zresourceserver);
  // zscenenode is registered here, ahead of ztransformnode and every other node class added
  // further down.
  Z_ADD_MODULE(ks, zscenenode);
  Z_ADD_MODULE(ks, zsceneserver);
  Z_ADD_MODULE(ks, zshadowserver2);
  Z_ADD_MODULE(ks, zsharedmemory);
  Z_ADD_MODULE(ks, zsurface);
  Z_ADD_MODULE(ks, ztclserver);
  Z_ADD_MODULE(ks, zvariableserver);
  Z_ADD_MODULE(ks, zvideoserver);
  // zmemoryanimtimeline is added here, well after zanimtimeline at its earlier place, and not
  // beside it as in the declarations.
  Z_ADD_MODULE(ks, zmemoryanimtimeline);
  Z_ADD_MODULE(ks, zwin32prefserver);
  Z_ADD_MODULE(ks, zanimation);
  Z_ADD_MODULE(ks, zfont2);
  Z_ADD_MODULE(ks, zinstancestream);
  Z_ADD_MODULE(ks, zmesh2);
  Z_ADD_MODULE(ks, zmesharray);
  Z_ADD_MODULE(ks, zresourcebundle);
  Z_ADD_MODULE(ks, zshader2);
  // zshadowcaster2 comes ahead of zskinnedshadowcaster2 and zstaticshadowcaster2, which are added
  // further down.
  Z_ADD_MODULE(ks, zshadowcaster2);
  Z_ADD_MODULE(ks, zsound3);
  Z_ADD_MODULE(ks, zsoundresource);
  Z_ADD_MODULE(ks, ztexture2);
  // zanimator is added before each later class whose name ends in animator, from
  // zblendshapeanimator through zvectoranimator.
  Z_ADD_MODULE(ks, zanimator);
  Z_ADD_MODULE(ks, ztransformnode);
  Z_ADD_MODULE(ks, zmemoryanimation);
  Z_ADD_MODULE(ks, zskinnedshadowcaster2);
  Z_ADD_MODULE(ks, zstaticshadowcaster2);
  Z_ADD_MODULE(ks, zblendshapeanimator);
  Z_ADD_MODULE(ks, zshaderanimator);
  Z_ADD_MODULE(ks, zskinanimator);
  Z_ADD_MODULE(ks, ztextureanimator);
  Z_ADD_MODULE(ks, ztransformanimator);
  Z_ADD_MODULE(ks, ztransformcurveanimator);
  Z_ADD_MODULE(ks, zuvanimator);
  Z_ADD_MODULE(ks, zabstractshadernode);
  Z_ADD_MODULE(ks, zattachmentnode);
  Z_ADD_MODULE(ks, zattachmentnode2);
  Z_ADD_MODULE(ks, zshadownode);
  Z_ADD_MODULE(ks, zshadowskinshapenode);
  Z_ADD_MODULE(ks, zfloatanimator);
  Z_ADD_MODULE(ks, zintanimator);
  Z_ADD_MODULE(ks, zvectoranimator);
  Z_ADD_MODULE(ks, zlightnode);
  Z_ADD_MODULE(ks, zmaterialnode);
  Z_ADD_MODULE(ks, zblendshapenode);
  // zshapenode precedes zparticleshapenode, zskinshapenode, zskinshapenode2 and zswingshapenode,
  // which close the list.
  Z_ADD_MODULE(ks, zshapenode);
  Z_ADD_MODULE(ks, zparticleshapenode);
  Z_ADD_MODULE(ks, zskinshapenode);
  Z_ADD_MODULE(ks, zskinshapenode2);
  Z_ADD_MODULE(ks, zswingshapenode);
}
