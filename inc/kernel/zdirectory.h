// zDirectory: walks the entries of a directory.
//
// Directory objects come from the file server, which decides their class
// (the archive directory derives from this one):
//   zDirectory* dir = zFileServer2::Instance()->NewDirectoryObject();
//   if (dir->Open("home:data")) {
//     if (dir->SetToFirstEntry()) do {
//       use(dir->GetEntryName(), dir->GetEntryType());
//     } while (dir->SetToNextEntry());
//     dir->Close();
//   }
//   delete dir;
// Entries come sorted by name (byte order) and never include "." or "..".
// GetEntryName gives the full path: the mangled directory path, '/', the name.
// The list of entries is read when the search starts (Open and
// SetToFirstEntry), so later changes to the directory are not seen until the
// next SetToFirstEntry.
#pragma once

#include <string>
#include <vector>

#include "kernel/ztypes.h"
#include "util/zstring.h"

class zDirectory {
public:
  // Entry types.
  enum EntryType {
    FILE = 0,
    DIRECTORY = 1,
  };

  // A closed directory object.
  zDirectory();
  // Warns and closes when the directory is still open.
  virtual ~zDirectory();

  // Opens the (mangled) directory; true when it exists; the search then stands at the first entry.
  virtual bool Open(const char* dirName);
  // Ends the search and closes the directory.
  virtual void Close();
  // True while a directory is open.
  virtual bool IsOpen() const;
  // True when the directory had no entries when it was opened.
  virtual bool IsEmpty();
  // Starts a new search; true when it stands at an entry.
  virtual bool SetToFirstEntry();
  // Advances to the next entry; false at the end.
  virtual bool SetToNextEntry();
  // Full path of the current entry (valid until the next call).
  virtual const char* GetEntryName();
  // Type of the current entry.
  virtual EntryType GetEntryType();

protected:
  bool empty;
  zString path;
  zString entryName;

private:
  struct Entry {
    std::string name;
    bool isDirectory;
  };
  // Reads the entries of path, sorted by name, without "." and "..".
  bool ReadEntries();

  bool searching;              // a search is running (the native search handle)
  std::vector<Entry> entries;  // the entries of the running search
  size_t current;              // index of the current entry
};
