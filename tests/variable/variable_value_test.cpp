// zVariable and zVariableContext: construction, copies, typed access, lookup by handle.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <cstring>

#include "variable/zvariable.h"
#include "variable/zvariablecontext.h"

namespace {

using ztest::kAssertBanner;

// A default-constructed variable has no handle, type Void and a float4 of all zeros, so code
// reading the raw value of a fresh variable sees zeros.
TEST(Variable, NewVariableIsUnsetVoid) {
  zVariable v;
  EXPECT_EQ(zVariable::InvalidHandle, v.GetHandle());
  // The test pins InvalidHandle to -1, so handles from 0 up are the valid ones, and a lookup of -1
  // must never match a stored variable.
  EXPECT_EQ(-1, zVariable::InvalidHandle);
  EXPECT_EQ(zVariable::Void, v.GetType());
  float4 raw = v.GetRawFloat4();
  EXPECT_EQ(0.0f, raw.x);
  EXPECT_EQ(0.0f, raw.y);
  EXPECT_EQ(0.0f, raw.z);
  EXPECT_EQ(0.0f, raw.w);
}

// The numbers are checked one by one because anything that stores or compares a type as a plain
// number depends on them staying fixed.
TEST(Variable, TypeNumbersAreStable) {
  EXPECT_EQ(0, zVariable::Void);
  EXPECT_EQ(1, zVariable::Int);
  EXPECT_EQ(2, zVariable::Float);
  EXPECT_EQ(3, zVariable::Float4);
  EXPECT_EQ(4, zVariable::String);
  EXPECT_EQ(5, zVariable::Object);
  EXPECT_EQ(6, zVariable::ZolObj);
  EXPECT_EQ(7, zVariable::Matrix);
  EXPECT_EQ(9, zVariable::Vector4);
}

TEST(Variable, ConstructorsSetHandleTypeAndValue) {
  int dummy = 0;
  zVariable i(1, 42);
  zVariable f(2, 1.5f);
  // The string constructor keeps its own copy of the text, as the copy tests below rely on.
  zVariable s(3, "hello");
  zVariable o(4, static_cast<void*>(&dummy));
  zVariable f4(5, float4{1, 2, 3, 4});
  zVariable v4(6, vector4(5, 6, 7, 8));

  EXPECT_EQ(zVariable::Int, i.GetType());
  EXPECT_EQ(1, i.GetHandle());
  EXPECT_EQ(42, i.GetInt());
  EXPECT_EQ(zVariable::Float, f.GetType());
  EXPECT_EQ(1.5f, f.GetFloat());
  EXPECT_EQ(zVariable::String, s.GetType());
  EXPECT_STREQ("hello", s.GetString());
  EXPECT_EQ(zVariable::Object, o.GetType());
  EXPECT_EQ(&dummy, o.GetObj());
  EXPECT_EQ(zVariable::Float4, f4.GetType());
  EXPECT_EQ(3.0f, f4.GetFloat4().z);
  EXPECT_EQ(zVariable::Vector4, v4.GetType());
  EXPECT_EQ(8.0f, v4.GetVector4().w);
}

// A null string is kept as null rather than turned into empty text, and copying such a variable
// must not touch the null pointer.
TEST(Variable, StringConstructorWithNullKeepsNull) {
  zVariable s(0, static_cast<const char*>(nullptr));
  EXPECT_EQ(zVariable::String, s.GetType());
  EXPECT_EQ(nullptr, s.GetString());
  zVariable copy(s);
  EXPECT_EQ(nullptr, copy.GetString());
}

TEST(Variable, CopiesOwnTheirStringAndMatrix) {
  zVariable s(7, "first");
  zVariable sCopy(s);
  EXPECT_EQ(7, sCopy.GetHandle());
  // A copy gets its own buffer, so the two pointers differ and changing the source text later
  // leaves the copy's text as it was.
  EXPECT_NE(s.GetString(), sCopy.GetString());
  s.SetString("changed");
  EXPECT_STREQ("first", sCopy.GetString());

  matrix44 m;
  m.m[3][0] = 10.0f;
  zVariable mv(8, m);
  zVariable mCopy(mv);
  ASSERT_NE(nullptr, mCopy.GetMatrix());
  EXPECT_NE(mv.GetMatrix(), mCopy.GetMatrix());
  EXPECT_EQ(10.0f, mCopy.GetMatrix()->m[3][0]);
  matrix44 m2;
  // A default matrix44 has 0 at m[3][0] and 1 on the diagonal, so after this the source reads 0
  // there while the copy's own matrix still reads 10.
  mv.SetMatrix(m2);
  EXPECT_EQ(10.0f, mCopy.GetMatrix()->m[3][0]);
  EXPECT_EQ(0.0f, mv.GetMatrix()->m[3][0]);
}

TEST(Variable, AssignmentReplacesOwnedValueOfAnyType) {
  // assignment frees the target's string and takes the source's type
  zVariable target(1, "old text");
  zVariable src(2, 3.25f);
  target = src;
  EXPECT_EQ(2, target.GetHandle());
  EXPECT_EQ(zVariable::Float, target.GetType());
  EXPECT_EQ(3.25f, target.GetFloat());

  zVariable mtarget(3, matrix44());
  mtarget = zVariable(4, "new");
  EXPECT_EQ(zVariable::String, mtarget.GetType());
  EXPECT_STREQ("new", mtarget.GetString());

  // Assigning through a reference to itself must keep the string; freeing the old value before
  // copying would lose the text being copied.
  zVariable& self = mtarget;
  mtarget = self;
  EXPECT_STREQ("new", mtarget.GetString());
}

TEST(Variable, SetStringAcceptsItsOwnText) {
  zVariable s(0, "abc");
  // The pointer passed in is the variable's own buffer, so SetString must copy the text before it
  // frees the old one.
  s.SetString(s.GetString());
  EXPECT_STREQ("abc", s.GetString());
}

TEST(Variable, SetTypeDropsTheOldValue) {
  zVariable s(0, "text");
  // SetType frees the string, zeroes the value and keeps the handle; the handle check below
  // confirms it stays 0.
  s.SetType(zVariable::Int);
  EXPECT_EQ(zVariable::Int, s.GetType());
  EXPECT_EQ(0, s.GetInt());
  s.SetInt(5);
  EXPECT_EQ(5, s.GetInt());
  EXPECT_EQ(0, s.GetHandle());

  zVariable m(1, matrix44());
  // Even setting the same Matrix type drops the stored matrix, leaving GetMatrix null until
  // SetMatrix stores a new one.
  m.SetType(zVariable::Matrix);
  EXPECT_EQ(nullptr, m.GetMatrix());
  m.SetMatrix(matrix44());
  ASSERT_NE(nullptr, m.GetMatrix());
  EXPECT_EQ(1.0f, m.GetMatrix()->m[2][2]);
}

TEST(Variable, ZolObjAndRawCopyAsIs) {
  zVariable z;
  z.SetType(zVariable::ZolObj);
  // The pointer is never dereferenced; the test only checks that a copy carries the same pointer
  // value.
  zObject* fake = reinterpret_cast<zObject*>(0x1000);
  z.SetZolObj(fake);
  zVariable zc(z);
  EXPECT_EQ(fake, zc.GetZolObj());
}

TEST(Variable, SetHandleOnlyOnceAndOnlyValid) {
  zVariable v;
  v.SetHandle(3);
  EXPECT_EQ(3, v.GetHandle());
  // A handle can be set only once, so the second SetHandle asserts; setting InvalidHandle asserts
  // even on a fresh variable.
  EXPECT_DEATH(v.SetHandle(4), kAssertBanner);
  zVariable w;
  EXPECT_DEATH(w.SetHandle(zVariable::InvalidHandle), kAssertBanner);
}

TEST(VariableDeathTest, AccessorOfAnotherTypeIsFatal) {
  zVariable i(0, 1);
  // Each typed getter and setter asserts that the stored type matches, and the assert message
  // names the expected type.
  EXPECT_DEATH(i.GetFloat(), "expression: Float == this->type");
  EXPECT_DEATH(i.SetString("x"), "expression: String == this->type");
  zVariable v;
  EXPECT_DEATH(v.SetInt(1), "expression: Int == this->type");
  zVariable s(0, "x");
  EXPECT_DEATH(s.SetString(nullptr), kAssertBanner);
}

TEST(VariableContext, AddFindAndIndex) {
  zVariableContext ctx;
  EXPECT_EQ(0, ctx.GetNumVariables());
  // On an empty context, a handle lookup returns null instead of failing.
  EXPECT_EQ(nullptr, ctx.GetVariable(0));

  // more than the initial room of 4, so the context grows
  for (int h = 0; h < 10; h++) ctx.AddVariable(zVariable(h, h * 10));
  ASSERT_EQ(10, ctx.GetNumVariables());
  for (int h = 0; h < 10; h++) {
    zVariable* v = ctx.GetVariable(h);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(h * 10, v->GetInt());
    // The handles were added as 0 to 9 in order, so here an index and a handle are the same
    // number; in general they need not be.
    EXPECT_EQ(h, ctx.GetVariableAt(h).GetHandle());
  }
  EXPECT_EQ(nullptr, ctx.GetVariable(10));
  EXPECT_EQ(nullptr, ctx.GetVariable(zVariable::InvalidHandle));
}

TEST(VariableContext, SetThroughHandleChangesTheStoredVariable) {
  zVariableContext ctx;
  ctx.AddVariable(zVariable(5, "a"));
  ctx.AddVariable(zVariable(6, 1.0f));
  ctx.GetVariable(5)->SetString("b");
  ctx.GetVariable(6)->SetFloat(2.0f);
  EXPECT_STREQ("b", ctx.GetVariableAt(0).GetString());
  EXPECT_EQ(2.0f, ctx.GetVariableAt(1).GetFloat());
}

TEST(VariableContext, AddStoresACopy) {
  zVariableContext ctx;
  zVariable s(1, "original");
  ctx.AddVariable(s);
  s.SetString("changed");
  EXPECT_STREQ("original", ctx.GetVariable(1)->GetString());
}

// AddVariable does not check for an existing handle: the count grows to 2 and GetVariable returns
// the earlier entry, which holds 1.
TEST(VariableContext, DuplicateHandleIsAppendedAndFirstIsFound) {
  zVariableContext ctx;
  ctx.AddVariable(zVariable(2, 1));
  ctx.AddVariable(zVariable(2, 2));
  EXPECT_EQ(2, ctx.GetNumVariables());
  EXPECT_EQ(1, ctx.GetVariable(2)->GetInt());
}

TEST(VariableContext, GetVariablesFindsWhatGetVariableFinds) {
  zVariableContext ctx;
  ctx.AddVariable(zVariable(3, 30));
  ctx.AddVariable(zVariable(7, 70));
  ctx.AddVariable(zVariable(3, 31));  // a duplicate: the first one counts
  ctx.AddVariable(zVariable(9, 90));
  // Absent handles, a handle asked twice, and the order of the request differing from the context's.
  const zVariable::Handle handles[] = {9, 3, 42, 7, 3, zVariable::InvalidHandle};
  const int n = (int)(sizeof(handles) / sizeof(handles[0]));
  zVariable* out[n];
  for (zVariable*& v : out) v = &ctx.GetVariableAt(0);  // stale values must be overwritten
  ctx.GetVariables(handles, n, out);
  // Each slot must equal a single GetVariable lookup: for 3 that is the first entry (30), and for
  // the absent 42 and for InvalidHandle it is null.
  for (int i = 0; i < n; i++) EXPECT_EQ(ctx.GetVariable(handles[i]), out[i]) << "handle " << handles[i];
  EXPECT_EQ(30, out[1]->GetInt());
  EXPECT_EQ(nullptr, out[2]);
  // An empty context gives nulls.
  zVariableContext empty;
  empty.GetVariables(handles, n, out);
  for (zVariable* v : out) EXPECT_EQ(nullptr, v);
}

TEST(VariableContext, CopyAndClear) {
  zVariableContext ctx;
  ctx.AddVariable(zVariable(0, "x"));
  zVariableContext copy(ctx);
  // The copy has its own entries and string, so clearing the source leaves the copy's "x".
  ctx.Clear();
  EXPECT_EQ(0, ctx.GetNumVariables());
  ASSERT_EQ(1, copy.GetNumVariables());
  EXPECT_STREQ("x", copy.GetVariable(0)->GetString());
}

TEST(VariableContextDeathTest, IndexOutOfRangeIsFatal) {
  zVariableContext ctx;
  ctx.AddVariable(zVariable(0, 1));
  // GetVariableAt takes an index, not a handle, and asserts on either side of the range 0 to count
  // - 1.
  EXPECT_DEATH(ctx.GetVariableAt(1), kAssertBanner);
  EXPECT_DEATH(ctx.GetVariableAt(-1), kAssertBanner);
}

}  // namespace
