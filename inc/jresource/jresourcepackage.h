/*
  jresource_package: the application's resource class package. It registers
  the merged-mesh loaders and registry ("jjmmloader", "jjmmserver",
  "jjmtloader"), the procedural shape loader ("jstdshapeloader") and
  "juidserver", the id source of the entity manager; the start-up adds it
  after the entity system's package:

      ks->AddPackage(jresource_package);
      ks->New("jstdshapeloader", "/sys/loaders/shapes");
      ks->New("juidserver", "/usr/uids");
*/
#pragma once

class zKernelServer;

// Registers the application resource classes with `kernelServer`.
void jresource_package(zKernelServer* kernelServer);
