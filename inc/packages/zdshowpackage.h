/*
  zdshow_package: the film playback class package.

  Registers the video server that plays films ("zdshowserver"). Its
  superclass "zvideoserver" comes from the main engine package, so this
  package is added after zmain_package (the start-up adds it after the
  device, sound and GUI packages):

      ks->AddPackage(zmain_package);
      ks->AddPackage(zd3d9_package);
      ks->AddPackage(zdshow_package);
      ks->New("zdshowserver", "/sys/servers/video");
*/
#pragma once

class zKernelServer;

// Registers the film playback classes with `kernelServer`.
void zdshow_package(zKernelServer* kernelServer);
