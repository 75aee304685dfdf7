// A world script builds sectors, entities, components and servers under the
// entity manager through the Tcl server; the frames that follow run the
// servers in creation order with the clamped frame time.
#include "entity_fixture.h"

#include <cstdio>

#include "entity/jentity.h"

namespace {

using WorldScriptTest = EntityFixture;

const char* kWorld = R"(
set em /sys/servers/entity
set outside [$em.newsector outside]
set cave [$em.newsector cave]
$em.newserver jtestserver first
$em.newserver jworldserver world
$em.newserver jtestserver last
$em.newcomponent jtestcomponent body
$em.newcomponent jtestdependent brain
set e0 [$em.newentity hero $outside 0 0 0 1 2 1]
set e1 [$em.newentity rock $cave 5 0 0 1 1 1]
set e2 [$em.newentity tree $outside 9 0 0 1 4 1]
$e0.addcomponent body
$e0.addcomponent brain
$e2.addcomponent body
$e1.setposition 1 2 3
set speed [$e0.getvarhandlebyname speed]
$e0.setf $speed 2.5
$em.delentity 1
$em.delentity 0
set a [$em.newentity again $cave 0 0 0 1 1 1]
set b [$em.newentity again2 $cave 0 0 0 1 1 1]
list $a $b [$e2.getsector]
)";

TEST_F(WorldScriptTest, BuildsTheWorldAndRunsFrames) {
  EntityTestLog.clear();
  const std::string result = this->Tcl(kWorld);
  // ids come back oldest released first: 1, then 0
  EXPECT_EQ("/sys/servers/entity/entities/1 /sys/servers/entity/entities/0 /sys/servers/entity/sectors/outside", result);
  EXPECT_STREQ("again", static_cast<jEntity*>(this->ks->Lookup("/sys/servers/entity/entities/1"))->GetEntityName());
  // deleting hero detached its components, the dependant first
  EXPECT_EQ((std::vector<std::string>{"attach body 0", "attach brain 0", "attach body 2", "deleted first 1", "deleted last 1",
                                      "deleted first 0", "deleted last 0", "detach brain 0", "detach body 0"}),
            EntityTestLog);
  // frames: the servers run in creation order with the clamped time
  const struct { float dt; const char* seen; } table[] = {{0.016f, "0.016"}, {0.048f, "0.048"}, {0.5f, "0.048"}, {0.0f, "0"}};
  for (const auto& row : table) {
    EntityTestLog.clear();
    this->em->Trigger(row.dt);
    const std::string s = row.seen;
    EXPECT_EQ((std::vector<std::string>{"trigger first " + s, "trigger last " + s}), EntityTestLog) << row.dt;
  }
  const float gameTime = std::stof(this->Tcl("/sys/servers/entity.getglobalfloat [/sys/servers/entity.getvarhandlebyname gameTime]"));
  EXPECT_NEAR((0.016f + 0.048f + 0.048f) / 3600.0f, gameTime, 1e-9f);
}

}  // namespace
