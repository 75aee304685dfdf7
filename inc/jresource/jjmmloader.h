/*
  jJmmLoader and jJmtLoader: resource loaders of merged meshes (script
  classes "jjmmloader" and "jjmtloader", no commands).

  A mesh named "jmm" followed by registry ids (jJmmServer) loads as one
  mesh holding the registered files one after the other, one group each,
  in the order of the ids, with every index rebased to the merged vertex
  buffer:

      new jjmmloader /sys/loaders/jmm
      mesh->SetResourceLoader("/sys/loaders/jmm");
      mesh->SetFilename("jmm 3 1");     // group 0 = file 3, group 1 = file 1
      mesh->Load();

  Tokens are separated by blanks; an id is the signed integer at the start
  of its token, and 0 (or a token without one) is skipped. A name that does
  not start with "jmm", has no usable id, names an id the registry never
  gave, merges files with different vertex components, or would need more
  than 65536 vertices (16-bit indices) is refused with a log line and the
  mesh stays unloaded; so is a fragment file that can no longer be read.
  jJmtLoader refuses every load.
*/
#pragma once

#include "kernel/zautoref.h"
#include "resource/zresourceloader.h"

class zFileServer2;

class jJmmLoader : public zResourceLoader {
 public:
  enum { MaxNameLength = 255, MaxVertices = 65536 };

  jJmmLoader();
  ~jJmmLoader() override;
  // Builds the merged mesh `name` into the mesh `resource`; false (logged) when refused.
  bool Load(const char* name, zResource* resource) override;

 private:
  zAutoRef<zFileServer2> refFileServer;
};

class jJmtLoader : public zResourceLoader {
 public:
  jJmtLoader();
  ~jJmtLoader() override;
  // Refuses: false, nothing changed.
  bool Load(const char* name, zResource* resource) override;

 private:
  zAutoRef<zFileServer2> refFileServer;
};
