// zRamFileServer: the file server whose files live in shared memory.
//
// Installed in place of the plain file server (script class "zramfileserver",
// superclass "zfileserver2", no script commands of its own) through
//   zKernelServer::Instance()->ReplaceFileServer("zramfileserver");
// it keeps every assign and operation of the file server and only makes its
// file objects RAM files (see zRamFile); directories stay on disk.
#pragma once

#include "kernel/zfileserver2.h"

class zRamFileServer : public zFileServer2 {
public:
  // A file server with RAM files.
  zRamFileServer();
  // Nothing of its own to drop.
  ~zRamFileServer() override;

  // A new closed zRamFile (count 0); the caller releases it.
  zFile* NewFileObject() override;
};
