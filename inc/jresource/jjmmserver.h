/*
  jJmmServer: the registry of mesh files that merged meshes are built from
  (script class "jjmmserver", one instance).

  Each "addmesh" reads a zvx2 or z3d2 file's header, keeps its counts and
  vertex components under a new id (1, 2, 3, ...) and runs a palette script
  with the registry as the current object; the script declares the mesh's
  joint palette in groups of eight:

      set id [/sys/servers/jmm.addmesh "meshes:arm.zvx2" "meshes:arm_palette.tcl"]
      # arm_palette.tcl:
      beginjointpalette 10
      setjointindices 0 3 4 5 6 7 8 9 10
      setjointindices 8 11 12 0 0 0 0 0 0
      endjointpalette

  The merged-mesh loader ("jjmmloader") builds "jmm 3 1" from ids 3 and 1;
  a palette of any length reaches its users as all its groups of eight.

  Names, counts and offsets come from scripts and files: an unknown file
  type, a file that cannot be read or a missing palette script refuse the
  registration (logged, id 0); negative or huge joint counts and offsets
  outside the palette are refused with a log line.
*/
#pragma once

#include <string>
#include <vector>

#include "kernel/zroot.h"

class zZ3d2Loader;
class zZvx2Loader;
class zMeshLoader;

class jJmmServer : public zRoot {
 public:
  // The largest joint count a palette may declare.
  enum { MaxPaletteJoints = 4096 };

  // One registered mesh file.
  struct MeshInfo {
    int id = 0;
    int numVertices = 0;
    int numTriangles = 0;
    int vertexComponents = 0;
    std::string filename;
    int numPaletteJoints = 0;
    int fragArraySize = 0;
    std::vector<int> palette;
    // The number of palette groups of eight.
    int GetNumPaletteGroups() const { return this->fragArraySize / 8; }
  };

  // Becomes the instance when there is none.
  jJmmServer();
  // Frees the records and readers.
  ~jJmmServer() override;
  // The registry, or null when none exists.
  static jJmmServer* Instance();

  // Registers a mesh file and runs its palette script; the new id, 0 (logged) when refused
  // (also while a palette script runs).
  int AddMesh(const char* filename, const char* scriptFile);
  // Starts the palette of the mesh being registered.
  void BeginJointPalette(int count);
  // Sets eight palette entries from `offset`.
  void SetJointIndices(int offset, const int joints[8]);
  // Ends the palette (nothing to do).
  void EndJointPalette() {}
  // The record of an id given by AddMesh (0: the empty record), or null.
  const MeshInfo* GetMesh(int id) const;
  // The id the next registration gets.
  int GetNextId() const { return this->nextId; }
  // The reader for a file name's extension ("zvx2" or "z3d2"), or null.
  zMeshLoader* ReaderFor(const char* filename);

 private:
  std::vector<MeshInfo> meshes;
  int tempMeshIndex;  // the record whose palette script runs, -1 for none
  zZ3d2Loader* z3d2Loader;
  zZvx2Loader* zvx2Loader;
  int nextId;
};
