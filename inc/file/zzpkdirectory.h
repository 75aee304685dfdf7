// zZpkDirectory: a directory on disk or inside a mounted archive.
//
// The archive file server hands these out from NewDirectoryObject. Open
// tries the disk first and then the mounted archives, so directories that
// exist only inside an archive can be listed like disk directories; their
// entries come in table order and carry full names built from the archive's
// root path. While a disk directory is listed, an entry "x.zpk" whose name
// is the root of a mounted archive is shown as that archive's root
// directory.
//   zDirectory* d = zFileServer2::Instance()->NewDirectoryObject();
//   if (d->Open("/game/data")) { ... d->Close(); }
//   delete d;
#pragma once

#include "kernel/zdirectory.h"
#include "util/zstring.h"

class zZpkTocEntry;

class zZpkDirectory : public zDirectory {
public:
  // A closed directory object.
  zZpkDirectory();
  // Warns and closes when the directory is still open.
  ~zZpkDirectory() override;

  // Opens the disk directory, else the archive directory of that path.
  bool Open(const char* dirName) override;
  // Closes the directory.
  void Close() override;
  // True while a disk or archive directory is open.
  bool IsOpen() const override;
  // True when the directory had no entries when it was opened.
  bool IsEmpty() override;
  // Starts a new search; true when it stands at an entry.
  bool SetToFirstEntry() override;
  // Advances to the next entry; false at the end.
  bool SetToNextEntry() override;
  // Full path of the current entry (valid until the next call).
  const char* GetEntryName() override;
  // Type of the current entry.
  EntryType GetEntryType() override;

  // True while the open directory lies inside an archive.
  bool IsZpkDir() const { return this->isZpkDir; }

private:
  // After a move on disk: shows an "x.zpk" entry from its archive when one is mounted as its root.
  void CheckDiskEntry();

  bool isZpkDir;
  bool inArchive;
  zZpkTocEntry* tocEntry;
  zZpkTocEntry* curSearchEntry;
  zString fullName;
};
