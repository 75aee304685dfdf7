/*
  zResourceBundle: a resource (script class "zresourcebundle", superclass
  "zresource", type Bundle) that supplies meshes, textures and memory
  animations from one 'ZRB0' file.

  Loading reads the bundle's table of entries and, for each entry, makes or
  finds the entry's resource by name (the graphics server's NewMesh or
  NewTexture, the animation server's NewMemoryAnimation) and, when it is not
  loaded yet, loads it from its block of the same file. The bundle keeps one
  reference to every resource it loaded or found loaded; unloading the
  bundle releases them.

      zResource* b = zResourceServer::Instance()->NewResource("zresourcebundle", "data:level.zrb",
                                                              zResource::Bundle);
      b->SetFilename("data:level.zrb");
      b->Load();          // meshes, textures and animations of the file now exist
      ...
      b->Release();       // Unload (and the last Release) drops them again

  The resource server loads and unloads bundles together with meshes,
  textures and animations.

  File layout (32-bit signed little-endian integers): the magic 'ZRB0'
  (0x5A524230), the entry count, then 48 bytes per entry: type code
  ('MESH', 'TXTR', 'MANI'), 32 name bytes (zero padded; all 32 may be used),
  absolute data offset, data size, flags (a mesh's usage flags). A block
  holds the resource's data in the format of the resource's own files
  (zvx2 or z3d2 for meshes, DDS, PNG, JPEG, ... for textures, zax2 or
  zanim2 for animations), recognised by its first bytes. Meshes, textures
  and zax2 animations read their block straight from the bundle file
  (zResource::Load(file, offset, length)); a mesh remembers its block, so a
  reload reads it from the bundle file again. zanim2 text goes through a
  private copy that is removed right after the load. A mesh or texture entry
  needs the graphics server, an animation entry the animation server
  ("/sys/servers/anim"); without it the entry fails.

  The file is outside input: the magic, the count and every entry's offset
  and size are checked against the file's size; a bad header fails the load
  with a log line, a bad entry fails that entry alone.
*/
#pragma once

#include <string>

#include "kernel/zautoref.h"
#include "resource/zresource.h"
#include "util/zarray.h"

class zAnimationServer;
class zFile;

class zResourceBundle : public zResource {
 public:
  // The bundle file's magic 'ZRB0'.
  static const int Magic = 0x5A524230;
  // Entry type: memory animation 'MANI'.
  static const int TypeAnimation = 0x4D414E49;
  // Entry type: mesh 'MESH'.
  static const int TypeMesh = 0x4D455348;
  // Entry type: texture 'TXTR'.
  static const int TypeTexture = 0x54585452;
  // Bytes of the header (magic and count).
  static const int HeaderSize = 8;
  // Bytes of one entry of the table.
  static const int EntrySize = 48;
  // Bytes of an entry's name field.
  static const int NameSize = 32;

  // An unloaded bundle holding nothing.
  zResourceBundle();
  // Unloads a loaded bundle (releasing its resources).
  ~zResourceBundle() override;

  // Number of resources the bundle holds a reference to.
  int GetNumResources() const { return this->resources.Size(); }
  // Resource `i` the bundle holds (asserts a valid index).
  zResource* GetResourceAt(int i) const { return this->resources[i]; }

 protected:
  // Reads the table and loads or finds every entry's resource; false when the file is missing or malformed.
  bool LoadResource() override;
  // Releases every held resource; state Unloaded.
  void UnloadResource() override;

 private:
  // Loads one entry's resource from its block of `dataFile`; false (logged) when it fails.
  bool LoadEntry(int type, const char* resId, int dataOffset, int dataSize, int flags, zFile* dataFile);
  // Loads a zanim2 text animation (read by file name only) from a private copy of its block.
  bool LoadThroughCopy(zResource* res, zFile* dataFile, int dataOffset, int dataSize, const char* ext);
  // Reads the first bytes of a block (fewer when the block is shorter); false on a read failure.
  static bool PeekBlock(zFile* dataFile, int dataOffset, int dataSize, unsigned char* buf, int bufSize);
  // Removes the private folder of block copies, if one was made.
  void RemoveCopyDir();

  zAutoRef<zAnimationServer> refAnimServer;
  zArray<zResource*> resources;
  std::string copyDir;  // private folder of block copies during a load, or empty
  int copyCounter;
};

// Class-init of "zresourcebundle".
bool zresourcebundle_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zresourcebundle".
void* zresourcebundle_new();
