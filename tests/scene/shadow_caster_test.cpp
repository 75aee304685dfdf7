// Shadow casters on the recording device: volume index counts for a box and
// a triangle in z-pass and z-fail mode, when lit flags are recomputed, when a
// skinned caster skins a character's pose again, and the meshes a caster
// refuses or trims (bad edges, too many vertices, a skinned mesh without
// weights, joints outside the skeleton).
#include <cmath>
#include <memory>
#include <vector>

#include "character/zcharskeleton.h"
#include "shadow2/zskinnedshadowcaster2.h"
#include "shadow2/zstaticshadowcaster2.h"
#include "shadow_fixture.h"

namespace scenetest {
namespace {

class ShadowCasterTest : public ShadowTest {
 protected:
  // Every test gets an open scene on the recording device, whose bound buffers and ranges can be
  // read back.
  void SetUp() override {
    ShadowTest::SetUp();
    OpenScene(zpBackend::Recording, SimpleRenderPath());
  }
  // A skeleton of two joints for SkinnedTriangle, joint 1 moved `z` along z, evaluated.
  static void Pose(zCharSkeleton& skel, float z) {
    // The joints are built only on the first call for a skeleton. Later calls only move joint 1
    // and evaluate again.
    if (skel.GetNumJoints() != 2) {
      skel.BeginJoints(2);
      skel.SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root");
      skel.SetJoint(1, 0, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "up");
    }
    skel.GetJointAt(1).SetTranslate(vector3(0, 0, z));
    skel.Evaluate();
  }
  // The z of the skinned mesh's third vertex (wholly on joint 1), as the caster last wrote it.
  static float TopZ(zSkinnedShadowCaster2* sc) {
    // Shadow vertices are 4 floats and each source vertex is doubled. v[18] is the z of shadow
    // vertex 4, the first copy of source vertex 2.
    const float* v = sc->GetSkinnedMesh()->LockVertices();
    // NAN when the lock fails, so the float comparison using it fails instead of reading memory.
    const float z = v ? v[18] : NAN;
    sc->GetSkinnedMesh()->UnlockVertices();
    return z;
  }
};

TEST_F(ShadowCasterTest, ABoxUnderADirectionalLightCastsFourSilhouetteEdges) {
  // Twelve faces: each of the box's six sides is two triangles.
  zShadowCaster2* c = Load(BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1)), "box.zvx2", zShadowServer2::Static);
  ASSERT_NE(nullptr, c) << log.text;
  EXPECT_EQ(12, c->GetNumFaces());
  for (const vector3& axis : {vector3(0, 0, 1), vector3(1, 0, 0), vector3(0, -1, 0)}) {
    SCOPED_TRACE(testing::Message() << axis.x << " " << axis.y << " " << axis.z);
    // Along an axis the box has 4 silhouette edges, each drawn as 2 triangles, so 4·6 = 24
    // indices. Z-fail adds caps of 3 indices per face, 36 more.
    EXPECT_EQ(24, Indices(c, Directional(axis), false));
    EXPECT_EQ(24 + 3 * 12, Indices(c, Directional(axis), true));
  }
  // The volume is bound for drawing: the shadow mesh's vertices, the caster's index buffer, the written range.
  zMesh2* mesh = static_cast<zStaticShadowCaster2*>(c)->GetShadowMesh();
  ASSERT_NE(nullptr, mesh);
  // 8 corners, each doubled, gives 16 four-float vertices.
  EXPECT_EQ(16, mesh->GetNumVertices());
  EXPECT_EQ(zMesh2::Coord4, mesh->GetVertexComponents());
  EXPECT_EQ(mesh, gfx->GetVertexMesh());
  EXPECT_EQ(c->GetIndexBuffer(), gfx->GetIndexMesh());
  EXPECT_EQ(0, gfx->GetIndexRangeFirst());
  // 60 is the range of the last draw, the z-fail pass for the last axis.
  EXPECT_EQ(60, gfx->GetIndexRangeNum());
  EXPECT_EQ(16, gfx->GetVertexRangeNum());
  EXPECT_EQ(4 * 36, c->GetIndexCapacity());
  c->Release();
}

TEST_F(ShadowCasterTest, TheShadowMeshDoublesVerticesIndicesAndEdges) {
  zShadowCaster2* c = Load(TriangleMesh(), "tri.zvx2", zShadowServer2::Static);
  ASSERT_NE(nullptr, c) << log.text;
  zMesh2* mesh = static_cast<zStaticShadowCaster2*>(c)->GetShadowMesh();
  const float* v = mesh->LockVertices();
  ASSERT_NE(nullptr, v);
  // Source vertex 1 = (1, 0, 0) becomes vertices 2 (w 0) and 3 (w 1).
  EXPECT_FLOAT_EQ(1.0f, v[8]);
  EXPECT_FLOAT_EQ(0.0f, v[11]);
  EXPECT_FLOAT_EQ(1.0f, v[12]);
  EXPECT_FLOAT_EQ(1.0f, v[15]);
  mesh->UnlockVertices();
  const unsigned short* idx = mesh->LockIndices();
  // Triangle 0, 1, 2 becomes 0, 2, 4: the w-0 copy of each source vertex.
  EXPECT_EQ(0, idx[0]);
  EXPECT_EQ(2, idx[1]);
  EXPECT_EQ(4, idx[2]);
  mesh->UnlockIndices();
  const zMesh2::Edge* e = mesh->LockEdges();
  EXPECT_EQ(0, e[0].fIndex[0]);
  // A lone triangle has no second face on any edge, so 0xffff marks it open. The edge's vertex
  // indices are doubled too: 0, 1 become 0, 2.
  EXPECT_EQ(0xffff, e[0].fIndex[1]);
  EXPECT_EQ(0, e[0].vIndex[0]);
  EXPECT_EQ(2, e[0].vIndex[1]);
  mesh->UnlockEdges();
  c->Release();
}

TEST_F(ShadowCasterTest, ATriangleCastsThreeOpenEdgesWhicheverWayItFaces) {
  zShadowCaster2* c = Load(TriangleMesh(), "tri.zvx2", zShadowServer2::Static);
  ASSERT_NE(nullptr, c) << log.text;
  for (const vector3& axis : {vector3(0, 0, 1), vector3(0, 0, -1)}) {
    // Each of the three open edges casts 6 indices, whichever side the light is on. Z-fail here
    // adds only 3 cap indices.
    EXPECT_EQ(18, Indices(c, Directional(axis), false));
    EXPECT_EQ(18 + 3, Indices(c, Directional(axis), true));
  }
  // A point light above the triangle gives the same 18 indices.
  EXPECT_EQ(18, Indices(c, Point(vector3(0.2f, 0.2f, 5.0f)), false));
  c->Release();
}

TEST_F(ShadowCasterTest, LitFlagsAreRecomputedOnlyWhenTheLightMovesByMoreThanATolerance) {
  zShadowCaster2* c = Load(BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1)), "box.zvx2", zShadowServer2::Static);
  ASSERT_NE(nullptr, c) << log.text;
  Indices(c, Point(vector3(0, 0, 5)), false);
  // The first cast always computes the lit flags.
  EXPECT_EQ(1, c->GetNumLitUpdates());
  Indices(c, Point(vector3(0.0005f, 0, 5)), false);
  EXPECT_EQ(1, c->GetNumLitUpdates()) << "moved by 0.0005";
  Indices(c, Point(vector3(0.0025f, 0, 5)), false);
  EXPECT_EQ(2, c->GetNumLitUpdates()) << "moved by 0.002 from the remembered position";
  // A change of light type forces a recompute even at the same direction.
  Indices(c, Directional(vector3(0, 0, 1)), false);
  EXPECT_EQ(3, c->GetNumLitUpdates()) << "another light type";
  // A point light above the box lights (from behind) every face but the top one's two triangles.
  Indices(c, Point(vector3(0, 0, 5)), false);
  int lit = 0;
  for (int i = 0; i < c->GetNumFaces(); i++) lit += c->GetFaceAt(i).lit ? 1 : 0;
  EXPECT_EQ(10, lit);
  c->Release();
}

TEST_F(ShadowCasterTest, ASpotLightCastsAsAPointLightWithOneLogLine) {
  zShadowCaster2* c = Load(BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1)), "box.zvx2", zShadowServer2::Static);
  ASSERT_NE(nullptr, c) << log.text;
  zLight spot = Point(vector3(0, 0, 5));
  spot.SetType(zLight::Spot);
  // Cast as a point light at (0, 0, 5), the spot light gives the box's 24 silhouette indices.
  EXPECT_EQ(24, Indices(c, spot, false));
  Indices(c, Point(vector3(3, 0, 5)), false);
  // After a point light in another place, the spot light is cast again. The log line still appears
  // only once.
  Indices(c, spot, false);
  EXPECT_EQ(1, log.Count("cast as point light shadows")) << log.text;
  c->Release();
}

TEST_F(ShadowCasterTest, EdgesNamingFacesOutsideTheGroupAreSkipped) {
  // Two separate triangles in two groups; the first group's edges are edited to name the second's face.
  MeshData m = TriangleMesh();
  m.AddVertex({0, 0, 1});
  m.AddVertex({1, 0, 1});
  m.AddVertex({0, 1, 1});
  // Six vertices and two separate triangles. Finish is called before edges are edited, so the
  // edits below survive.
  m.indices = {0, 1, 2, 3, 4, 5};
  m.Finish();
  m.groups = {{0, 3, 0, 1, 0, 3}, {3, 3, 1, 1, 3, 3}};
  m.edges[0].face0 = 1;           // a face of the mesh, not of group 0
  m.edges[1].face1 = 0;           // both faces the same: no silhouette
  zShadowCaster2* c = Load(m, "two.zvx2", zShadowServer2::Static);
  ASSERT_NE(nullptr, c) << log.text;
  // Edge 0 is skipped with a log line and edge 1 can't be a silhouette, so 6 indices are left.
  EXPECT_EQ(6, Indices(c, Directional(vector3(0, 0, 1)), false)) << "only the third edge casts";
  EXPECT_EQ(1, log.Count("names a face or vertex outside mesh group 0")) << log.text;
  c->Release();
  // The trailing 1 loads mesh group 1, whose untouched edges all cast: 3·6 = 18.
  zShadowCaster2* second = Load(m, "two.zvx2", zShadowServer2::Static, 1);
  ASSERT_NE(nullptr, second) << log.text;
  EXPECT_EQ(18, Indices(second, Directional(vector3(0, 0, 1)), false));
  second->Release();
}

TEST_F(ShadowCasterTest, MeshesThatCannotCastAreRefusedWithALogLine) {
  // More than 32768 vertices: doubled 16-bit indices would wrap.
  MeshData big = TriangleMesh();
  while (big.vertices.size() / 3 <= 32768) big.AddVertex({0, 0, 0});
  // Vertices are 3 floats each, so the loop stops at 32769. Doubled, they need index 65537, past
  // 16 bits.
  big.Finish();
  EXPECT_EQ(nullptr, Load(big, "big.zvx2", zShadowServer2::Static));
  EXPECT_EQ(1, log.Count("doubled 16-bit indices would wrap")) << log.text;
  // A missing file and a group that does not exist.
  zShadowCaster2* c = shadow->NewShadowCaster(zShadowServer2::Static, nullptr);
  c->SetFilename((dir + "/none.zvx2").c_str());
  EXPECT_FALSE(c->Load());
  EXPECT_EQ(1, log.Count("Error loading shadow mesh data!")) << log.text;
  c->Release();
  // The triangle mesh has no group 3, so Load gives null.
  EXPECT_EQ(nullptr, Load(TriangleMesh(), "tri.zvx2", zShadowServer2::Static, 3));
  EXPECT_EQ(1, log.Count("mesh group 3 does not exist")) << log.text;
  // 32768 vertices still fit.
  MeshData fits = TriangleMesh();
  while (fits.vertices.size() / 3 < 32768) fits.AddVertex({0, 0, 0});
  // Exactly 32768 vertices double to 65536, with indices 0..65535 that fit 16 bits.
  fits.Finish();
  zShadowCaster2* ok = Load(fits, "fits.zvx2", zShadowServer2::Static);
  EXPECT_NE(nullptr, ok) << log.text;
  if (ok) ok->Release();
}

TEST_F(ShadowCasterTest, TwoStaticCastersOfOneFileShareTheShadowMesh) {
  const MeshData box = BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1));
  zShadowCaster2* a = Load(box, "box.zvx2", zShadowServer2::Static);
  zShadowCaster2* b = Load(box, "box.zvx2", zShadowServer2::Static);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_NE(a, b);
  EXPECT_EQ(static_cast<zStaticShadowCaster2*>(a)->GetShadowMesh(),
            static_cast<zStaticShadowCaster2*>(b)->GetShadowMesh());
  // Both casters also share one index buffer.
  EXPECT_EQ(a->GetIndexBuffer(), b->GetIndexBuffer());
  a->Release();
  // Releasing a leaves b's shared shadow mesh and index buffer usable.
  EXPECT_EQ(24, Indices(b, Directional(vector3(0, 0, 1)), false));
  b->Release();
}

TEST_F(ShadowCasterTest, ASkinnedCasterSkinsItsVolumeWithTheHandedOverSkeleton) {
  zShadowCaster2* c = Load(SkinnedTriangle(0.0f), "skin.zvx2", zShadowServer2::Skinned);
  ASSERT_NE(nullptr, c) << log.text;
  zSkinnedShadowCaster2* sc = static_cast<zSkinnedShadowCaster2*>(c);
  zCharSkeleton skel;
  skel.BeginJoints(2);
  skel.SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root");
  skel.SetJoint(1, 0, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "up");
  skel.GetJointAt(1).SetTranslate(vector3(0, 0, 2));
  skel.Evaluate();
  // Handing a skeleton over marks it dirty; the next cast skins and clears the flag.
  sc->SetCharSkeleton(&skel);
  EXPECT_TRUE(sc->IsSkeletonDirty());
  EXPECT_EQ(18, Indices(c, Directional(vector3(0, 0, 1)), false));
  EXPECT_FALSE(sc->IsSkeletonDirty());
  // Each shadow vertex is 4 floats, so floats 2, 10 and 18 are the z of the first copies of source
  // vertices 0, 1 and 2.
  const float* v = sc->GetSkinnedMesh()->LockVertices();
  ASSERT_NE(nullptr, v);
  EXPECT_FLOAT_EQ(0.0f, v[2]) << "joint 0 does not move";
  EXPECT_FLOAT_EQ(1.0f, v[10]) << "half on joint 1: z moves by 1";
  EXPECT_FLOAT_EQ(2.0f, v[18]) << "joint index 1.9 selects joint 1";
  EXPECT_FLOAT_EQ(0.0f, v[19]) << "the copy that is moved away from the light";
  EXPECT_FLOAT_EQ(2.0f, v[22]);
  EXPECT_FLOAT_EQ(1.0f, v[23]) << "the copy that stays";
  sc->GetSkinnedMesh()->UnlockVertices();
  c->Release();
}

TEST_F(ShadowCasterTest, ASkinnedCasterSkinsEachCharactersPoseOnceAndKeepsItWhileOthersAreCast) {
  zShadowCaster2* c = Load(SkinnedTriangle(0.0f), "poses.zvx2", zShadowServer2::Skinned);
  ASSERT_NE(nullptr, c) << log.text;
  zSkinnedShadowCaster2* sc = static_cast<zSkinnedShadowCaster2*>(c);
  zCharSkeleton a, b;
  const zLight sun = Directional(vector3(0, 0, 1)), moved = Directional(vector3(0, 1, 1));
  // Each row is one cast after handing a pose over. indices, skinnings and litUpdates are running
  // totals since the caster was loaded.
  struct Step {
    zCharSkeleton* skel;
    float z;  // joint 1's place in the pose handed over
    const zLight* light;
    bool zfail;
    int indices, skinnings, litUpdates;
    float topZ;  // in the shadow mesh after the set-up
    const char* what;
  } steps[] = {
      {&a, 2.0f, &sun, false, 18, 1, 1, 2.0f, "a's first pose"},
      {&a, 2.0f, &sun, false, 18, 1, 1, 2.0f, "a again in that pose (another light, the next frame): neither skinned nor lit"},
      {&b, 5.0f, &sun, false, 18, 2, 2, 5.0f, "b, the other character of the same node"},
      {&a, 2.0f, &sun, false, 18, 2, 2, 2.0f, "a's pose was kept while b was cast, and goes back into the shared mesh"},
      {&a, 2.000005f, &sun, false, 18, 2, 2, 2.0f, "a stirred less than the tolerance: still that pose"},
      {&a, 3.0f, &sun, false, 18, 3, 3, 3.0f, "a moved"},
      {&a, 3.0f, &moved, false, 18, 3, 4, 3.0f, "the light moved: a is lit again, not skinned"},
      {&b, 5.0f, &moved, false, 18, 3, 5, 5.0f, "b's pose too is lit again for the moved light"},
      {&b, 5.0f, &moved, true, 21, 3, 5, 5.0f, "z-fail: b's volume is written again, with its caps"},
      {&b, 5.0f, &moved, false, 18, 3, 5, 5.0f, "and again without them"},
  };
  for (const Step& st : steps) {
    // Pose moves joint 1 in place, so re-posing one skeleton object changes the pose the caster
    // sees for it.
    Pose(*st.skel, st.z);
    sc->SetCharSkeleton(st.skel);
    EXPECT_EQ(st.indices, Indices(c, *st.light, st.zfail)) << st.what;
    EXPECT_EQ(st.skinnings, sc->GetNumSkinnings()) << st.what;
    EXPECT_EQ(st.litUpdates, c->GetNumLitUpdates()) << st.what;
    // The shared skinned mesh must hold the pose of the character just cast, even when it was
    // restored rather than skinned again.
    EXPECT_FLOAT_EQ(st.topZ, TopZ(sc)) << st.what;
  }
  c->Release();
}

TEST_F(ShadowCasterTest, EachCharacterOfASkinnedCasterKeepsTheSilhouetteOfItsOwnPose) {
  // The closed box wholly on joint 0: square to the light it has 4 silhouette edges, turned 45 degrees about
  // y it has 6.
  MeshData box = BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1));
  std::vector<float> skinned;
  // The box's 3-float vertices are widened by 8 floats: weight 1 on the first slot, zeros
  // elsewhere. So every vertex hangs wholly on joint 0.
  for (size_t i = 0; i < box.vertices.size(); i += 3) {
    skinned.insert(skinned.end(), box.vertices.begin() + long(i), box.vertices.begin() + long(i) + 3);
    skinned.insert(skinned.end(), {1, 0, 0, 0, 0, 0, 0, 0});
  }
  box.vertices = skinned;
  box.components = 1 | 512 | 1024;
  // 3 coordinates plus the 8 appended floats.
  box.width = 11;
  box.Finish();
  zShadowCaster2* c = Load(box, "skinbox.zvx2", zShadowServer2::Skinned);
  ASSERT_NE(nullptr, c) << log.text;
  zSkinnedShadowCaster2* sc = static_cast<zSkinnedShadowCaster2*>(c);
  zCharSkeleton square, turned;
  for (zCharSkeleton* s : {&square, &turned}) {
    s->BeginJoints(1);
    s->SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root");
  }
  quaternion q;
  // 45 degrees about y; with the light along z, this pose's silhouette has 6 edges, so 36 indices.
  q.SetRotateAxisAngle(vector3(0, 1, 0), 3.1415927f / 4.0f);
  turned.GetJointAt(0).SetRotate(q);
  for (zCharSkeleton* s : {&square, &turned}) s->Evaluate();
  const zLight sun = Directional(vector3(0, 0, 1));
  // In the second round both poses are reused: the index counts match, and no further skinning is
  // counted.
  for (int round = 0; round < 2; round++) {
    sc->SetCharSkeleton(&square);
    EXPECT_EQ(24, Indices(c, sun, false)) << "round " << round;
    sc->SetCharSkeleton(&turned);
    EXPECT_EQ(36, Indices(c, sun, false)) << "round " << round;
  }
  EXPECT_EQ(2, sc->GetNumSkinnings()) << "each pose skinned once";
  c->Release();
}

TEST_F(ShadowCasterTest, CharactersBeyondThePosesASkinnedCasterKeepsAreSkinnedEachTime) {
  zShadowCaster2* c = Load(SkinnedTriangle(0.0f), "crowd.zvx2", zShadowServer2::Skinned);
  ASSERT_NE(nullptr, c) << log.text;
  zSkinnedShadowCaster2* sc = static_cast<zSkinnedShadowCaster2*>(c);
  std::vector<std::unique_ptr<zCharSkeleton>> crowd;
  // MaxPoses + 1 characters, one more than the caster keeps. Character i has joint 1 at z = i + 1.
  for (int i = 0; i <= zSkinnedShadowCaster2::MaxPoses; i++) {
    crowd.push_back(std::make_unique<zCharSkeleton>());
    Pose(*crowd.back(), float(i + 1));
  }
  // Round after round in the same order: each one's pose made way for the others before its turn came again.
  for (int round = 0; round < 2; round++) {
    for (size_t i = 0; i < crowd.size(); i++) {
      sc->SetCharSkeleton(crowd[i].get());
      Indices(c, Directional(vector3(0, 0, 1)), false);
      EXPECT_FLOAT_EQ(float(i + 1), TopZ(sc)) << "round " << round << ", character " << i;
    }
  }
  EXPECT_EQ(2 * int(crowd.size()), sc->GetNumSkinnings());
  c->Release();
}

TEST_F(ShadowCasterTest, SkinnedInfluencesOnJointsOutsideTheSkeletonAreLeftOut) {
  zShadowCaster2* c = Load(SkinnedTriangle(7.0f), "skin7.zvx2", zShadowServer2::Skinned);
  ASSERT_NE(nullptr, c) << log.text;
  zSkinnedShadowCaster2* sc = static_cast<zSkinnedShadowCaster2*>(c);
  zCharSkeleton skel;
  skel.BeginJoints(2);
  skel.SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root");
  skel.SetJoint(1, 0, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "up");
  // Moving joint 0 along x also carries its child, joint 1, by 3.
  skel.GetJointAt(0).SetTranslate(vector3(3, 0, 0));
  skel.Evaluate();
  sc->SetCharSkeleton(&skel);
  Indices(c, Directional(vector3(0, 0, 1)), false);
  const float* v = sc->GetSkinnedMesh()->LockVertices();
  ASSERT_NE(nullptr, v);
  EXPECT_FLOAT_EQ(0.0f, v[0]) << "the only influence names joint 7 of 2: nothing is added";
  // Source vertex 1 starts at x = 1 and ends at 1 + 3 = 4.
  EXPECT_FLOAT_EQ(4.0f, v[8]) << "half on joint 0, half on its child: both moved by 3";
  sc->GetSkinnedMesh()->UnlockVertices();
  c->Release();
}

TEST_F(ShadowCasterTest, ASkinnedMeshWithoutWeightsAndJointIndicesIsRefused) {
  // A plain coordinate-only box is refused as a skinned caster.
  EXPECT_EQ(nullptr, Load(BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1)), "plain.zvx2", zShadowServer2::Skinned));
  EXPECT_EQ(1, log.Count("must hold exactly coordinates, weights and joint indices")) << log.text;
  MeshData extra = SkinnedTriangle(0.0f);
  extra.components |= 2;  // normals besides
  std::vector<float> widened;
  // Each 11-float skinned vertex is rebuilt as coordinates, a (0, 0, 1) normal and the 8 remaining
  // floats: 14 wide. Extra components are refused too.
  for (size_t i = 0; i < extra.vertices.size(); i += 11) {
    widened.insert(widened.end(), extra.vertices.begin() + long(i), extra.vertices.begin() + long(i) + 3);
    widened.insert(widened.end(), {0.0f, 0.0f, 1.0f});
    widened.insert(widened.end(), extra.vertices.begin() + long(i) + 3, extra.vertices.begin() + long(i) + 11);
  }
  extra.vertices = widened;
  extra.width = 14;
  extra.Finish();
  EXPECT_EQ(nullptr, Load(extra, "normals.zvx2", zShadowServer2::Skinned));
  EXPECT_EQ(2, log.Count("must hold exactly coordinates, weights and joint indices")) << log.text;
}

}  // namespace
}  // namespace scenetest
