/*
  jJmmSkinnedMeshComponent: a skinned mesh component whose loaded tree
  holds a "zskinshapenode2" named "shape0" that draws a merged mesh (script
  class "jjmmskinnedmeshcomponent"). Scripts name the registered meshes
  (jJmmServer ids) the merged mesh is built from, then make one skin
  fragment per id with the joint palette the registry holds for it:

      $c.loadshape "home:gfx/crowd.n2"
      $c.addmeshbyid 3                  ;# shape0's mesh: "jmm 3"
      $c.addmeshbyid 7                  ;# "jmm 3 7"
      $c.generatefragments              ;# fragment i draws group i with id i's palette
      $e.addcomponent crowd             ;# refused without shape0, a mesh name or fragments

  The mesh name and fragments change only while no entity is attached. A
  name whose ids the registry does not know is refused and changes nothing.
*/
#pragma once

#include <string>
#include <vector>

#include "entity/jskinnedmeshcomponent.h"

class zSkinShapeNode2;

class jJmmSkinnedMeshComponent : public jSkinnedMeshComponent {
 public:
  jJmmSkinnedMeshComponent() {}
  // The skinned mesh attach, refused (and undone) without a usable "shape0".
  bool AttachToEntity(jEntity* entity) override;

  // Appends a registered mesh id to shape0's mesh name.
  void AddMeshByID(int id);
  // Makes shape0's mesh name "jmm <id>" and generates its fragment.
  void ClearToMeshID(int id);
  // One fragment per id of shape0's mesh name, with the registry's palettes.
  void GenerateFragments();
  // The skin node "shape0" of the loaded tree when it is a zskinshapenode2, or null.
  zSkinShapeNode2* GetShape0();

 private:
  // The checks every merged-mesh operation makes (`who` names it in the messages); shape0 or null.
  zSkinShapeNode2* EditableShape0(const char* who);
};
