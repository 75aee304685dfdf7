// The application's class packages: every package is added once, in
// start-up order, so the classes of each come after those of the packages
// before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jovarmain.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

namespace {

TEST(JovarPackagesTest, RegistersThePackagesInStartupOrder) {
  auto *ks = new zKernelServer;
  jovar_add_packages(ks);
  std::vector<std::string> names;
  for (zHashNode *n = ks->GetClassList()->GetHead(); n; n = n->GetSucc())
    names.emplace_back(n->GetName());
  auto pos = [&](const char *name) {
    for (size_t i = 0; i < names.size(); i++) {
      if (names[i] == name)
        return int(i);
    }
    return -1;
  };
  // One class of each package, in the packages' order.
  const char *const order[] = {
      "zroot",        "zanimationserver", "zdi8server",     "zd3d9server",
      "zopendeworld", "zoctree",          "jentitymanager", "jstdshapeloader",
      "zguiserver",   "zdshowserver",     "zdsoundserver3", "zopenalserver",
      "znetserver"};
  int last = -1;
  for (const char *name : order) {
    const int p = pos(name);
    EXPECT_GT(p, last) << name;
    last = p;
  }
  zClass *d3d = ks->FindClass("zd3d9server");
  ASSERT_NE(nullptr, d3d);
  ASSERT_NE(nullptr, d3d->GetSuperClass());
  EXPECT_STREQ("zgfxserver2", d3d->GetSuperClass()->GetName());
  delete ks;
}

} // namespace
