// The wrapper server: the surface table (names, mode bits by name, values,
// refusals and fatal misuse), the instance and ODE's set-up staying paired
// with its close.
#include <cfloat>
#include <cstring>

#include "common/assertbanner.h"
#include "opende/zopendeserver.h"
#include "opende_fixture.h"

namespace {

// Adds only a helper that makes a server with a surface table; the kernel, the Tcl runner, the log
// and Release used below come from the OpendeTest base.
class ServerTest : public OpendeTest {
 protected:
  // A server at /srv with a table of `n` entries.
  zOpendeServer* Table(int n) {
    // BeginSurfaces sizes the table and EndSurfaces is not called here, so each test can keep
    // naming entries and setting values.
    this->Tcl("new zopendeserver /srv; /srv.BeginSurfaces " + std::to_string(n));
    return static_cast<zOpendeServer*>(this->ks->Lookup("/srv"));
  }
};

}  // namespace

TEST_F(ServerTest, ParametersStoreTheirValuesAndNamedModeBits) {
  zOpendeServer* srv = this->Table(1);
  const dSurfaceParameters* p = srv->GetSurface(0);
  ASSERT_NE(nullptr, p);
  // A new entry is all zero.
  const dSurfaceParameters zero{};
  // Compared byte for byte with a value-initialised struct, so the mode and every parameter of a
  // new entry start at zero.
  EXPECT_EQ(0, std::memcmp(&zero, p, sizeof(zero)));
  // Each row names a Tcl parameter, the value to send, the dSurfaceParameters member it must land
  // in and the one mode bit it must set; mu sets none (0), and bounce and bvel share
  // dContactBounce.
  const struct {
    const char* name;
    float value;
    const dReal dSurfaceParameters::*field;
    int bit;
  } rows[] = {
      {"mu", 0.5f, &dSurfaceParameters::mu, 0},
      {"mu2", 0.25f, &dSurfaceParameters::mu2, dContactMu2},
      {"cfm", 0.01f, &dSurfaceParameters::soft_cfm, dContactSoftCFM},
      {"erp", 0.2f, &dSurfaceParameters::soft_erp, dContactSoftERP},
      {"bounce", 0.3f, &dSurfaceParameters::bounce, dContactBounce},
      {"bvel", 0.1f, &dSurfaceParameters::bounce_vel, dContactBounce},
      {"motion1", 1.5f, &dSurfaceParameters::motion1, dContactMotion1},
      {"motion2", 2.5f, &dSurfaceParameters::motion2, dContactMotion2},
      {"slip1", 0.125f, &dSurfaceParameters::slip1, dContactSlip1},
      {"slip2", 0.0625f, &dSurfaceParameters::slip2, dContactSlip2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The mode is cleared before each row, so the check below sees the bit of this parameter alone
    // and not the OR of the earlier rows.
    srv->GetSurface(0)->mode = 0;
    // std::to_string writes six decimals, e.g. 0.0625 as "0.062500", and EXPECT_FLOAT_EQ then
    // compares within 4 ULPs after the dReal is cast back to float.
    this->Tcl(std::string("/srv.SetSurfParam 0 ") + r.name + " " + std::to_string(r.value));
    // p was taken before the loop and still points at entry 0, which SetSurfParam writes in place.
    EXPECT_FLOAT_EQ(r.value, (float)(p->*r.field));
    EXPECT_EQ(r.bit, p->mode);
  }
}

// A negative friction is stored as FLT_MAX: mu -1 sets no bit, mu2 -3 still sets dContactMu2, and
// mu 0 stays zero.
TEST_F(ServerTest, NegativeFrictionIsInfiniteAndLeavesTheMode) {
  zOpendeServer* srv = this->Table(1);
  const dSurfaceParameters* p = srv->GetSurface(0);
  this->Tcl("/srv.SetSurfParam 0 mu -1");
  // The literal and FLT_MAX are both checked, so the stored value is the largest finite float
  // converted to dReal.
  EXPECT_EQ((dReal)3.4028235e38f, p->mu);
  EXPECT_EQ((dReal)FLT_MAX, p->mu);
  EXPECT_EQ(0, p->mode);
  this->Tcl("/srv.SetSurfParam 0 mu 0");
  EXPECT_EQ(0, p->mu);
  this->Tcl("/srv.SetSurfParam 0 mu2 -3");
  EXPECT_EQ((dReal)FLT_MAX, p->mu2);
  EXPECT_EQ(dContactMu2, p->mode);
}

// Entry 0 gets both approximations one by one, entry 1 the single name approxfboth, and entry 2 a
// direction flag plus two parameters that share one bit.
TEST_F(ServerTest, FlagsOrTheirBitsAndTheTwoApproximationsMakeBoth) {
  zOpendeServer* srv = this->Table(3);
  this->Tcl(
      "/srv.EnableSurfParam 0 approxfdir1; /srv.EnableSurfParam 0 approxfdir2\n"
      "/srv.EnableSurfParam 1 approxfboth\n"
      "/srv.EnableSurfParam 2 fdir1; /srv.SetSurfParam 2 bounce 0.5; /srv.SetSurfParam 2 bvel 0.2\n");
  // approxfdir1 followed by approxfdir2 ORs up to the same mode that approxfboth gives in one
  // call.
  EXPECT_EQ(srv->GetSurface(1)->mode, srv->GetSurface(0)->mode);
  EXPECT_EQ(dContactApprox1_1 | dContactApprox1_2, srv->GetSurface(1)->mode);
  // bounce and bvel both set dContactBounce, so the mode holds it once, beside dContactFDir1.
  EXPECT_EQ(dContactFDir1 | dContactBounce, srv->GetSurface(2)->mode);
}

TEST_F(ServerTest, NamesAreFoundFromTheLowestIndex) {
  this->Table(4);
  // ice is given to entries 0 and 2; the lookup scans upwards from entry 0, so it answers 0.
  this->Tcl("/srv.AddSurface 0 ice; /srv.AddSurface 1 mud; /srv.AddSurface 2 ice; /srv.EndSurfaces");
  EXPECT_EQ("0", this->Tcl("/srv.GetSurfaceIndex ice"));
  EXPECT_EQ("1", this->Tcl("/srv.GetSurfaceIndex mud"));
  // Names are matched case-sensitively: Mud does not find mud, and any unmatched name answers -1.
  EXPECT_EQ("-1", this->Tcl("/srv.GetSurfaceIndex Mud"));
  EXPECT_EQ("-1", this->Tcl("/srv.GetSurfaceIndex rock"));
  // The table stays usable after EndSurfaces.
  this->Tcl("/srv.AddSurface 3 rock");
  EXPECT_EQ("3", this->Tcl("/srv.GetSurfaceIndex rock"));
}

TEST_F(ServerTest, SizesAndIndicesOutsideTheTableAreRefused) {
  this->Tcl("new zopendeserver /srv");
  zOpendeServer* srv = static_cast<zOpendeServer*>(this->ks->Lookup("/srv"));
  // Only 1 to MaxSurfaces is accepted; 0, a negative size and one past the maximum each leave the
  // count at zero and log the allowed range.
  for (int n : {0, -1, zOpendeServer::MaxSurfaces + 1}) {
    this->Tcl("/srv.BeginSurfaces " + std::to_string(n));
    EXPECT_EQ(0, srv->GetNumSurfaces()) << n;
  }
  EXPECT_NE(std::string::npos, this->log.text.find("1 to 1024 allowed, refused")) << this->log.text;
  // 1024 is accepted, so the upper end is inclusive and the entries run 0..1023.
  this->Tcl("/srv.BeginSurfaces 1024");
  EXPECT_EQ(1024, srv->GetNumSurfaces());
  this->log.text.clear();
  // 1024 lies one past the last entry, -1 before the first and 2000 far beyond; each is only
  // logged and writes nothing, as the lookup of "far" at the end shows.
  this->Tcl("/srv.AddSurface 1024 far; /srv.AddSurface -1 before; /srv.SetSurfParam 2000 mu 1");
  this->Tcl("/srv.EnableSurfParam -5 fdir1");
  EXPECT_EQ(nullptr, srv->GetSurface(1024));
  EXPECT_NE(std::string::npos, this->log.text.find("AddSurface: entry 1024 outside 0..1023")) << this->log.text;
  EXPECT_NE(std::string::npos, this->log.text.find("SetSurfaceParam: entry 2000")) << this->log.text;
  EXPECT_NE(std::string::npos, this->log.text.find("EnableSurfaceParam: entry -5")) << this->log.text;
  EXPECT_EQ("-1", this->Tcl("/srv.GetSurfaceIndex far"));
}

TEST_F(ServerTest, MisuseIsFatalWithItsTexts) {
  // The threadsafe style re-runs the test in a child process up to each death statement, so every
  // fatal call starts from the same set-up.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  this->Tcl("new zopendeserver /srv");
  // Without BeginSurfaces, a lookup and a naming call both die on the same assertion.
  EXPECT_DEATH(this->Tcl("/srv.GetSurfaceIndex ice"), ZTEST_ASSERT_BANNER "\nexpression: this->inBeginSurfaces");
  EXPECT_DEATH(this->Tcl("/srv.AddSurface 0 ice"), ZTEST_ASSERT_BANNER "\nexpression: this->inBeginSurfaces");
  this->Tcl("/srv.BeginSurfaces 1");
  EXPECT_DEATH(this->Tcl("/srv.BeginSurfaces 1"), ZTEST_ASSERT_BANNER "\nexpression: !this->inBeginSurfaces");
  // Unknown parameter names, here fdir2 and upper-case MU, are fatal, unlike out-of-range indices,
  // which are only logged.
  EXPECT_DEATH(this->Tcl("/srv.EnableSurfParam 0 fdir2"), "zOpendeServer::EnableSurfaceParam\\(\\) - unrecognized param fdir2");
  EXPECT_DEATH(this->Tcl("/srv.SetSurfParam 0 MU 1"), "zOpendeServer::SetSurfaceParam\\(\\) - unrecognized param MU");
}

// zOpendeUse counts the holders of ODE's set-up; the server holds one use of its own, so releasing
// it drops the count by one while ODE stays set up for the remaining holder.
TEST_F(ServerTest, TheServerPairsItsCloseWithItsOwnInit) {
  // Another user of ODE (the entity physics, say) keeps using collision after the server goes.
  const int before = zOpendeUse::GetUseCount();
  // Lives until the end of the test and is the holder that keeps collision working after the
  // server is released.
  zOpendeUse other;
  this->Tcl("new zopendeserver /srv");
  // Two more: one for `other`, one taken by the new server.
  EXPECT_EQ(before + 2, zOpendeUse::GetUseCount());
  this->Release("/srv");
  EXPECT_EQ(before + 1, zOpendeUse::GetUseCount());
  // Created in no space, so nothing else owns them and they are destroyed by hand at the end.
  dGeomID sphere = zOpendeLayer::CreateSphere(nullptr, 1.0f);
  dGeomID plane = zOpendeLayer::CreatePlane(nullptr, 0, 1, 0, 0);
  // The plane 0 1 0 0 is y = 0; a unit sphere centred at y = 0.5 reaches 0.5 below it, giving one
  // contact of depth 1 - 0.5 = 0.5.
  zOpendeLayer::GeomSetPosition(sphere, vector3(0, 0.5f, 0));
  dContactGeom c[2];
  EXPECT_EQ(1, zOpendeLayer::Collide(sphere, plane, 2, c, (int)sizeof(dContactGeom)));
  EXPECT_NEAR(0.5, c[0].depth, 1e-6);
  zOpendeLayer::GeomDestroy(sphere);
  zOpendeLayer::GeomDestroy(plane);
}

// Only the first server becomes the instance: the second logs and stays out, releasing it leaves
// /a in place, and releasing /a leaves no instance.
TEST_F(ServerTest, OnlyTheFirstServerIsTheInstance) {
  this->Tcl("new zopendeserver /a; new zopendeserver /b");
  EXPECT_EQ(this->ks->Lookup("/a"), zOpendeServer::Instance());
  EXPECT_NE(std::string::npos, this->log.text.find("a server exists already")) << this->log.text;
  this->Release("/b");
  EXPECT_EQ(this->ks->Lookup("/a"), zOpendeServer::Instance());
  this->Release("/a");
  EXPECT_EQ(nullptr, zOpendeServer::Instance());
}
