// zZpkFileServer: the file server that also reads zpk archives.
//
// Installed in place of the plain file server (script class "zzpkfileserver",
// superclass "zfileserver2") through
//   zKernelServer::Instance()->ReplaceFileServer("zzpkfileserver");
// it keeps every assign and operation of the file server; its file and
// directory objects look on disk first and then in the mounted archives,
// whose contents appear under the directory that holds each archive:
//   zZpkFileServer* fs = zKernelServer::Instance()->GetFileServer<zZpkFileServer>();
//   fs->AddZpkFile("proj:data.zpk");          // members appear under proj:data/
//   fs->ParseDirectory("proj:", "zpk");        // mounts every *.zpk there
//   fs->RemoveZpkFile("*/data.zpk");           // unmounts by wildcard
// Archives are read-only; writing always goes to disk.
//
// Script command: "i_parsedirectory_ss" ('PRSD'): ParseDirectory, returns the count.
#pragma once

#include "kernel/zfileserver2.h"
#include "util/zlist.h"

class zZpkFileWrapper;
class zZpkTocEntry;

class zZpkFileServer : public zFileServer2 {
public:
  // A file server with no archive mounted.
  zZpkFileServer();
  // Unmounts every archive.
  ~zZpkFileServer() override;

  // A new closed zZpkDirectory; the caller deletes it.
  zDirectory* NewDirectoryObject() override;
  // A new closed zZpkFile (count 0); the caller releases it.
  zFile* NewFileObject() override;

  // Mounts the archive at `path` under the directory that holds it; false when refused.
  virtual bool AddZpkFile(const zString& path);
  // Mounts every file of a directory with that extension (case-sensitive); returns how many mounted.
  virtual int ParseDirectory(const zString& dirName, const zString& extension);
  // Unmounts every archive whose file name matches the wildcard pattern.
  virtual void RemoveZpkFile(const zString& pattern);

  // Mounts an archive file under a root path, replacing a mount of the same file; false when refused.
  bool MountZpkFile(const zString& rootPath, const zString& absFilename);
  // The entry of a native path in the mounted archives (first mounted wins), or null.
  zZpkTocEntry* FindTocEntry(const char* path);
  // True when the text after the path's last '.' equals the extension exactly.
  bool CheckExtension(const char* path, const char* extension) const;
  // The number of mounted archives.
  int GetNumZpkFiles() const;

private:
  // Unmounts and deletes every wrapper whose file name matches (exactly or by pattern).
  void RemoveWrappers(const char* name, bool asPattern);

  zList fileWrappers;
};
