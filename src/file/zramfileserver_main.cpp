// zRamFileServer: the file server whose files live in shared memory.
#include "file/zramfileserver.h"

#include "file/zramfile.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zRamFileServer, zramfileserver, "zfileserver2")

zRamFileServer::zRamFileServer() {}

zRamFileServer::~zRamFileServer() {}

zFile* zRamFileServer::NewFileObject() {
  return new zRamFile;
}
