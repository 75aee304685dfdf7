// Collision meshes and the triangle-mesh geom: a sphere resting on a floor
// loaded from one group of a file the test writes, shared meshes and their
// counts, the files Load refuses, saving, temporal coherence, and every
// teardown order of server, space, geoms and a transform.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/assertbanner.h"
#include "common/meshfiles.h"
#include "common/testenv.h"
#include "gfx2/zmesh2.h"
#include "opende/zopendegeoms.h"
#include "opende/zopendeserver.h"
#include "opende/zopendespace.h"
#include "opende/zopendetrimesh.h"
#include "opende_fixture.h"

namespace {

// Two groups of Coord only: group 0 a small raised triangle pair far away, group 1 a 20 x 20 floor at y = 0.25
// whose indices number the file's vertices (4 to 7).
ztest::MeshData TwoGroupFloor() {
  // Eight vertices of three floats each (Coord alone, width 3), four triangles split two per
  // group; group 1 starts at vertex 4 and holds four vertices.
  ztest::MeshData m;
  m.numVertices = 8;
  m.vertexWidth = 3;
  m.numTriangles = 4;
  m.components = zMesh2::Coord;
  m.groups = {{0, 4, 0, 2, 0, 0}, {4, 4, 2, 2, 0, 0}};
  // The first four vertices lie at y = 5 around x, z of 100 to 101; the last four are the floor
  // corners at ±10 with y = 0.25.
  m.vertices = {100, 5, 100, 101, 5, 100, 100, 5, 101, 101, 5, 101,
                -10, 0.25f, -10, 10, 0.25f, -10, -10, 0.25f, 10, 10, 0.25f, 10};
  // Group 1's indices 4 6 5 and 5 6 7 name file vertices; Load subtracts the group's first vertex
  // 4 from each, giving 0 2 1 1 2 3, as checked later.
  m.indices = {0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7};
  return m;
}

// Contacts between the pair's bodies with the server's surface named "ground".
struct Scene {
  dWorldID world;
  dJointGroupID group;
  // Counts the contact joints made over every step, not pairs.
  int contacts;
};

void SurfaceCallback(void* data, dGeomID a, dGeomID b) {
  Scene* s = static_cast<Scene*>(data);
  zOpendeServer* server = zOpendeServer::Instance();
  // The "ground" entry is looked up again for every pair; the ASSERT on a null entry returns from
  // this callback only, not from the test.
  const dSurfaceParameters* surface = server->GetSurface(server->GetSurfaceIndex("ground"));
  ASSERT_NE(nullptr, surface);
  dContact contact[8] = {};
  // At most 8 contacts; the stride sizeof(dContact) makes ODE write each result into the geom part
  // of a dContact in place.
  const int n = zOpendeLayer::Collide(a, b, 8, &contact[0].geom, (int)sizeof(dContact));
  for (int i = 0; i < n; i++) {
    // The whole parameter set is copied, mode bits included, so the table decides friction and
    // bounce.
    contact[i].surface = *surface;
    dJointID j = zOpendeLayer::JointCreateContact(s->world, s->group, &contact[i]);
    zOpendeLayer::JointAttach(j, zOpendeLayer::GeomGetBody(a), zOpendeLayer::GeomGetBody(b));
    s->contacts++;
  }
}

// Any pair in a space is collided (the teardown test looks for dangling geoms this way).
void TouchCallback(void* data, dGeomID a, dGeomID b) {
  // The contacts are discarded; only their count is added to the caller's int.
  dContactGeom c[4];
  *static_cast<int*>(data) += zOpendeLayer::Collide(a, b, 4, c, (int)sizeof(dContactGeom));
}

class TriMeshTest : public OpendeTest {
 protected:
  // Writes `m` as test:<name> in the format its extension names.
  void Write(const char* name, const ztest::MeshData& m) {
    const std::string n = name;
    const bool text = n.find(".z3d2") != std::string::npos;
    ASSERT_TRUE(ztest::WriteFile(this->dir + "/" + n, text ? ztest::Z3d2Text(m) : ztest::Zvx2Bytes(m)));
  }
  // Answers null once /srv has been released.
  zOpendeServer* Server() { return static_cast<zOpendeServer*>(this->ks->Lookup("/srv")); }
  // Builds the resting scene: world, server with the "ground" surface, hash space, `floor` Tcl, a ball of radius
  // 0.5 dropped from y = 3; steps it and answers the ball's height.
  float RestHeight(const std::string& floor) {
    // Entry 0 is "air" and entry 1 is "ground", with mu 0.8 and bounce 0.1 above a bounce velocity
    // of 0.5; `floor` is inserted after the space exists so it can name /space.
    this->Tcl(
        "new zopendeworld /w; /w.SetGravity 0 -9.81 0\n"
        "new zopendeserver /srv\n"
        "/srv.BeginSurfaces 2; /srv.AddSurface 0 air; /srv.AddSurface 1 ground\n"
        "/srv.SetSurfParam 1 mu 0.8; /srv.SetSurfParam 1 bounce 0.1; /srv.SetSurfParam 1 bvel 0.5\n"
        "/srv.EndSurfaces\n"
        "new zopendehashspace /space; /space.Create none\n" +
        floor +
        "new zopendebody /b; /b.Create /w; /b.SetPosition 0 3 0; /b.SetSphereMassTotal 1 0.5\n"
        "new zopendespheregeom /ball; /ball.Create /space; /ball.SetRadius 0.5; /ball.SetBody /b\n");
    // Checked here rather than in the callback, where the lookup by name repeats for every pair.
    EXPECT_EQ("1", this->Tcl("/srv.GetSurfaceIndex ground"));
    zOpendeSpace* space = static_cast<zOpendeSpace*>(this->ks->Lookup("/space"));
    zOpendeWorld* w = static_cast<zOpendeWorld*>(this->ks->Lookup("/w"));
    Scene s{w->id, zOpendeLayer::JointGroupCreate(), 0};
    // 400 steps of 0.01 give 4 simulated seconds; the joint group is emptied after each step,
    // since contact joints are valid for that one step only and would otherwise pile up.
    for (int step = 0; step < 400; step++) {
      space->Collide(&s, SurfaceCallback);
      w->QuickStep(0.01f);
      zOpendeLayer::JointGroupEmpty(s.group);
    }
    zOpendeLayer::JointGroupDestroy(s.group);
    EXPECT_GT(s.contacts, 0);
    // The second number of GetPosition is the height y.
    return Nums(this->Tcl("/ball.GetPosition"))[1];
  }
};

}  // namespace

TEST_F(TriMeshTest, ASphereRestsOnAPlaneWithASurfaceFoundByName) {
  // The plane is y = 0, so a ball of radius 0.5 rests at 0.5.
  EXPECT_NEAR(0.5f, this->RestHeight("new zopendeplanegeom /floor; /floor.Create /space\n"), 0.01f);
}

TEST_F(TriMeshTest, ASphereRestsOnTheTrianglesOfGroupOneAtTheirFileCoordinates) {
  this->Write("level.zvx2", TwoGroupFloor());
  // The last argument of NewTriMesh picks group 1, the floor at y = 0.25, so the ball rests at
  // 0.25 + 0.5 = 0.75.
  const float y = this->RestHeight(
      "new zopendetrimeshgeom /floor; /floor.Create /space\n"
      "/srv.NewTriMesh floor test:level.zvx2 1; /floor.SetMesh floor\n");
  EXPECT_NEAR(0.75f, y, 0.01f);
  // Only group 1 was taken, its indices rebased to its own four vertices.
  zOpendeTriMesh* m = this->Server()->FindTriMesh("floor");
  ASSERT_NE(nullptr, m);
  // Only group 1 is held: 4 vertices and 2 faces out of the file's 8 and 4.
  EXPECT_EQ(4, m->GetNumVertices());
  EXPECT_EQ(2, m->GetNumFaces());
  EXPECT_EQ((std::vector<int>{0, 2, 1, 1, 2, 3}), std::vector<int>(m->GetFaceData(), m->GetFaceData() + 6));
  // Triangle 1 has the rebased indices 1 2 3, i.e. file vertices 5, 6 and 7, answered in world
  // coordinates.
  EXPECT_EQ((std::vector<float>{10, 0.25f, -10, -10, 0.25f, 10, 10, 0.25f, 10}),
            Nums(this->Tcl("/floor.GetTriangle 1")));
  // With both weights 0 the point is the first corner of triangle 0, rebased index 0, i.e. file
  // vertex 4.
  EXPECT_EQ((std::vector<float>{-10, 0.25f, -10}), Nums(this->Tcl("/floor.GetPoint 0 0 0")));
  // The box is given as min and max x, then y, then z; a flat floor has equal y bounds, 0.25 and
  // 0.25.
  EXPECT_EQ((std::vector<float>{-10, 10, 0.25f, 0.25f, -10, 10}), Nums(this->Tcl("/floor.GetAABB")));
}

// Spaces answer "uknown"; the quad-tree space needs Create2 with a centre, extents and a depth.
TEST_F(TriMeshTest, EveryGeomClassNamesItself) {
  this->Write("tri.zvx2", ztest::Triangle());
  this->Tcl("new zopendeserver /srv; /srv.NewTriMesh tri test:tri.zvx2 0\n");
  const struct {
    const char* cls;
    const char* create;
    const char* name;
  } rows[] = {
      {"zopendespheregeom", "Create none", "sphere"},       {"zopendeboxgeom", "Create none", "box"},
      {"zopendecapsulegeom", "Create none", "capsule"},     {"zopendeplanegeom", "Create none", "plane"},
      {"zopenderaygeom", "Create none", "ray"},             {"zopendetransformgeom", "Create none", "transform"},
      {"zopendetrimeshgeom", "Create none", "mesh"},        {"zopendesimplespace", "Create none", "uknown"},
      {"zopendehashspace", "Create none", "uknown"},
      {"zopendequadtreespace", "Create2 none 0 0 0 10 10 10 4", "uknown"},
  };
  int i = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.cls);
    // Each row gets its own path, /g0, /g1 and so on, so objects made by earlier rows stay alive.
    const std::string path = "/g" + std::to_string(i++);
    this->Tcl("new " + std::string(r.cls) + " " + path + "; " + path + "." + r.create);
    EXPECT_EQ(r.name, this->Tcl(path + ".GetGeomClassName"));
  }
}

TEST_F(TriMeshTest, GeomsShareAMeshThatDiesWithTheLastOne) {
  this->Write("tri.zvx2", ztest::Triangle());
  this->Write("level.zvx2", TwoGroupFloor());
  // The second NewTriMesh uses the id already taken, so "m" keeps the triangle's three vertices.
  this->Tcl(
      "new zopendeserver /srv; new zopendehashspace /s; /s.Create none\n"
      "/srv.NewTriMesh m test:tri.zvx2 0\n"
      "/srv.NewTriMesh m test:level.zvx2 1\n"  // the id is taken: the first mesh stays
      "new zopendetrimeshgeom /a; /a.Create /s\n"
      "new zopendetrimeshgeom /b; /b.Create /s\n");
  zOpendeServer* srv = this->Server();
  zOpendeTriMesh* m = srv->FindTriMesh("m");
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(3, m->GetNumVertices());
  // Registering a mesh takes no reference; GetRef counts the geoms that use it.
  EXPECT_EQ(0, m->GetRef());
  EXPECT_EQ("none", this->Tcl("/a.GetMesh"));
  // Without a mesh the geoms stay out of their space.
  EXPECT_EQ("0", this->Tcl("/s.GetNumGeoms"));
  this->Tcl("/a.SetMesh m; /b.SetMesh m");
  EXPECT_EQ(2, m->GetRef());
  EXPECT_EQ("m", this->Tcl("/b.GetMesh"));
  EXPECT_EQ("2", this->Tcl("/s.GetNumGeoms"));
  // The geom's own mesh is kept, even by its only user.
  this->Release("/b");
  EXPECT_EQ(1, m->GetRef());
  this->Tcl("/a.SetMesh m");
  ASSERT_EQ(m, srv->FindTriMesh("m"));
  EXPECT_EQ(1, m->GetRef());
  // Deleting an unknown id does nothing; the last geom takes the mesh with it.
  this->Tcl("/srv.DeleteTriMesh nothing");
  EXPECT_EQ(1, srv->GetNumTriMeshes());
  // Releasing the last user brings the count to 0, and the server deletes the mesh with it.
  this->Release("/a");
  EXPECT_EQ(nullptr, srv->FindTriMesh("m"));
  EXPECT_EQ(0, srv->GetNumTriMeshes());
  // An unused mesh is deleted by id.
  this->Tcl("/srv.NewTriMesh n test:tri.zvx2 0; /srv.DeleteTriMesh n");
  EXPECT_EQ(0, srv->GetNumTriMeshes());
}

TEST_F(TriMeshTest, AGeomWithoutMeshRefusesQueriesAndStaysOutOfCollision) {
  this->Write("tri.zvx2", ztest::Triangle());
  this->Tcl(
      "new zopendehashspace /s; /s.Create none\n"
      "new zopendetrimeshgeom /t; /t.Create /s\n"
      "new zopendetransformgeom /x; /x.Create /s\n");
  // No server yet: SetMesh is refused.
  this->Tcl("/t.SetMesh tri");
  EXPECT_NE(std::string::npos, this->log.text.find("no zopendeserver exists")) << this->log.text;
  // Without a mesh every query answers zeros: 6 for the box, 9 for a triangle, 3 for a point.
  EXPECT_EQ(std::vector<float>(6, 0.0f), Nums(this->Tcl("/t.GetAABB")));
  EXPECT_EQ(std::vector<float>(9, 0.0f), Nums(this->Tcl("/t.GetTriangle 0")));
  EXPECT_EQ(std::vector<float>(3, 0.0f), Nums(this->Tcl("/t.GetPoint 0 0.5 0.5")));
  // Both adding /t to the space and putting it in the transform are refused; the one geom counted
  // is the transform /x.
  this->Tcl("/s.AddGeom /t; /x.SetGeom /t");
  EXPECT_EQ("1", this->Tcl("/s.GetNumGeoms"));
  EXPECT_EQ("none", this->Tcl("/x.GetGeom"));
  EXPECT_NE(std::string::npos, this->log.text.find("'/t' has no mesh, refused")) << this->log.text;
  // Once a server holds the mesh, SetMesh puts /t in its space, giving 2 geoms.
  this->Tcl("new zopendeserver /srv; /srv.NewTriMesh tri test:tri.zvx2 0; /t.SetMesh tri");
  EXPECT_EQ("2", this->Tcl("/s.GetNumGeoms"));
  EXPECT_EQ("true", this->Tcl("/s.ContainsGeom /t"));
  // The unit triangle (0,0,0), (1,0,0), (0,1,0): x 0..1, y 0..1, z 0..0.
  EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 0, 0}), Nums(this->Tcl("/t.GetAABB")));
  EXPECT_EQ((std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}), Nums(this->Tcl("/t.GetTriangle 0")));
  this->log.text.clear();
  // Triangle index 1 and -1 lie outside the single triangle 0, and so does the point asked of
  // triangle 1; each answers only zeros, and the log names the range 0..0.
  for (const char* bad : {"/t.GetTriangle 1", "/t.GetTriangle -1", "/t.GetPoint 1 0 0"}) {
    SCOPED_TRACE(bad);
    const std::vector<float> r = Nums(this->Tcl(bad));
    EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](float v) { return v == 0.0f; }));
  }
  EXPECT_NE(std::string::npos, this->log.text.find("triangle 1 outside 0..0")) << this->log.text;
}

TEST_F(TriMeshTest, LoadTakesAGroupOnlyWhole) {
  // One file per rule of the checks, each refused before anything is registered.
  ztest::MeshData noGroup = TwoGroupFloor();
  ztest::MeshData outside = TwoGroupFloor();
  // Group 1 claims five vertices from vertex 4, i.e. 4..8, while the file's vertices end at 7.
  outside.groups[1] = {4, 5, 2, 2, 0, 0};  // one vertex more than the file holds
  ztest::MeshData foreign = TwoGroupFloor();
  // indices[6] is the first index of group 1; vertex 0 lies outside its vertices 4..7.
  foreign.indices[6] = 0;  // group 1 names a vertex of group 0
  // Coordinates, normals and uvs make eight floats per vertex, while only three (Coord alone) are
  // accepted.
  ztest::MeshData wide = ztest::Quad();  // coordinates, normals and uvs: width 8
  ztest::MeshData noCoord = TwoGroupFloor();
  noCoord.components = zMesh2::Normal;
  ztest::MeshData nan = TwoGroupFloor();
  // Index 13 = 4 × 3 + 1 is the y of vertex 4, the first floor vertex of group 1.
  nan.vertices[13] = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* file;
    const ztest::MeshData* data;
    int group;
    const char* why;
  } rows[] = {
      {"nogroup.zvx2", &noGroup, 2, "group < loader.GetNumGroups()"},
      {"negative.zvx2", &noGroup, -1, "group < loader.GetNumGroups()"},
      {"outside.zvx2", &outside, 1, "lies outside the mesh"},
      {"outside.z3d2", &outside, 1, "lies outside the mesh"},
      {"foreign.zvx2", &foreign, 1, "an index lies outside the group's vertices"},
      {"foreign.z3d2", &foreign, 1, "an index lies outside the group's vertices"},
      {"wide.zvx2", &wide, 0, "Only the Coord vertex component must be present!"},
      {"nocoord.zvx2", &noCoord, 1, "Coord vertex component must be present!"},
      {"nan.zvx2", &nan, 1, "a coordinate is not finite"},
      {"floor.obj", &noGroup, 1, "zOpendeTriMesh: Unknown file format 'test:floor.obj'"},
  };
  this->Tcl("new zopendeserver /srv");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    this->Write(r.file, *r.data);
    this->log.text.clear();
    // Every row uses id "m", and each one is refused before registering, so no row is blocked by
    // an id left from an earlier one.
    this->Tcl("/srv.NewTriMesh m test:" + std::string(r.file) + " " + std::to_string(r.group));
    EXPECT_EQ(0, this->Server()->GetNumTriMeshes());
    EXPECT_NE(std::string::npos, this->log.text.find(r.why)) << this->log.text;
    EXPECT_NE(std::string::npos, this->log.text.find("failed to load mesh")) << this->log.text;
  }
  // A missing file also registers nothing; no log text is checked for it.
  this->Tcl("/srv.NewTriMesh m test:missing.zvx2 0");
  EXPECT_EQ(0, this->Server()->GetNumTriMeshes());
  // The same groups whole load from either format; a name with both extensions is read as text.
  this->Write("level.z3d2", TwoGroupFloor());
  // A name containing both extensions is written and read as text; "b" holds group 1's four
  // vertices.
  this->Write("level.zvx2.z3d2", TwoGroupFloor());
  this->Tcl("/srv.NewTriMesh a test:level.z3d2 0; /srv.NewTriMesh b test:level.zvx2.z3d2 1");
  EXPECT_EQ(2, this->Server()->GetNumTriMeshes());
  EXPECT_EQ(4, this->Server()->FindTriMesh("b")->GetNumVertices());
}

TEST(OpendeTriMeshGroup, CheckGroupNamesEachRule) {
  // The ranges of group 1 of TwoGroupFloor, given directly without a file: 8 vertices and 12
  // indices in the file, the group from vertex 4 (4 of them) and from index 6 (6 of them).
  zOpendeTriMesh::GroupRange ok;
  ok.numGroups = 2;
  ok.group = 1;
  ok.fileVertices = 8;
  ok.fileIndices = 12;
  ok.firstVertex = 4;
  ok.numVertices = 4;
  ok.firstIndex = 6;
  ok.numIndices = 6;
  ok.components = zMesh2::Coord;
  ok.vertexWidth = 3;
  // Null means the range is accepted; otherwise CheckGroup answers the reason text.
  EXPECT_EQ(nullptr, zOpendeTriMesh::CheckGroup(ok));
  const struct {
    void (*change)(zOpendeTriMesh::GroupRange&);
    const char* why;
  } rows[] = {
      {[](zOpendeTriMesh::GroupRange& r) { r.group = 2; }, "group < loader.GetNumGroups()"},
      {[](zOpendeTriMesh::GroupRange& r) { r.group = -1; }, "group < loader.GetNumGroups()"},
      {[](zOpendeTriMesh::GroupRange& r) { r.components = zMesh2::Normal; }, "Coord vertex component must be present!"},
      {[](zOpendeTriMesh::GroupRange& r) { r.vertexWidth = 6; }, "Only the Coord vertex component must be present!"},
      {[](zOpendeTriMesh::GroupRange& r) { r.numVertices = 5; }, "outside the file's"},
      {[](zOpendeTriMesh::GroupRange& r) { r.firstIndex = 9; }, "outside the file's"},
      {[](zOpendeTriMesh::GroupRange& r) { r.numIndices = 0; }, "outside the file's"},
      {[](zOpendeTriMesh::GroupRange& r) { r.numIndices = 5; }, "not a multiple of 3"},
      {[](zOpendeTriMesh::GroupRange& r) { r.firstVertex = 0x7fffffff; }, "outside the file's"},
  };
  for (const auto& row : rows) {
    zOpendeTriMesh::GroupRange r = ok;
    // Each row changes one field of a copy of the accepted range, so its reason can be matched
    // alone.
    row.change(r);
    const char* why = zOpendeTriMesh::CheckGroup(r);
    ASSERT_NE(nullptr, why) << row.why;
    EXPECT_NE(nullptr, std::strstr(why, row.why)) << why;
  }
}

TEST_F(TriMeshTest, SavedGeomNamesItsMeshAndFourCoherenceClasses) {
  this->Write("tri.zvx2", ztest::Triangle());
  this->Tcl(
      "new zopendeserver /srv; /srv.NewTriMesh tri test:tri.zvx2 0\n"
      "new zopendehashspace /s; /s.Create none\n"
      "new zopendetrimeshgeom /t; /t.Create /s; /t.SetMesh tri; /t.SetPosition 1 2 3\n"
      "/t.EnableTC sphere true; /t.EnableTC capsule true; /t.EnableTC cylinder true; /t.EnableTC ray true\n"
      "new zopendetrimeshgeom /bare; /bare.Create /s\n");
  EXPECT_EQ("true", this->Tcl("/t.IsTCEnabled sphere"));
  EXPECT_EQ("false", this->Tcl("/t.IsTCEnabled box"));
  EXPECT_EQ("true", this->Tcl("/t.IsTCEnabled capsule"));
  for (const char* none : {"cylinder", "ray", "plane", "trimesh", "transform"})
    EXPECT_EQ("false", this->Tcl(std::string("/t.IsTCEnabled ") + none)) << none;
  this->Tcl("/t.ClearTCCache");
  zRoot* t = this->ks->Lookup("/t");
  const std::vector<SavedCmd> cmds = this->Save(t, "t.tcl");
  // WithCode keeps only the saved commands with the given four-letter code, in their saved order.
  const std::vector<SavedCmd> smsh = WithCode(cmds, Z_FOURCC('S', 'M', 'S', 'H'));
  ASSERT_EQ(1u, smsh.size());
  EXPECT_EQ("tri", smsh[0].args.at(0));
  const std::vector<SavedCmd> etc = WithCode(cmds, Z_FOURCC('E', 'T', 'C', '_'));
  ASSERT_EQ(4u, etc.size());
  const char* order[] = {"sphere", "box", "capsule", "cylinder"};
  const char* on[] = {"true", "false", "true", "false"};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(order[i], etc[i].args.at(0));
    EXPECT_EQ(on[i], etc[i].args.at(1));
  }
  // The first saved command is the create, whose argument is the space path.
  EXPECT_EQ(Z_FOURCC('C', 'R', 'E', 'A'), cmds.at(0).id);
  EXPECT_EQ("/s", cmds.at(0).args.at(0));
  // A geom without mesh keeps its space path and writes no 'SMSH'.
  const std::vector<SavedCmd> bare = this->Save(this->ks->Lookup("/bare"), "bare.tcl");
  EXPECT_EQ("/s", bare.at(0).args.at(0));
  EXPECT_TRUE(WithCode(bare, Z_FOURCC('S', 'M', 'S', 'H')).empty());
  // Replayed, the copy uses the same mesh, sits in the space and answers the same.
  zRoot* copy = this->SaveBinaryAndLoad(t, "t.zob", "/copy");
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ("tri", this->Tcl("/copy.GetMesh"));
  EXPECT_EQ(2, this->Server()->FindTriMesh("tri")->GetRef());
  EXPECT_EQ("true", this->Tcl("/s.ContainsGeom /copy"));
  EXPECT_EQ("true", this->Tcl("/copy.IsTCEnabled capsule"));
  EXPECT_EQ((std::vector<float>{1, 2, 3}), Nums(this->Tcl("/copy.GetPosition")));
  // Into a fresh kernel: the script registers the mesh and makes the space before the geom's commands run.
  this->SaveBinaryAndLoad(t, "fresh.zob", "/copy2");
  // The bytes are read before TearDown and written back after SetUp together with the mesh file,
  // so the reload runs in a fresh kernel.
  const std::string saved = ztest::ReadFile(this->dir + "/fresh.zob");
  this->TearDown();
  this->SetUp();
  this->Write("tri.zvx2", ztest::Triangle());
  ASSERT_TRUE(ztest::WriteFile(this->dir + "/fresh.zob", saved));
  // The server, the mesh and the space are made first, because the replayed commands name tri and
  // /s.
  this->Tcl("new zopendeserver /srv; /srv.NewTriMesh tri test:tri.zvx2 0; new zopendehashspace /s; /s.Create none");
  ASSERT_NE(nullptr, this->Load("fresh.zob", "/t"));
  EXPECT_EQ("tri", this->Tcl("/t.GetMesh"));
  EXPECT_EQ("true", this->Tcl("/s.ContainsGeom /t"));
  EXPECT_EQ("true", this->Tcl("/t.IsTCEnabled sphere"));
  EXPECT_EQ("false", this->Tcl("/t.IsTCEnabled box"));
  EXPECT_EQ((std::vector<float>{1, 2, 3}), Nums(this->Tcl("/t.GetPosition")));
  // The unit triangle moved by (1, 2, 3): x 1..2, y 2..3, z 3..3.
  EXPECT_EQ((std::vector<float>{1, 2, 2, 3, 3, 3}), Nums(this->Tcl("/t.GetAABB")));
}

TEST_F(TriMeshTest, FatalMisuseKeepsItsTexts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  this->Write("tri.zvx2", ztest::Triangle());
  this->Tcl(
      "new zopendeserver /srv; /srv.NewTriMesh tri test:tri.zvx2 0\n"
      "new zopendetrimeshgeom /t; /t.Create none; /t.SetMesh tri\n"
      "new zopendetrimeshgeom /plain\n");
  // An unknown mesh id, deleting a mesh still used by /t, and an unknown class name for coherence
  // are each fatal.
  EXPECT_DEATH(this->Tcl("/t.SetMesh nothing"), "triMeshId does not match an existing mesh!");
  EXPECT_DEATH(this->Tcl("/srv.DeleteTriMesh tri"), "TriMesh is still in use!");
  EXPECT_DEATH(this->Tcl("/t.EnableTC cone true"), "cone is not a valid geom class name!");
  // /plain was never created with Create, so its first query dies on the id assertion.
  EXPECT_DEATH(this->Tcl("/plain.GetMesh; /plain.ClearTCCache"),
               ZTEST_ASSERT_BANNER "\nexpression: this->id && \"zOpendeTriMeshGeom::id not valid!\"");
}

TEST_F(TriMeshTest, EveryTeardownOrderIsClean) {
  this->Write("tri.zvx2", ztest::Triangle());
  // Sorted first, because std::next_permutation walks from the sorted order up to the last one;
  // the loop thus visits all orders.
  std::vector<std::string> objs = {"/srv", "/s", "/g", "/x", "/xg"};
  std::sort(objs.begin(), objs.end());
  int orders = 0;
  do {
    SCOPED_TRACE(objs[0] + " " + objs[1] + " " + objs[2] + " " + objs[3] + " " + objs[4]);
    // Each pass rebuilds the whole scene, with the ball kept in the space so the remaining geoms
    // have something to collide with.
    this->Tcl(
        "new zopendeserver /srv; /srv.NewTriMesh tri test:tri.zvx2 0\n"
        "new zopendehashspace /s; /s.Create none\n"
        "new zopendespheregeom /ball; /ball.Create /s; /ball.SetRadius 0.3; /ball.SetPosition 0.2 0.1 0.2\n"
        "new zopendetrimeshgeom /g; /g.Create /s; /g.SetMesh tri\n"
        "new zopendetrimeshgeom /xg; /xg.Create none; /xg.SetMesh tri\n"
        "new zopendetransformgeom /x; /x.Create /s; /x.SetCleanup true; /x.SetGeom /xg\n");
    ASSERT_EQ("/xg", this->Tcl("/x.GetGeom"));
    for (const std::string& o : objs) {
      this->Release(o.c_str());
      zOpendeSpace* s = static_cast<zOpendeSpace*>(this->ks->Lookup("/s"));
      int touched = 0;
      // Every remaining pair in the space is collided after each release, so a geom left in the
      // space after its object went would be touched; the count itself is not checked.
      if (s) s->Collide(&touched, TouchCallback);
      if (zRoot* g = this->ks->Lookup("/g")) {
        // With the server gone the geom has forgotten its mesh and left its space.
        if (!this->ks->Lookup("/srv")) {
          EXPECT_EQ("none", this->Tcl("/g.GetMesh"));
          EXPECT_EQ(nullptr, static_cast<zOpendeGeom*>(g)->GetSpace());
        }
      }
    }
    // The ball is released last in every pass so the next pass can create /ball again.
    this->Release("/ball");
    orders++;
  } while (std::next_permutation(objs.begin(), objs.end()));
  // 5! = 120 orders of the five objects.
  EXPECT_EQ(120, orders);
  EXPECT_EQ(nullptr, zOpendeServer::Instance());
}

TEST_F(TriMeshTest, ServerFirstLeavesGeomsWithoutMesh) {
  this->Write("tri.zvx2", ztest::Triangle());
  this->Tcl(
      "new zopendeserver /srv; /srv.NewTriMesh tri test:tri.zvx2 0\n"
      "new zopendehashspace /s; /s.Create none\n"
      "new zopendetrimeshgeom /g; /g.Create /s; /g.SetMesh tri\n"
      "new zopendetrimeshgeom /xg; /xg.Create none; /xg.SetMesh tri\n"
      "new zopendetransformgeom /x; /x.Create /s; /x.SetGeom /xg\n");
  EXPECT_EQ("2", this->Tcl("/s.GetNumGeoms"));
  // Releasing the server takes the mesh from both geoms: /g logs the loss and leaves its space,
  // /xg leaves its transform.
  this->Release("/srv");
  EXPECT_NE(std::string::npos, this->log.text.find("'/g' loses mesh 'tri' with the server")) << this->log.text;
  EXPECT_EQ("none", this->Tcl("/g.GetMesh"));
  // The one geom left is the transform /x, now empty.
  EXPECT_EQ("1", this->Tcl("/s.GetNumGeoms"));  // the transform, now empty
  EXPECT_EQ("none", this->Tcl("/x.GetGeom"));
  EXPECT_EQ(std::vector<float>(6, 0.0f), Nums(this->Tcl("/g.GetAABB")));
  // A new server with the same id: the geom takes the new mesh and joins its space again.
  this->Tcl("new zopendeserver /srv2; /srv2.NewTriMesh tri test:tri.zvx2 0; /g.SetMesh tri");
  EXPECT_EQ("2", this->Tcl("/s.GetNumGeoms"));
}
