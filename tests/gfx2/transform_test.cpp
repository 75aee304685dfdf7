// Transforms of the graphics server: the derived matrices after sequences of
// sets, pushes and pops, the stacks, and the read-only types.
#include <algorithm>
#include <array>
#include <vector>

#include "gfx_fixture.h"

namespace gfxtest {
namespace {

typedef zGfxServer2 G;

// Invertible test matrices with rotation, translation and scale, all different.
matrix44 Palette(int i) {
  // A default-constructed matrix is the identity, and each case applies its operations to it in
  // order.
  matrix44 m;
  switch (i) {
    case 0:  // identity
      break;
    case 1:
      m.RotateY(0.5f);
      m.Translate(vector3(1.0f, 2.0f, 3.0f));
      break;
    case 2:
      m.RotateX(-0.3f);
      m.Translate(vector3(0.0f, 0.0f, -10.0f));
      break;
    case 3:
      m.Scale(vector3(2.0f, 0.5f, 1.5f));
      m.RotateZ(1.1f);
      m.Translate(vector3(-4.0f, 1.0f, 0.5f));
      break;
    case 4: {
      // Index 4 is the projection matrix of a zCamera2, which gives the palette one non-affine
      // matrix.
      zCamera2 cam(50.0f, 1.5f, 0.5f, 300.0f);
      m = cam.GetProjection();
      break;
    }
    case 5:
      m.RotateX(0.7f);
      m.RotateY(-1.2f);
      m.Translate(vector3(0.0f, 5.0f, 2.0f));
      break;
  }
  return m;
}

::testing::AssertionResult Near(const char* what, const matrix44& expected, const matrix44& actual) {
  // The tolerance is relative: 1e-4 × (1 + |e|), so an expected −10 allows a difference of 0.0011.
  // The result names the first element outside the tolerance.
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      const float e = expected.m[r][c];
      const float tol = 1e-4f * (1.0f + (e < 0 ? -e : e));
      const float d = e - actual.m[r][c];
      if (d > tol || d < -tol) {
        return ::testing::AssertionFailure() << what << " differs at [" << r << "][" << c << "]: expected " << e
                                             << ", got " << actual.m[r][c];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

matrix44 Inverse(const matrix44& m) {
  // Works on a copy because Invert changes its matrix in place.
  matrix44 r = m;
  r.Invert();
  return r;
}

enum Op { Set, Push, Pop };
struct Step {
  Op op;
  G::TransformType type;
  // Ignored for Pop.
  int matrix;  // palette index for Set and Push
};
struct Case {
  const char* name;
  std::vector<Step> steps;
  // Expected palette index of Model, View, Projection, Light afterwards.
  int model, view, proj, light;
  // Expected stack depth of Model, View, Projection, Light afterwards.
  std::array<int, 4> depth;
};

// The four settable types, in the same order as Case's model, view, proj and light fields and its
// depth array.
const G::TransformType kSetTypes[4] = {G::Model, G::View, G::Projection, G::Light};

class TransformTest : public GfxTest {
 protected:
  // Every derived matrix must follow from the four set matrices.
  void CheckDerived(const char* name, int model, int view, int proj, int light) {
    SCOPED_TRACE(name);
    // Vectors are rows multiplied on the left, so M * V applies the model first and then the view,
    // as the point test further down shows.
    const matrix44 M = Palette(model), V = Palette(view), P = Palette(proj), L = Palette(light);
    EXPECT_TRUE(Near("Model", M, gfx->GetTransform(G::Model)));
    EXPECT_TRUE(Near("View", V, gfx->GetTransform(G::View)));
    EXPECT_TRUE(Near("Projection", P, gfx->GetTransform(G::Projection)));
    EXPECT_TRUE(Near("Light", L, gfx->GetTransform(G::Light)));
    EXPECT_TRUE(Near("InvModel", Inverse(M), gfx->GetTransform(G::InvModel)));
    EXPECT_TRUE(Near("InvView", Inverse(V), gfx->GetTransform(G::InvView)));
    EXPECT_TRUE(Near("ModelView", M * V, gfx->GetTransform(G::ModelView)));
    EXPECT_TRUE(Near("InvModelView", Inverse(M * V), gfx->GetTransform(G::InvModelView)));
    EXPECT_TRUE(Near("ViewProjection", V * P, gfx->GetTransform(G::ViewProjection)));
    EXPECT_TRUE(Near("ModelViewProjection", M * V * P, gfx->GetTransform(G::ModelViewProjection)));
    EXPECT_TRUE(Near("ModelLight", M * L, gfx->GetTransform(G::ModelLight)));
    // This is L times the inverse of M, not the inverse of ModelLight: its translation row is the
    // light's origin expressed in model space.
    EXPECT_TRUE(Near("InvModelLight", L * Inverse(M), gfx->GetTransform(G::InvModelLight)));
  }
};

TEST_F(TransformTest, DerivedMatricesAndStackDepthsFollowEverySequence) {
  // A Push makes its matrix current and adds one to that type's depth, and a Pop restores the
  // previous matrix. For example, in "stacks are per type", Light pushes 5, then 2, then pops,
  // ending on 5 with depth 1, while the View stack stays untouched at depth 0.
  const std::vector<Case> cases = {
      {"nothing set: all identity", {}, 0, 0, 0, 0, {0, 0, 0, 0}},
      {"model only", {{Set, G::Model, 1}}, 1, 0, 0, 0, {0, 0, 0, 0}},
      {"view only", {{Set, G::View, 2}}, 0, 2, 0, 0, {0, 0, 0, 0}},
      {"projection only", {{Set, G::Projection, 4}}, 0, 0, 4, 0, {0, 0, 0, 0}},
      {"light only", {{Set, G::Light, 5}}, 0, 0, 0, 5, {0, 0, 0, 0}},
      {"all four, model first",
       {{Set, G::Model, 1}, {Set, G::View, 2}, {Set, G::Projection, 4}, {Set, G::Light, 5}},
       1, 2, 4, 5, {0, 0, 0, 0}},
      {"all four, projection and light first",
       {{Set, G::Projection, 4}, {Set, G::Light, 5}, {Set, G::View, 2}, {Set, G::Model, 3}},
       3, 2, 4, 5, {0, 0, 0, 0}},
      {"model replaced after light",
       {{Set, G::Light, 5}, {Set, G::Model, 1}, {Set, G::View, 2}, {Set, G::Model, 3}},
       3, 2, 0, 5, {0, 0, 0, 0}},
      {"push model keeps the pushed one current",
       {{Set, G::Model, 1}, {Set, G::View, 2}, {Set, G::Projection, 4}, {Push, G::Model, 3}},
       3, 2, 4, 0, {1, 0, 0, 0}},
      {"push then pop restores model and its derivations",
       {{Set, G::Model, 1}, {Set, G::View, 2}, {Set, G::Light, 5}, {Push, G::Model, 3}, {Pop, G::Model, 0}},
       1, 2, 0, 5, {0, 0, 0, 0}},
      {"view pushed twice, popped once",
       {{Set, G::View, 1}, {Push, G::View, 2}, {Push, G::View, 3}, {Set, G::Projection, 4}, {Pop, G::View, 0}},
       0, 2, 4, 0, {0, 1, 0, 0}},
      {"stacks are per type",
       {{Push, G::Model, 1}, {Push, G::Projection, 4}, {Push, G::Light, 5}, {Push, G::Light, 2}, {Pop, G::Light, 0}},
       1, 0, 4, 5, {1, 0, 1, 1}},
      {"four pushes and four pops restore the first",
       {{Set, G::Model, 5},
        {Push, G::Model, 1},
        {Push, G::Model, 2},
        {Push, G::Model, 3},
        {Push, G::Model, 4},
        {Pop, G::Model, 0},
        {Pop, G::Model, 0},
        {Pop, G::Model, 0},
        {Pop, G::Model, 0}},
       5, 0, 0, 0, {0, 0, 0, 0}},
  };
  // The cases share one server, so each starts by popping every stack empty and setting the
  // identity. SetTransform does not change the depth.
  for (const Case& c : cases) {
    // Start each case from identities again.
    for (G::TransformType t : kSetTypes) {
      while (gfx->GetTransformStackDepth(t) > 0) gfx->PopTransform(t);
      gfx->SetTransform(t, matrix44());
    }
    for (const Step& s : c.steps) {
      switch (s.op) {
        case Set:
          gfx->SetTransform(s.type, Palette(s.matrix));
          break;
        case Push:
          gfx->PushTransform(s.type, Palette(s.matrix));
          break;
        case Pop:
          gfx->PopTransform(s.type);
          break;
      }
    }
    CheckDerived(c.name, c.model, c.view, c.proj, c.light);
    for (int i = 0; i < 4; i++) EXPECT_EQ(c.depth[i], gfx->GetTransformStackDepth(kSetTypes[i])) << c.name << " " << i;
  }
}

// PopTransform returns the matrix it restored, here the one set before the push.
TEST_F(TransformTest, PopReturnsTheRestoredMatrix) {
  gfx->SetTransform(G::View, Palette(2));
  gfx->PushTransform(G::View, Palette(3));
  EXPECT_TRUE(Near("popped", Palette(2), gfx->PopTransform(G::View)));
}

// The group logic: a set recomputes only the derived matrices of its groups,
// seen through marker values planted in the others.
TEST_F(TransformTest, OnlyTheTouchedGroupsAreRecomputed) {
  // A uniform scale by 9 is planted in every derived slot; a slot that still holds it afterwards
  // was not recomputed by the set.
  matrix44 marker;
  marker.Scale(vector3(9.0f, 9.0f, 9.0f));
  const G::TransformType derived[] = {G::InvModel,       G::InvView,    G::ModelView,
                                      G::InvModelView,   G::ViewProjection, G::ModelViewProjection,
                                      G::ModelLight,     G::InvModelLight};
  struct Case {
    G::TransformType set;
    std::vector<G::TransformType> recomputed;
  };
  // A set of Model refreshes six derived matrices, View five, Projection two and Light two.
  // Texture and Shadow types feed none of them.
  const std::vector<Case> cases = {
      {G::Model, {G::InvModel, G::ModelView, G::InvModelView, G::ModelViewProjection, G::ModelLight, G::InvModelLight}},
      {G::View, {G::InvView, G::ModelView, G::InvModelView, G::ViewProjection, G::ModelViewProjection}},
      {G::Projection, {G::ViewProjection, G::ModelViewProjection}},
      {G::Light, {G::ModelLight, G::InvModelLight}},
      {G::Texture0, {}},
      {G::Texture3, {}},
      {G::Shadow, {}},
  };
  for (const Case& c : cases) {
    // The markers are planted again for each case, so one case's recomputation cannot hide
    // another's.
    for (G::TransformType t : derived) gfx->Plant(t, marker);
    gfx->SetTransform(c.set, Palette(3));
    EXPECT_TRUE(Near("stored", Palette(3), gfx->GetTransform(c.set))) << c.set;
    for (G::TransformType t : derived) {
      const bool expectRecomputed =
          std::find(c.recomputed.begin(), c.recomputed.end(), t) != c.recomputed.end();
      EXPECT_EQ(expectRecomputed, gfx->GetTransform(t) != marker) << "set " << c.set << ", derived " << t;
    }
  }
}

// What the derived matrices mean for points: model space to view space and
// back, and the light's position seen from model space.
TEST_F(TransformTest, DerivedMatricesMoveWorldPointsAsExpected) {
  // Model moves by +1 in x, view by −5 in z and the light by +3 in y. The model origin lands at
  // (1, 0, −5) in view space, the eye at (−1, 0, 5) in model space, and the light at (−1, 3, 0) in
  // model space.
  matrix44 model;
  model.Translate(vector3(1.0f, 0.0f, 0.0f));
  matrix44 view;
  view.Translate(vector3(0.0f, 0.0f, -5.0f));
  matrix44 light;
  light.Translate(vector3(0.0f, 3.0f, 0.0f));
  gfx->SetTransform(G::Model, model);
  gfx->SetTransform(G::View, view);
  gfx->SetTransform(G::Light, light);

  const vector3 inView = vector3(0.0f, 0.0f, 0.0f) * gfx->GetTransform(G::ModelView);
  EXPECT_FLOAT_EQ(1.0f, inView.x);
  EXPECT_FLOAT_EQ(-5.0f, inView.z);
  const vector3 back = inView * gfx->GetTransform(G::InvModelView);
  EXPECT_NEAR(0.0f, back.x, 1e-6f);
  EXPECT_NEAR(0.0f, back.z, 1e-6f);
  // The camera sits at the origin of view space: InvModelView row 3 is the eye in model space.
  const vector3 eye = gfx->GetTransform(G::InvModelView).Position();
  EXPECT_FLOAT_EQ(-1.0f, eye.x);
  EXPECT_FLOAT_EQ(5.0f, eye.z);
  // InvModelLight row 3 is the light position in model space.
  const vector3 lightPos = gfx->GetTransform(G::InvModelLight).Position();
  EXPECT_FLOAT_EQ(-1.0f, lightPos.x);
  EXPECT_FLOAT_EQ(3.0f, lightPos.y);
}

TEST_F(TransformTest, SingularModelLeavesItsInverseUninverted) {
  // Scaling y by 0 makes the matrix singular. The test expects InvModel to hold the model matrix
  // as it was set.
  matrix44 flat;
  flat.Scale(vector3(1.0f, 0.0f, 1.0f));
  flat.Translate(vector3(2.0f, 0.0f, 0.0f));
  gfx->SetTransform(G::Model, flat);
  EXPECT_TRUE(Near("InvModel", flat, gfx->GetTransform(G::InvModel)));
}

TEST_F(TransformTest, ProtocolViolationsAreFatal) {
  // Derived types are read-only, and NumTransformTypes is out of range.
  EXPECT_DEATH(gfx->SetTransform(G::ModelView, matrix44()),
               "zGfxServer2::SetTransform\\(\\) Trying to set read-only transform type!");
  EXPECT_DEATH(gfx->SetTransform(G::NumTransformTypes, matrix44()),
               std::string(kAssertBanner) + "\nexpression: type < NumTransformTypes");
  // A pop on an empty stack asserts.
  EXPECT_DEATH(gfx->PopTransform(G::Model), kAssertBanner);
  // The fifth push on one type asserts. Together with the four-push case above, this shows exactly
  // four pushes fit on a stack.
  EXPECT_DEATH(
      {
        for (int i = 0; i < 5; i++) gfx->PushTransform(G::Model, matrix44());
      },
      std::string(kAssertBanner) + "\nexpression: this->transformTopOfStack\\[type\\] < MaxTransformStackDepth");
}

}  // namespace
}  // namespace gfxtest
