// The collision geoms: every class's commands and defaults, saving and
// replaying with equal getters, collisions through the ODE layer, a sphere
// resting on a plane, the refused values and the lifetimes of geoms,
// bodies, worlds and transforms.
#include <cmath>
#include <functional>

#include "common/assertbanner.h"
#include "kernel/zclass.h"
#include "opende/zopendegeoms.h"
#include "opende_fixture.h"

namespace {

// Adds one helper to the shared fixture so that each geom test gets an object that already holds
// an ODE geom; Create is called exactly once here, because a second Create dies on the `0 ==
// this->id` assertion (see FatalAssertionsKeepTheirTexts).
class OpendeGeomTest : public OpendeTest {
 protected:
  // A geom of `cls` at `path`, created in `space`.
  template <class T = zOpendeGeom>
  T* Geom(const char* cls, const char* path, const char* space = "none") {
    T* g = New<T>(cls, path);
    // The space path "none" leaves the geom in no space: DefaultShapesAndTheirCommands reads
    // GetSpace() back as nullptr.
    g->Create(space);
    return g;
  }
};

// The saved command codes, built from four characters each; EveryKind compares whole vectors of
// them, so each Kind must list its codes in exactly the order the save writes them.
const zFourCC CREA = Z_FOURCC('C', 'R', 'E', 'A'), SBOD = Z_FOURCC('S', 'B', 'O', 'D'),
              SPOS = Z_FOURCC('S', 'P', 'O', 'S'), SQUA = Z_FOURCC('S', 'Q', 'U', 'A'),
              SCTB = Z_FOURCC('S', 'C', 'T', 'B'), SCLB = Z_FOURCC('S', 'C', 'L', 'B'),
              ENBL = Z_FOURCC('E', 'N', 'B', 'L'), DSBL = Z_FOURCC('D', 'S', 'B', 'L'),
              SRAD = Z_FOURCC('S', 'R', 'A', 'D'), SLEN = Z_FOURCC('S', 'L', 'E', 'N'),
              SPRM = Z_FOURCC('S', 'P', 'R', 'M'), SET_ = Z_FOURCC('S', 'E', 'T', '_'),
              SCHT = Z_FOURCC('S', 'C', 'H', 'T'), SGEO = Z_FOURCC('S', 'G', 'E', 'O'),
              SCLN = Z_FOURCC('S', 'C', 'L', 'N'), SINF = Z_FOURCC('S', 'I', 'N', 'F');

// One geom kind: its class, the Tcl that shapes it (after "<path>."), the
// getters compared after a reload, its class name and its saved codes.
struct Kind {
  // The class name passed to New, e.g. "zopendespheregeom".
  const char* cls;
  std::vector<std::string> setup;
  std::vector<std::string> getters;
  // The short name GetGeomClassName answers, e.g. "sphere", checked on the original and on the
  // reloaded copy.
  const char* className;
  // The first code is always CREA, whose saved argument must be {"none"} because every geom here
  // is created in no space.
  std::vector<zFourCC> codes;
};

// Getters shared by every kind that has a pose; the plane kind lists its own getters without
// GetPosition, GetQuaternion and GetAABB, and its codes lack SBOD, SPOS and SQUA, since a plane's
// pose is refused.
const std::vector<std::string> kPose = {"GetBody", "GetPosition", "GetQuaternion", "GetCategoryBits",
                                        "GetCollideBits", "IsEnabled", "GetAABB"};

// Takes `a` by value and appends `b`, so With({"x"}, {"y"}) gives {"x", "y"} and kPose itself is
// never changed.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A function-local static, built once on first use; the setups expect /b (sphere's SetBody) and
// /inner (transform's SetGeom) to exist when they run.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"zopendespheregeom",
       {"SetRadius 0.25", "SetPosition 1 2 3", "SetBody /b", "SetCategoryBits 5", "SetCollideBits -1"},
       With(kPose, {"GetRadius", "PointDepth 1 2 3"}),
       "sphere",
       {CREA, SBOD, SPOS, SQUA, SCTB, SCLB, ENBL, SRAD}},
      {"zopendeboxgeom",
       {"SetLengths 1 2 3", "SetRotation 0 0 -1 0 1 0 1 0 0", "Disable"},
       With(kPose, {"GetLengths", "PointDepth 0 0 0.25"}),
       "box",
       {CREA, SBOD, SPOS, SQUA, SCTB, SCLB, DSBL, SLEN}},
      {"zopendecapsulegeom",
       {"SetParams 0.5 2", "SetQuaternion 0.6 0 0 0.8", "SetPosition 0 1 0"},
       With(kPose, {"GetParams", "PointDepth 0 1 0.5"}),
       "capsule",
       {CREA, SBOD, SPOS, SQUA, SCTB, SCLB, ENBL, SPRM}},
      {"zopendeplanegeom",
       {"SetParams 0 0 2 4", "SetCategoryBits 3"},
       {"GetParams", "PointDepth 0 0 0", "GetCategoryBits", "GetCollideBits", "IsEnabled", "GetBody"},
       "plane",
       {CREA, SCTB, SCLB, ENBL, SPRM}},
      {"zopenderaygeom",
       {"SetLength 7.5", "Set 1 2 3 0 0 1", "SetParams true false", "SetClosestHit true"},
       With(kPose, {"GetLength", "Get", "GetParams", "GetClosestHit"}),
       "ray",
       {CREA, SBOD, SPOS, SQUA, SCTB, SCLB, ENBL, SLEN, SET_, SPRM, SCHT}},
      {"zopendetransformgeom",
       {"SetCleanup true", "SetInfo 1", "SetPosition 0 3 0", "SetGeom /inner"},
       With(kPose, {"GetGeom", "GetCleanup", "GetInfo"}),
       "transform",
       {CREA, SBOD, SPOS, SQUA, SCTB, SCLB, ENBL, SGEO, SCLN, SINF}},
  };
  return kinds;
}

// Equal answers: numbers within float rounding (a pose goes through ODE's
// double quaternion and back), everything else as written.
void ExpectSameAnswer(const std::string& a, const std::string& b, const std::string& get) {
  const std::vector<float> na = Nums(a), nb = Nums(b);
  // Counts as numeric only if something parsed and every character is a digit, '.', sign, 'e' or
  // space: "-1" is numeric, while "/b", "true" and "none" are compared as text.
  const bool numbers = !na.empty() && a.find_first_not_of("0123456789.-+e ") == std::string::npos;
  if (!numbers) {
    EXPECT_EQ(a, b) << get;
    return;
  }
  // ASSERT here returns from this helper only, so a size mismatch skips the element checks but
  // lets the test go on to the next getter.
  ASSERT_EQ(na.size(), nb.size()) << get;
  // Absolute tolerance of 1e-5 per element, enough for the float-double-float round trip of a
  // pose.
  for (size_t i = 0; i < na.size(); i++) EXPECT_NEAR(na[i], nb[i], 1e-5f) << get << " " << i;
}

}  // namespace

TEST_F(OpendeGeomTest, EveryKindNamesItsClassSavesItsCommandsAndReloadsWithEqualGetters) {
  // The world and /b are made once for all kinds; only /inner and /g are remade in each pass.
  this->World();
  this->Body("/b");
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.cls);
    // Remade each pass at x 1; only the transform kind uses it, and releasing it at the end keeps
    // the path free for the next pass.
    zOpendeSphereGeom* inner = this->Geom<zOpendeSphereGeom>("zopendespheregeom", "/inner");
    inner->SetRadius(0.5f);
    inner->SetPosition(vector3(1, 0, 0));
    zOpendeGeom* g = this->Geom(k.cls, "/g");
    for (const std::string& s : k.setup) this->Tcl("/g." + s);
    EXPECT_EQ(k.className, this->Tcl("/g.GetGeomClassName"));
    std::vector<std::string> before;
    // The getters are read before saving, so the copy is compared with the state the setup left.
    for (const std::string& get : k.getters) before.push_back(this->Tcl("/g." + get));
    const std::vector<SavedCmd> cmds = this->Save(g, "g.tcl");
    EXPECT_EQ(k.codes, Codes(cmds));
    ASSERT_FALSE(cmds.empty());
    // The create command carries the space argument, and "none" means no space.
    EXPECT_EQ(std::vector<std::string>{"none"}, cmds[0].args);
    ASSERT_NE(nullptr, this->SaveBinaryAndLoad(g, "g.bin", "/copy"));
    // The binary copy's SetGeom /inner is refused while /g still holds /inner, so /g and the copy
    // are released and the copy is loaded again, this time free to take /inner.
    if (std::string(k.cls) == "zopendetransformgeom") {
      // One geom can sit in one transform: the copy refuses it while /g holds it.
      EXPECT_TRUE(this->log.Has("'/inner' is held by another transform, refused"));
      this->Release("/g");
      this->Release("/copy");
      ASSERT_NE(nullptr, this->Load("g.bin", "/copy"));
      this->Tcl("/inner.SetPosition 1 0 0");
      // The reloaded transform holds the very ODE geom of /inner; the cast is only read through
      // GetGeomId.
      EXPECT_EQ(reinterpret_cast<zOpendeTransformGeom*>(this->ks->Lookup("/copy"))->GetGeomId(), inner->id);
    }
    EXPECT_EQ(k.className, this->Tcl("/copy.GetGeomClassName"));
    for (size_t i = 0; i < k.getters.size(); i++)
      ExpectSameAnswer(before[i], this->Tcl("/copy." + k.getters[i]), k.getters[i]);
    // Release order copy, /g, then /inner: the transforms go before the geom they may hold.
    this->Release("/copy");
    this->Release("/g");
    this->Release("/inner");
  }
}

TEST_F(OpendeGeomTest, DefaultShapesAndTheirCommands) {
  this->Geom("zopendespheregeom", "/s");
  this->Geom("zopendeboxgeom", "/x");
  this->Geom("zopendecapsulegeom", "/c");
  this->Geom("zopendeplanegeom", "/p");
  this->Geom("zopenderaygeom", "/r");
  this->Geom("zopendetransformgeom", "/t");
  // Defaults: sphere radius 1, box 1 x 1 x 1, capsule radius 1 and length 1, plane normal (0,1,0)
  // with offset 0, ray length 1, and a transform that holds nothing.
  EXPECT_EQ(std::vector<float>{1}, Nums(this->Tcl("/s.GetRadius")));
  EXPECT_EQ((std::vector<float>{1, 1, 1}), Nums(this->Tcl("/x.GetLengths")));
  EXPECT_EQ((std::vector<float>{1, 1}), Nums(this->Tcl("/c.GetParams")));
  EXPECT_EQ((std::vector<float>{0, 1, 0, 0}), Nums(this->Tcl("/p.GetParams")));
  EXPECT_EQ(std::vector<float>{1}, Nums(this->Tcl("/r.GetLength")));
  EXPECT_EQ("none", this->Tcl("/t.GetGeom"));
  EXPECT_EQ("none", this->Tcl("/s.GetBody"));
  // Depths: inside positive, outside negative.
  EXPECT_FLOAT_EQ(1.0f, Nums(this->Tcl("/s.PointDepth 0 0 0"))[0]);
  EXPECT_FLOAT_EQ(-1.0f, Nums(this->Tcl("/s.PointDepth 2 0 0"))[0]);
  // Half the unit side: 0.5 from the centre to each face.
  EXPECT_FLOAT_EQ(0.5f, Nums(this->Tcl("/x.PointDepth 0 0 0"))[0]);
  // The unit capsule runs along z from -0.5 to 0.5; (0,0,1) is 0.5 beyond the segment end, so
  // depth is 1 - 0.5 = 0.5.
  EXPECT_FLOAT_EQ(0.5f, Nums(this->Tcl("/c.PointDepth 0 0 1"))[0]);
  // The default plane is y = 0 facing up, so y = -2 lies 2 below it.
  EXPECT_FLOAT_EQ(2.0f, Nums(this->Tcl("/p.PointDepth 0 -2 0"))[0]);
  // The plane 2 z = 4 is z = 2 with a unit normal.
  this->Tcl("/p.SetParams 0 0 2 4");
  // Both normal and offset are divided by the normal's length 2: (0,0,2,4) becomes (0,0,1,2).
  EXPECT_EQ((std::vector<float>{0, 0, 1, 2}), Nums(this->Tcl("/p.GetParams")));
  // Ray: start and unit direction, flags, closest hit.
  this->Tcl("/r.Set 1 2 3 0 0 -2; /r.SetParams true true; /r.SetClosestHit true");
  // The direction (0,0,-2) is stored normalised as (0,0,-1); the start stays as given.
  EXPECT_EQ((std::vector<float>{1, 2, 3, 0, 0, -1}), Nums(this->Tcl("/r.Get")));
  EXPECT_EQ("true true", this->Tcl("/r.GetParams"));
  EXPECT_EQ("true", this->Tcl("/r.GetClosestHit"));
  this->Tcl("/r.SetParams false true");
  EXPECT_EQ("false true", this->Tcl("/r.GetParams"));
  // Pose, rotation as a matrix read back as a quaternion, AABB.
  this->Tcl("/x.SetPosition 1 2 3; /x.SetLengths 2 4 6");
  // A box at (1,2,3) with half sides 1, 2, 3 spans x 0..2, y 0..4 and z 0..6, read as min/max
  // pairs per axis.
  EXPECT_EQ((std::vector<float>{0, 2, 0, 4, 0, 6}), Nums(this->Tcl("/x.GetAABB")));
  const float h = std::sqrt(0.5f);
  this->Tcl("/x.SetRotation 0 0 -1 0 1 0 1 0 0");
  // The matrix is 90 degrees about y, so the quaternion is (0, h, 0, h) with h = sqrt(0.5).
  const std::vector<float> q = Nums(this->Tcl("/x.GetQuaternion"));
  EXPECT_TRUE(quaternion(q[0], q[1], q[2], q[3]).IsEqual(quaternion(0, h, 0, h), 1e-6f));
  const std::vector<float> m = Nums(this->Tcl("/x.GetRotation"));
  // Element [2] is row 0, column 2 of the row-by-row matrix.
  EXPECT_NEAR(-1.0f, m[2], 1e-6f);
  // Bits: -1 is all ones in ODE's 64 bits; enable state.
  this->Tcl("/s.SetCategoryBits -1; /s.SetCollideBits 6; /s.Disable");
  zOpendeGeom* s = static_cast<zOpendeGeom*>(this->ks->Lookup("/s"));
  // ~0ul checks all 64 bits in ODE, while Tcl reads the same bits back as -1.
  EXPECT_EQ(~0ul, zOpendeLayer::GeomGetCategoryBits(s->id));
  EXPECT_EQ("-1", this->Tcl("/s.GetCategoryBits"));
  EXPECT_EQ("6", this->Tcl("/s.GetCollideBits"));
  EXPECT_EQ("false", this->Tcl("/s.IsEnabled"));
  EXPECT_EQ(nullptr, s->GetSpace());
  EXPECT_EQ(dSphereClass, s->GetGeomClass());
  // SetData keeps the pointer as given, so GetData returns the address of this local, which
  // outlives every use here.
  int data = 0;
  s->SetData(&data);
  EXPECT_EQ(&data, s->GetData());
}

TEST_F(OpendeGeomTest, SetBodyMovesTheGeomWithTheBodyAndNoneDetaches) {
  this->World();
  zOpendeBody* b = this->Body("/b");
  this->Geom("zopendespheregeom", "/s");
  // The body is placed first; attaching gives the geom the body's pose, so the geom reads 4 5 6.
  this->Tcl("/b.SetPosition 4 5 6; /s.SetBody /b");
  EXPECT_EQ("/b", this->Tcl("/s.GetBody"));
  EXPECT_EQ((std::vector<float>{4, 5, 6}), Nums(this->Tcl("/s.GetPosition")));
  zOpendeGeom* s = static_cast<zOpendeGeom*>(this->ks->Lookup("/s"));
  EXPECT_EQ(b->id, s->GetBodyId());
  this->Tcl("/s.SetBody none");
  EXPECT_EQ("none", this->Tcl("/s.GetBody"));
  EXPECT_EQ(nullptr, s->GetBodyId());
  // After detaching, the geom keeps its last pose while the body moves away.
  this->Tcl("/b.SetPosition 0 0 0");
  EXPECT_EQ((std::vector<float>{4, 5, 6}), Nums(this->Tcl("/s.GetPosition")));
  // SetBodyId attaches the raw ODE body without the object path, so GetBody says "none" although
  // GetBodyId returns the id.
  s->SetBodyId(b->id);
  EXPECT_EQ("none", this->Tcl("/s.GetBody"));
  EXPECT_EQ(b->id, s->GetBodyId());
}

TEST_F(OpendeGeomTest, SimpleGeomsCollideThroughTheLayer) {
  zOpendeSphereGeom* s = this->Geom<zOpendeSphereGeom>("zopendespheregeom", "/s");
  zOpendeBoxGeom* x = this->Geom<zOpendeBoxGeom>("zopendeboxgeom", "/x");
  zOpendeCapsuleGeom* c = this->Geom<zOpendeCapsuleGeom>("zopendecapsulegeom", "/c");
  zOpendePlaneGeom* p = this->Geom<zOpendePlaneGeom>("zopendeplanegeom", "/p");
  zOpendeRayGeom* r = this->Geom<zOpendeRayGeom>("zopenderaygeom", "/r");
  zOpendeTransformGeom* t = this->Geom<zOpendeTransformGeom>("zopendetransformgeom", "/t");
  zOpendeSphereGeom* in = this->Geom<zOpendeSphereGeom>("zopendespheregeom", "/in");
  // Up to 4 contacts; the layer writes each dContactGeom at a stride of sizeof(dContact) from
  // contacts[0].geom, so each result lands in the geom field of successive dContacts.
  dContact contacts[4];
  const int stride = (int)sizeof(dContact);
  auto collide = [&](zOpendeGeom* a, zOpendeGeom* b) {
    return zOpendeLayer::Collide(a->id, b->id, 4, &contacts[0].geom, stride);
  };
  // A unit sphere at y 0.75 sinks 0.25 into the plane y = 0.
  s->SetPosition(vector3(0, 0.75f, 0));
  ASSERT_EQ(1, collide(s, p));
  EXPECT_NEAR(0.25, contacts[0].geom.depth, 1e-6);
  EXPECT_NEAR(1.0, contacts[0].geom.normal[1], 1e-6);
  // Lifted clear of it: nothing.
  s->SetPosition(vector3(0, 1.5f, 0));
  EXPECT_EQ(0, collide(s, p));
  // Sphere against a box beside it: overlap 0.5.
  x->SetPosition(vector3(0, 1.5f, 1.0f));
  x->SetLengths(vector3(1, 1, 1));
  ASSERT_EQ(1, collide(s, x));
  EXPECT_NEAR(0.5, contacts[0].geom.depth, 1e-5);
  // A capsule (along z) lying 0.1 deep in the plane.
  c->SetParams(0.5f, 2.0f);
  c->SetPosition(vector3(5, 0.4f, 0));
  const int n = collide(c, p);
  ASSERT_GE(n, 1);
  for (int i = 0; i < n; i++) EXPECT_NEAR(0.1, contacts[i].geom.depth, 1e-5);
  // A ray down from y 10 hits the sphere's top at depth 10 - 2.5.
  r->SetLength(20);
  r->Set(vector3(0, 10, 0), vector3(0, -1, 0));
  ASSERT_EQ(1, collide(r, s));
  EXPECT_NEAR(7.5, contacts[0].geom.depth, 1e-5);
  // A transform offsets its sphere by (0, -1, 0) from the transform's pose at y 1.5.
  in->SetRadius(0.5f);
  in->SetPosition(vector3(0, -1, 0));
  this->Tcl("/t.SetGeom /in; /t.SetPosition 0 1.5 0");
  ASSERT_EQ(1, collide(t, p));
  EXPECT_NEAR(0.0, contacts[0].geom.depth, 1e-5);
  // Info 0 reports the held geom, info 1 the transform.
  EXPECT_EQ(in->id, contacts[0].geom.g1);
  this->Tcl("/t.SetInfo 1");
  ASSERT_EQ(1, collide(t, p));
  EXPECT_EQ(t->id, contacts[0].geom.g1);
  // Lowering to 1.25 puts the centre at 0.25, so it sinks 0.5 - 0.25 = 0.25.
  this->Tcl("/t.SetPosition 0 1.25 0");
  ASSERT_EQ(1, collide(t, p));
  EXPECT_NEAR(0.25, contacts[0].geom.depth, 1e-5);
  // Disabled geoms still collide pairwise; Collide2 on two geoms calls back once.
  int calls = 0;
  s->SetPosition(vector3(0, 0.5f, 0));
  // The callback receives the address of `calls` through its data pointer and counts one call per
  // candidate pair.
  s->Collide2(p->id, &calls, [](void* d, dGeomID, dGeomID) { ++*static_cast<int*>(d); });
  EXPECT_EQ(1, calls);
}

TEST_F(OpendeGeomTest, ASphereOnABodyComesToRestOnThePlaneAtItsRadius) {
  zOpendeWorld* w = this->World();
  this->Body("/b");
  // The body starts 2 above the plane with a total mass of 1 and a matching sphere of radius 0.5.
  this->Tcl("/w.SetGravity 0 -9.81 0; /b.SetPosition 0 2 0; /b.SetSphereMassTotal 1 0.5");
  this->Geom("zopendeplanegeom", "/p");
  zOpendeGeom* s = this->Geom("zopendespheregeom", "/s");
  this->Tcl("/s.SetRadius 0.5; /s.SetBody /b");
  zOpendeGeom* p = static_cast<zOpendeGeom*>(this->ks->Lookup("/p"));
  // One group collects each step's contact joints so they can be removed together after the step.
  dJointGroupID group = zOpendeLayer::JointGroupCreate();
  for (int step = 0; step < 400; step++) {
    // Zeroed every step so that surface fields not set below start at 0.
    dContact c[4] = {};
    const int n = zOpendeLayer::Collide(s->id, p->id, 4, &c[0].geom, (int)sizeof(dContact));
    for (int i = 0; i < n; i++) {
      c[i].surface.mode = dContactBounce;
      c[i].surface.mu = 1;
      c[i].surface.bounce = 0.1;
      dJointID j = zOpendeLayer::JointCreateContact(w->id, group, &c[i]);
      // The second body is null, so the contact ties the sphere to the static world.
      zOpendeLayer::JointAttach(j, s->GetBodyId(), nullptr);
    }
    w->QuickStep(0.01f);
    // Emptying after each step keeps contacts from piling up across steps; 400 steps of 0.01 give
    // 4 seconds to settle.
    zOpendeLayer::JointGroupEmpty(group);
  }
  zOpendeLayer::JointGroupDestroy(group);
  // At rest the centre sits one radius, 0.5, above y = 0, and the geom and body agree within 0.01.
  EXPECT_NEAR(0.5f, Nums(this->Tcl("/s.GetPosition"))[1], 0.01f);
  EXPECT_NEAR(0.5f, Nums(this->Tcl("/b.GetPosition"))[1], 0.01f);
}

TEST_F(OpendeGeomTest, ValuesOdeWouldAbortOnAreRefusedAndTheStateKept) {
  this->World();
  this->Body("/b");
  this->Geom("zopendespheregeom", "/s");
  this->Geom("zopendeboxgeom", "/x");
  this->Geom("zopendecapsulegeom", "/c");
  this->Geom("zopenderaygeom", "/r");
  this->Geom("zopendeplanegeom", "/p");
  // Known valid values first, so each refusal can be checked against them.
  this->Tcl("/s.SetRadius 0.5; /x.SetLengths 1 2 3; /c.SetParams 0.5 2; /r.Set 1 2 3 0 1 0; /s.SetQuaternion 0 0.6 0 0.8");
  const char* bad[] = {"/s.SetRadius -1", "/x.SetLengths 1 -2 3", "/c.SetParams 0.5 -1", "/c.SetParams -0.5 1",
                       "/r.SetLength -3", "/r.Set 0 0 0 0 0 0", "/s.SetQuaternion 0 0 0 0", "/p.SetParams 0 0 0 1",
                       "/p.SetPosition 1 2 3", "/p.SetQuaternion 0 0 0 1", "/p.SetRotation 1 0 0 0 1 0 0 0 1",
                       "/p.SetBody /b"};
  // Each bad command is only logged and refused; none ends the process.
  for (const char* cmd : bad) this->Tcl(cmd);
  EXPECT_EQ(std::vector<float>{0.5f}, Nums(this->Tcl("/s.GetRadius")));
  EXPECT_EQ((std::vector<float>{1, 2, 3}), Nums(this->Tcl("/x.GetLengths")));
  EXPECT_EQ((std::vector<float>{0.5f, 2}), Nums(this->Tcl("/c.GetParams")));
  // The ray still has its default length of 1, since SetLength -3 was refused.
  EXPECT_EQ(std::vector<float>{1}, Nums(this->Tcl("/r.GetLength")));
  EXPECT_EQ((std::vector<float>{1, 2, 3, 0, 1, 0}), Nums(this->Tcl("/r.Get")));
  const std::vector<float> q = Nums(this->Tcl("/s.GetQuaternion"));
  EXPECT_TRUE(quaternion(q[0], q[1], q[2], q[3]).IsEqual(quaternion(0, 0.6f, 0, 0.8f), 1e-6f));
  EXPECT_EQ((std::vector<float>{0, 1, 0, 0}), Nums(this->Tcl("/p.GetParams")));
  EXPECT_EQ("none", this->Tcl("/p.GetBody"));
  for (const char* text : {"GeomSphereSetRadius: the radius must be finite and not negative",
                           "GeomBoxSetLengths: the side lengths must be finite and not negative",
                           "GeomCCylinderSetParams: radius and length must be finite and not negative",
                           "GeomRaySetLength: the length must be finite and not negative",
                           "GeomRaySet: the start must be finite and the direction finite and not zero",
                           "SetQuaternion: a zero or non-finite quaternion, refused",
                           "GeomPlaneSetParams: the normal must be finite and not zero",
                           "zOpendePlaneGeom::SetPosition: '/p' has no pose and no body, refused",
                           "zOpendePlaneGeom::SetQuaternion: '/p' has no pose and no body, refused",
                           "zOpendePlaneGeom::SetRotation: '/p' has no pose and no body, refused",
                           "zOpendePlaneGeom::SetBody: '/p' has no pose and no body, refused"})
    EXPECT_TRUE(this->log.Has(text)) << text;
}

TEST_F(OpendeGeomTest, TransformRefusesGeomsItCannotHoldAndSavesNoneBeforeSetGeom) {
  this->World();
  this->Body("/b");
  zOpendeTransformGeom* t = this->Geom<zOpendeTransformGeom>("zopendetransformgeom", "/t");
  this->Geom("zopendespheregeom", "/onbody");
  this->Tcl("/onbody.SetBody /b");
  // A plain zopendegeom created in no space ends up with no ODE geom, which SetGeom reports.
  this->ks->New("zopendegeom", "/plain");
  this->Tcl("/plain.Create none");
  // Three refusals in a row: the transform itself, a geom on a body, and a geom without an ODE
  // geom.
  this->Tcl("/t.SetGeom /t; /t.SetGeom /onbody; /t.SetGeom /plain");
  EXPECT_TRUE(this->log.Has("'/t' is the transform itself, refused"));
  EXPECT_TRUE(this->log.Has("'/onbody' lies in a space or on a body"));
  EXPECT_TRUE(this->log.Has("'/plain' has no ODE geom, refused"));
  EXPECT_EQ("none", this->Tcl("/t.GetGeom"));
  EXPECT_EQ(nullptr, t->GetGeomId());
  // Saved before SetGeom: 'SGEO' "none"; the reload holds nothing.
  const std::vector<SavedCmd> cmds = this->Save(t, "t.tcl");
  const std::vector<SavedCmd> sgeo = WithCode(cmds, SGEO);
  ASSERT_EQ(1u, sgeo.size());
  EXPECT_EQ(std::vector<std::string>{"none"}, sgeo[0].args);
  // Reloading from text gives a transform that holds nothing yet still names its class.
  zOpendeTransformGeom* copy = static_cast<zOpendeTransformGeom*>(this->Load("t.tcl", "/copy"));
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(nullptr, copy->GetGeomId());
  EXPECT_EQ("none", this->Tcl("/copy.GetGeom"));
  EXPECT_EQ("transform", this->Tcl("/copy.GetGeomClassName"));
}

TEST_F(OpendeGeomTest, ARotationSetAsAMatrixSavesAsAQuaternion) {
  zOpendeGeom* x = this->Geom("zopendeboxgeom", "/x");
  this->Tcl("/x.SetRotation 0 0 -1 0 1 0 1 0 0");
  const std::vector<SavedCmd> cmds = this->Save(x, "x.tcl");
  // No rotation code is written: the pose is saved only as SQUA.
  EXPECT_TRUE(WithCode(cmds, Z_FOURCC('S', 'R', 'O', 'T')).empty());
  const std::vector<SavedCmd> squa = WithCode(cmds, SQUA);
  ASSERT_EQ(1u, squa.size());
  ASSERT_EQ(4u, squa[0].args.size());
  const float h = std::sqrt(0.5f);
  // The saved arguments are x y z w, so entries 1 and 3 carry h for a 90-degree turn about y.
  EXPECT_NEAR(h, std::strtof(squa[0].args[1].c_str(), nullptr), 1e-5f);
  EXPECT_NEAR(h, std::strtof(squa[0].args[3].c_str(), nullptr), 1e-5f);
  ASSERT_NE(nullptr, this->Load("x.tcl", "/copy"));
  const std::vector<float> a = Nums(this->Tcl("/x.GetRotation")), b = Nums(this->Tcl("/copy.GetRotation"));
  ASSERT_EQ(9u, b.size());
  for (int i = 0; i < 9; i++) EXPECT_NEAR(a[i], b[i], 1e-5f) << i;
}

// Teardown orders: each must be clean under the sanitizers.
TEST_F(OpendeGeomTest, LifetimesOfGeomsBodiesWorldsAndTransformsInEveryOrder) {
  // The world dies before the geom on its body: ODE detaches the geom.
  this->World();
  this->Body("/b");
  this->Geom("zopendespheregeom", "/s");
  this->Tcl("/b.SetPosition 0 3 0; /s.SetBody /b");
  // Releasing the world removes the ODE body; the geom is detached and keeps its last pose, y 3.
  this->Release("/w");
  zOpendeGeom* s = static_cast<zOpendeGeom*>(this->ks->Lookup("/s"));
  EXPECT_EQ(nullptr, s->GetBodyId());
  EXPECT_EQ((std::vector<float>{0, 3, 0}), Nums(this->Tcl("/s.GetPosition")));
  // SetBody of a body whose world died is refused.
  this->Tcl("/s.SetBody /b");
  EXPECT_TRUE(this->log.Has("zOpendeSphereGeom::SetBody: '/b' has no ODE body, refused"));
  this->Release("/b");
  this->Release("/s");
  // The body dies before its geom.
  this->World();
  this->Body("/b");
  this->Geom("zopendeboxgeom", "/x");
  this->Tcl("/x.SetBody /b");
  // With the body gone first, the geom is left detached.
  this->Release("/b");
  s = static_cast<zOpendeGeom*>(this->ks->Lookup("/x"));
  EXPECT_EQ(nullptr, s->GetBodyId());
  this->Release("/x");
  this->Release("/w");
  // A transform with cleanup on dies first: its geom stays with its object.
  for (int order = 0; order < 2; order++) {
    SCOPED_TRACE(order);
    zOpendeTransformGeom* t = this->Geom<zOpendeTransformGeom>("zopendetransformgeom", "/t");
    zOpendeSphereGeom* in = this->Geom<zOpendeSphereGeom>("zopendespheregeom", "/in");
    this->Tcl("/t.SetCleanup true; /t.SetGeom /in");
    EXPECT_EQ(in->id, t->GetGeomId());
    if (order == 0) {
      this->Release("/t");
      // Even with cleanup on, the held sphere outlives the transform and still takes commands.
      in->SetRadius(2);
      EXPECT_EQ(std::vector<float>{2}, Nums(this->Tcl("/in.GetRadius")));
      this->Release("/in");
    } else {
      // The held geom dies first: the transform forgets it.
      this->Release("/in");
      // The held geom's release clears the transform's id, but the cleanup flag stays set.
      EXPECT_EQ(nullptr, t->GetGeomId());
      EXPECT_EQ("true", this->Tcl("/t.GetCleanup"));
      this->Release("/t");
    }
  }
  // Replacing the held geom with cleanup on keeps the first one alive.
  zOpendeTransformGeom* t = this->Geom<zOpendeTransformGeom>("zopendetransformgeom", "/t");
  zOpendeSphereGeom* a = this->Geom<zOpendeSphereGeom>("zopendespheregeom", "/a");
  zOpendeBoxGeom* b = this->Geom<zOpendeBoxGeom>("zopendeboxgeom", "/bx");
  // Replacing /a with /bx leaves /a alive, as its default radius 1 still reads back.
  this->Tcl("/t.SetCleanup true; /t.SetGeom /a; /t.SetGeom /bx");
  EXPECT_EQ(b->id, t->GetGeomId());
  EXPECT_EQ(std::vector<float>{1}, Nums(this->Tcl("/a.GetRadius")));
  // "none" empties the transform, and neither geom is then held by it.
  this->Tcl("/t.SetGeom none");
  EXPECT_EQ(nullptr, t->GetGeomId());
  EXPECT_EQ(nullptr, b->GetHolder());
  EXPECT_EQ(nullptr, a->GetHolder());
}

TEST_F(OpendeGeomTest, FatalAssertionsKeepTheirTexts) {
  // Threadsafe style re-runs the test binary for each death statement, so the child starts from a
  // fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  this->ks->New("zopendegeom", "/plain");
  this->Tcl("/plain.Create none");
  // A plain geom created in no space holds no id, so any pose getter asserts.
  EXPECT_DEATH(this->Tcl("/plain.GetPosition"), ZTEST_ASSERT_BANNER "\nexpression: this->id && \"zOpendeGeom::id not valid!\"");
  this->ks->New("zopendespheregeom", "/s");
  // This sphere was never created, so setters, getters and saving all hit the id assertion.
  EXPECT_DEATH(this->Tcl("/s.SetRadius 2"),
               ZTEST_ASSERT_BANNER "\nexpression: this->id && \"zOpendeSphereGeom::id not valid!\"");
  EXPECT_DEATH(this->Tcl("/s.GetPosition"),
               ZTEST_ASSERT_BANNER "\nexpression: this->id && \"zOpendeSphereGeom::id not valid!\"");
  zRoot* s = this->ks->Lookup("/s");
  EXPECT_DEATH(s->SaveAs("test:never.tcl"), "zOpendeSphereGeom::id not valid!");
  this->Tcl("/s.Create none");
  // Create may run only once: the second call asserts that the id is still 0.
  EXPECT_DEATH(this->Tcl("/s.Create none"), ZTEST_ASSERT_BANNER "\nexpression: 0 == this->id");
  this->World();
  // /w is a world, not a body, so SetBody dies.
  EXPECT_DEATH(this->Tcl("/s.SetBody /w"), "body in call to zOpendeGeom::SetBody\\(\\) is invalid!");
  this->ks->New("zopendetransformgeom", "/t");
  this->Tcl("/t.Create none");
  // SetGeom with a non-geom object dies with a message naming zopendegeom.
  EXPECT_DEATH(this->Tcl("/t.SetGeom /w"), "zopendegeom");
  this->ks->New("zopendeboxgeom", "/x");
  // A space path that names nothing leaves the space reference invalid, while a world given as the
  // space dies with a message naming zopendespace.
  EXPECT_DEATH(this->Tcl("/x.Create /nothing"), ZTEST_ASSERT_BANNER "\nexpression: this->ref_Space.isvalid\\(\\)");
  EXPECT_DEATH(this->Tcl("/x.Create /w"), "zopendespace");
}
