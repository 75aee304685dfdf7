// The sound server (music, the listener at the camera entity) and the sound
// component's responses, heard through OpenAL's null output device.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/soundgen.h"
#include "common/testenv.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "entity/jentity.h"
#include "entity/jopenalsoundcomponent.h"
#include "entity/jopenalsoundserver.h"
#include "game_fixture.h"
#include "mathlib/zmath.h"
#include "zopenal/zopenalobj.h"

namespace {

// Compares each component within `tol`, 1e-3 by default.
void ExpectNear(const vector3& want, const vector3& got, float tol = 1e-3f) {
  EXPECT_NEAR(want.x, got.x, tol);
  EXPECT_NEAR(want.y, got.y, tol);
  EXPECT_NEAR(want.z, got.z, tol);
}

struct Listener {
  vector3 pos, at, up;
};

Listener ReadListener() {
  // OpenAL returns the orientation as six floats: the first three are the "at" vector and the last
  // three the "up" vector.
  ALfloat p[3] = {0, 0, 0}, o[6] = {0, 0, 0, 0, 0, 0};
  alGetListenerfv(AL_POSITION, p);
  alGetListenerfv(AL_ORIENTATION, o);
  return {vector3(p[0], p[1], p[2]), vector3(o[0], o[1], o[2]), vector3(o[3], o[4], o[5])};
}

class SoundTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    if (HasFatalFailure()) return;
    this->sector = this->em->NewSector("room");
  }
  // A component "snd" whose responses a script adds.
  jOpenALSoundComponent* NewComp() {
    // Null if the object made is not a jOpenALSoundComponent.
    return dynamic_cast<jOpenALSoundComponent*>(this->em->NewComponent("jopenalsoundcomponent", "snd"));
  }
  // Delivers a message of that name to `e`.
  void Send(jEntity* e, const char* name, jEntity* sender = nullptr) {
    // A message with no arguments, for responses that match on the name alone.
    jEntityMsg msg(sender, H(name), 0, 0, 0);
    e->HandleMsg(&msg);
  }
  jSector* sector = nullptr;
};

TEST_F(SoundTest, OpenStartsTheLoopingMusicAndTheListenerFollowsTheCameraEntityUntilItIsDeleted) {
  // The music file is written before the server is made, because the music is already loaded and
  // playing right after NewServer.
  std::filesystem::create_directories(this->dir + "/music");
  ASSERT_TRUE(soundgen::EncodeOgg(this->dir + "/music/desert_music.ogg", 1, 22050, 22050,
                                  soundgen::Sine(22050, 220.0, 0.5)));
  // The volumes set here read 1.0 once the server exists, so making the server sets both
  // categories to full volume.
  this->al->SetMasterVolume(zAudioServer3::Music, 0.25f);
  this->al->SetMasterVolume(zAudioServer3::Effect, 0.5f);
  auto* server = dynamic_cast<jOpenALSoundServer*>(this->em->NewServer("jopenalsoundserver", "sound"));
  ASSERT_NE(nullptr, server);
  zSound3* music = server->GetMusic();
  ASSERT_NE(nullptr, music);
  EXPECT_STREQ("bgmusic", music->GetName());
  EXPECT_TRUE(music->IsValid()) << this->log.text;
  EXPECT_TRUE(music->GetLooping());
  EXPECT_TRUE(music->GetAmbient());
  EXPECT_EQ(zAudioServer3::Music, music->GetCategory());
  EXPECT_TRUE(Playing(music));
  EXPECT_EQ(1.0f, this->al->GetMasterVolume(zAudioServer3::Music));
  EXPECT_EQ(1.0f, this->al->GetMasterVolume(zAudioServer3::Effect));

  // The entity is not yet the camera, so the first frame must still put the listener at the origin
  // facing -z.
  jEntity* cam = this->em->NewEntity("camera", this->sector, vector3(1, 2, 3), vector3(1, 1, 1));
  cam->RotY(90.0f);
  cam->RotX(20.0f);
  // Moved away from the origin so that the first frame shows it is put back.
  alListener3f(AL_POSITION, 9, 9, 9);
  this->em->Trigger(0.02f);
  Listener l = ReadListener();
  ExpectNear(vector3(0, 0, 0), l.pos);
  ExpectNear(vector3(0, 0, -1), l.at);
  ExpectNear(vector3(0, 1, 0), l.up);

  // The camera entity travels as the pointer argument of a server message.
  jServerMsg msg(H("SetCameraEntity"), jEntityMsg::FromPtr(cam));
  this->em->SendServerMsg(&msg);
  this->em->Trigger(0.02f);
  l = ReadListener();
  const matrix44& m = cam->GetTransform();
  ExpectNear(vector3(1, 2, 3), l.pos);
  ExpectNear(m.ZAxis() * -1.0f, l.at);
  ExpectNear(m.YAxis(), l.up);
  // A rotated camera must move the "at" vector off -z, so a listener that ignored the rotation
  // would fail here.
  EXPECT_GT(std::fabs(l.at.x), 0.5f);  // the rotation reached the listener

  // Deleting the camera entity returns the listener to the origin (no stale pointer).
  ASSERT_TRUE(this->em->DelEntity(cam->GetEntityUID()));
  EXPECT_EQ(nullptr, server->GetCameraEntity());
  this->em->Trigger(0.02f);
  l = ReadListener();
  ExpectNear(vector3(0, 0, 0), l.pos);
  ExpectNear(vector3(0, 0, -1), l.at);

  // Close releases the music.
  zRoot* pool = this->rs->GetResourcePool(zResource::SoundInstance);
  EXPECT_EQ(music, pool->Find("bgmusic"));
  ASSERT_TRUE(this->em->DelServer("sound"));
  EXPECT_EQ(nullptr, pool->Find("bgmusic"));
}

TEST_F(SoundTest, WithoutAnOpenAudioServerTheServerStaysSilent) {
  // With the audio server closed, the sound server is still made but has no music, and it logs
  // why. A response added later is stored and counted even though nothing can play.
  this->al->Close();
  auto* server = dynamic_cast<jOpenALSoundServer*>(this->em->NewServer("jopenalsoundserver", "sound"));
  ASSERT_NE(nullptr, server);
  EXPECT_EQ(nullptr, server->GetMusic());
  EXPECT_NE(std::string::npos, this->log.text.find("no open audio server"));
  this->em->Trigger(0.02f);
  jOpenALSoundComponent* c = NewComp();
  Tcl("/sys/servers/entity/components/snd.addsoundresponse Hit sounds:none.wav 1 10");
  jEntity* e = this->em->NewEntity("e", this->sector, vector3(0, 0, 0), vector3(1, 1, 1));
  ASSERT_TRUE(e->AddComponent("snd"));
  Send(e, "Hit");
  EXPECT_EQ(1, c->GetNumResponses());
  ASSERT_TRUE(this->al->Open());  // TearDown closes it again
}

TEST_F(SoundTest, ARandomResponsePlaysTheSlotsTheSeedChoosesAndNothingForANullSlot) {
  const std::string a = Sound("a.wav", ToneWav(440)), c = Sound("c.wav", ToneWav(660));
  jOpenALSoundComponent* comp = NewComp();
  // The count is 3, followed by ten slot file names, a volume of 0.8 and a reference distance of
  // 20. A "null" slot holds no sound.
  Tcl("/sys/servers/entity/components/snd.addrandomsoundresponse Dodge 3 " + a + " null " + c +
      " null null null null null null null 0.8 20");
  ASSERT_EQ(1, comp->GetNumResponses());
  auto* r = dynamic_cast<jRandomSoundResponse*>(comp->GetResponse(0));
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(3u, r->count);
  zSound3* sa = r->refSounds[0].getunsafe();
  zSound3* sc = r->refSounds[2].getunsafe();
  ASSERT_TRUE(sa && sc);
  EXPECT_FALSE(r->refSounds[1].isvalid());
  EXPECT_EQ(0.8f, sa->GetVolume());
  EXPECT_EQ(20.0f, static_cast<zOpenALObj*>(sa)->GetReferenceDistance());

  jEntity* e = this->em->NewEntity("e", this->sector, vector3(4, 0, -2), vector3(1, 1, 1));
  ASSERT_TRUE(e->AddComponent("snd"));
  const int n = 24;
  // Each message draws z_rand() % 3 as its slot. The 24 draws are computed first, checked to reach
  // every slot, and the seed is then set again so the component makes the same draws.
  z_srand(4242);
  std::vector<unsigned int> want;
  for (int i = 0; i < n; i++) want.push_back((unsigned int)z_rand() % 3u);
  ASSERT_NE(want.end(), std::find(want.begin(), want.end(), 1u));  // the seed reaches every slot
  ASSERT_NE(want.end(), std::find(want.begin(), want.end(), 0u));
  ASSERT_NE(want.end(), std::find(want.begin(), want.end(), 2u));
  z_srand(4242);
  for (int i = 0; i < n; i++) {
    // Both sources are stopped before each message, so Playing shows only the sound this message
    // started.
    alSourceStop(Source(sa));
    alSourceStop(Source(sc));
    Send(e, "Dodge");
    EXPECT_EQ(want[i], r->lastIndex) << i;
    EXPECT_EQ(want[i] == 0u, Playing(sa)) << i;
    EXPECT_EQ(want[i] == 2u, Playing(sc)) << i;
    // Slot 1 is null: nothing plays, and there is no position to check.
    if (want[i] != 1u) ExpectNear(vector3(4, 0, -2), SourcePos(want[i] == 0u ? sa : sc));
  }
}

TEST_F(SoundTest, TheRandomCountIsTruncatedAndCountsBelowOneOrNotFiniteAreRefused) {
  const std::string a = Sound("a.wav", ToneWav(440));
  jOpenALSoundComponent* comp = NewComp();
  const std::string tail = " " + a + " " + a + " " + a + " null null null null null null null 1 10";
  // A count of 2.9 is truncated to 2, so only slots 0 and 1 are ever chosen.
  Tcl("/sys/servers/entity/components/snd.addrandomsoundresponse Dodge 2.9" + tail);
  ASSERT_EQ(1, comp->GetNumResponses());
  auto* r = dynamic_cast<jRandomSoundResponse*>(comp->GetResponse(0));
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(2u, r->count);
  jEntity* e = this->em->NewEntity("e", this->sector, vector3(0, 0, 0), vector3(1, 1, 1));
  ASSERT_TRUE(e->AddComponent("snd"));
  z_srand(9);
  for (int i = 0; i < 40; i++) {
    Send(e, "Dodge");
    EXPECT_LT(r->lastIndex, 2u);
  }
  // Counts below one and counts too large are refused and logged, and the response count stays at
  // 1.
  for (const char* bad : {"0", "0.99", "-1", "-5e9", "1e12"}) {
    this->log.text.clear();
    Tcl(std::string("/sys/servers/entity/components/snd.addrandomsoundresponse Dodge ") + bad + tail);
    EXPECT_EQ(1, comp->GetNumResponses()) << bad;
    EXPECT_NE(std::string::npos, this->log.text.find("refused")) << bad;
  }
  const char* files[10] = {"null", "null", "null", "null", "null", "null", "null", "null", "null", "null"};
  // NaN and infinity are refused through the C++ call as well.
  EXPECT_FALSE(comp->AddRandomSoundResponse("Dodge", std::nanf(""), files, 1, 1));
  EXPECT_FALSE(comp->AddRandomSoundResponse("Dodge", INFINITY, files, 1, 1));
  // A count above ten chooses slots that do not exist: nothing plays, nothing is read past the slots.
  ASSERT_TRUE(comp->AddRandomSoundResponse("Roll", 40.0f, files, 1, 1));
  auto* wide = dynamic_cast<jRandomSoundResponse*>(comp->GetResponse(1));
  z_srand(3);
  for (int i = 0; i < 40; i++) Send(e, "Roll");
  EXPECT_LT(wide->lastIndex, 40u);
  EXPECT_FALSE(wide->started);
}

TEST_F(SoundTest, TheHealthSoundComesCloserAsHealthDropsAndStopsAtFullOrZeroHealth) {
  const std::string heart = Sound("heart.wav", ToneWav(80));
  jOpenALSoundComponent* comp = NewComp();
  Tcl("/sys/servers/entity/components/snd.addhealthsound " + heart);
  auto* r = dynamic_cast<jHealthSoundResponse*>(comp->GetResponse(0));
  ASSERT_NE(nullptr, r);
  zSound3* s = r->refSound.getunsafe();
  ASSERT_NE(nullptr, s);
  EXPECT_TRUE(s->GetLooping());
  // The health sound loops and has a reference distance of 200.
  EXPECT_EQ(200.0f, static_cast<zOpenALObj*>(s)->GetReferenceDistance());
  jEntity* e = this->em->NewEntity("e", this->sector, vector3(10, 1, 5), vector3(1, 1, 1));
  e->RotY(90.0f);
  ASSERT_TRUE(e->AddComponent("snd"));
  const int hp = H("curRelativeHP");
  const vector3 front = e->GetTransform().ZAxis() * -1.0f;

  e->SetF(hp, 0.5f);
  Send(e, "WeaponDamage");
  EXPECT_TRUE(r->started);
  EXPECT_TRUE(Playing(s));
  // The source sits in front of the entity at 1000 times the relative health: 0.5 gives 500 units,
  // then 0.25 gives 250, 0.1 gives 100 and 0.3 gives 300.
  ExpectNear(vector3(10, 1, 5) + front * 500.0f, SourcePos(s), 0.01f);
  ALint looping = AL_FALSE;
  alGetSourcei(Source(s), AL_LOOPING, &looping);
  EXPECT_EQ(AL_TRUE, looping);

  // A message that matches no response still updates the running response.
  e->SetF(hp, 0.25f);
  // The entity is moved to the origin, showing that the position follows the entity and not only
  // the health.
  e->SetPosition(vector3(0, 0, 0));
  Send(e, "SomethingElse");
  ExpectNear(front * 250.0f, SourcePos(s), 0.01f);

  // The AI server updates it every frame.
  this->em->NewServer("jaiserver", "ai");
  e->SetF(hp, 0.1f);
  this->em->Trigger(0.02f);
  ExpectNear(front * 100.0f, SourcePos(s), 0.01f);

  // Full health stops the sound, and a later drop in health does not restart it without a hit.
  e->SetF(hp, 1.0f);
  this->em->Trigger(0.02f);
  EXPECT_FALSE(r->started);
  EXPECT_FALSE(Playing(s));
  e->SetF(hp, 0.3f);
  this->em->Trigger(0.02f);
  EXPECT_FALSE(Playing(s)) << "only a hit starts it again";
  Send(e, "WeaponDamage");
  EXPECT_TRUE(Playing(s));
  ExpectNear(front * 300.0f, SourcePos(s), 0.01f);
  // Zero health stops it as well.
  e->SetF(hp, 0.0f);
  Send(e, "SomethingElse");
  EXPECT_FALSE(r->started);
  EXPECT_FALSE(Playing(s));
}

TEST_F(SoundTest, ASimpleResponsePlaysAtTheEntityThatReceivedTheMessage) {
  const std::string a = Sound("attack.wav", ToneWav(500));
  jOpenALSoundComponent* comp = NewComp();
  // A volume of 0.5 and a reference distance of 30.
  Tcl("/sys/servers/entity/components/snd.addsoundresponse AttackInitiated " + a + " 0.5 30");
  auto* r = dynamic_cast<jSimpleSoundResponse*>(comp->GetResponse(0));
  ASSERT_NE(nullptr, r);
  zSound3* s = r->refSound.getunsafe();
  ASSERT_NE(nullptr, s);
  EXPECT_FALSE(s->GetLooping());
  EXPECT_EQ(zAudioServer3::Effect, s->GetCategory());
  jEntity* one = this->em->NewEntity("one", this->sector, vector3(1, 0, 0), vector3(1, 1, 1));
  jEntity* two = this->em->NewEntity("two", this->sector, vector3(0, 0, 7), vector3(1, 1, 1));
  ASSERT_TRUE(one->AddComponent("snd"));
  ASSERT_TRUE(two->AddComponent("snd"));
  // A message that matches no response neither plays nor marks the response started.
  Send(one, "Other");
  EXPECT_FALSE(Playing(s));
  EXPECT_FALSE(r->started);
  // The sound plays at the entity that received the message (two, at z 7), not at the sender.
  Send(two, "AttackInitiated", one);
  EXPECT_TRUE(Playing(s));
  EXPECT_TRUE(r->started);
  ExpectNear(vector3(0, 0, 7), SourcePos(s));
  // The one sound instance moves to the other receiver.
  Send(one, "AttackInitiated", two);
  ExpectNear(vector3(1, 0, 0), SourcePos(s));
  // The class answers the AI type without the AI component's commands.
  EXPECT_EQ(8, comp->GetType());
  EXPECT_EQ(0u, comp->GetPriority());
  EXPECT_FALSE(comp->IsA("jaicomponent"));
  // A sound file that does not exist plays nothing and stops nothing.
  Tcl("/sys/servers/entity/components/snd.addsoundresponse Block sounds:missing.wav 1 10");
  // The response for the missing file is still added, making the count 2.
  Send(one, "Block");
  EXPECT_EQ(2, comp->GetNumResponses());
  // Shutdown removes the responses and their sounds.
  zRoot* pool = this->rs->GetResourcePool(zResource::SoundInstance);
  EXPECT_EQ(s, pool->Find(a.c_str()));
  ASSERT_TRUE(one->RemComponent("snd"));
  ASSERT_TRUE(two->RemComponent("snd"));
  // The sound goes from the pool, where it is keyed by its "sounds:" path, only after both
  // entities drop the component and the component itself is deleted.
  ASSERT_TRUE(this->em->DelComponent("snd"));
  EXPECT_EQ(nullptr, pool->Find(a.c_str()));
}

}  // namespace

namespace {

// The world's own sounds (data/sounds) load through the OpenAL server: the music as a looping Ogg stream.
TEST_F(SoundTest, TheCommittedSoundsLoad) {
  // This replaces the fixture's temporary folder with the world's data folder for this test.
  ASSERT_TRUE(zFileServer2::Instance()->SetAssign("sounds", (ztest::SourceDir() + "/data/sounds").c_str()));
  for (const char* f : {"sounds:music/desert_music.ogg", "sounds:entity/dodge.wav", "sounds:entity/block.wav",
                        "sounds:entity/attack.wav", "sounds:entity/weapondamage.wav", "sounds:entity/heartbeat.wav"}) {
    zSound3* s = this->al->NewSound();
    s->SetFilename(f);
    EXPECT_TRUE(s->Load()) << f << "\n" << this->log.text;
    // A sound that did not load has no buffer (0), and nothing is read through a resource it lacks.
    ALint size = 0;
    if (const ALuint buffer = static_cast<zOpenALObj*>(s)->GetBuffer()) alGetBufferi(buffer, AL_SIZE, &size);
    // Each buffer must hold more than 4000 bytes, so an empty or header-only file fails here.
    EXPECT_GT(size, 4000) << f;
    s->Release();
  }
}

}  // namespace

namespace {

// The entity package registers the classes at their places, under their superclasses.
TEST_F(SoundTest, TheClassesAreRegisteredAtTheirPlacesInTheEntityPackage) {
  std::vector<std::string> names;
  for (zHashNode* n = this->ks->GetClassList()->GetHead(); n; n = n->GetSucc()) names.push_back(n->GetName());
  // Gives the name's index in the class list, or the list size when the name is missing. The third
  // check below therefore fails for a missing last name.
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  const char* order[][3] = {{"jodecomponent", "jopenalsoundcomponent", "jportalcomponent"},
                            {"jodeserver", "jopenalsoundserver", "jrenderserver"},
                            {"jcontrolledaicomponent", "jhealthbarcomponent", "jmobileaicomponent"},
                            {"jhealthbarcomponent", "jmobileaicomponent", "jodechasecamcomponent"},
                            {"jmobileaicomponent", "jodechasecamcomponent", "jmobileodecomponent"}};
  for (const auto& o : order) {
    // Each triple must appear in this order in the class list.
    EXPECT_LT(at(o[0]), at(o[1])) << o[1];
    EXPECT_LT(at(o[1]), at(o[2])) << o[1];
    EXPECT_LT(at(o[2]), long(names.size())) << o[2];
  }
  const char* supers[][2] = {{"jopenalsoundcomponent", "jcomponent"},
                             {"jopenalsoundserver", "jentityserver"},
                             {"jhealthbarcomponent", "jaicomponent"},
                             {"jmobileaicomponent", "jaicomponent"},
                             {"jodechasecamcomponent", "jaicomponent"}};
  // The superclass of each class is compared by name.
  for (const auto& s : supers) EXPECT_STREQ(s[1], this->ks->FindClass(s[0])->GetSuperClass()->GetName()) << s[0];
}

}  // namespace
