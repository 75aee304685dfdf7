/*
 * Extends the entity fixture with a physics server and one sector named "world". The helpers then
 * create entities in that sector, components of a chosen class and body type, and files in a
 * temporary folder.
 */
#include "physics_fixture.h"

#include "common/testenv.h"
#include "entity/jsector.h"

void PhysicsFixture::SetUp() {
  EntityFixture::SetUp();
  // The cast assumes the "jodeserver" class makes a jODEServer; the assertion below only catches a
  // null result.
  this->server = static_cast<jODEServer*>(this->em->NewServer("jodeserver", "physics"));
  ASSERT_NE(nullptr, this->server);
  this->sector = this->em->NewSector("world");
}

jEntity* PhysicsFixture::NewEntity(const char* name, const vector3& pos) {
  return this->em->NewEntity(name, this->sector, pos, vector3(1, 1, 1));
}

jODEComponent* PhysicsFixture::NewComp(const char* name, int type, float mass, const char* cls) {
  jODEComponent* c = static_cast<jODEComponent*>(this->em->NewComponent(cls, name));
  EXPECT_NE(nullptr, c);
  c->SetPhysType(type);
  // Only body type 0 gets a mass, with unit size; other types are left without one, so the mass
  // argument is ignored for them.
  if (type == 0) c->SetMass(mass, vector3(1, 1, 1));
  return c;
}

std::string PhysicsFixture::WriteTemp(const char* name, const std::string& bytes) {
  const std::string path = ztest::MakeTempDir("phys") + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, bytes));
  return path;
}
