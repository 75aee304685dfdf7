// Script commands of "zprefserver" (inherited by "zwin32prefserver").
//
// A script cannot reach the fatal checks of the C++ interface: opening
// without names or twice, closing a closed server, and reading or writing
// while closed or with an empty key are logged and answered with false,
// empty text or zeros.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "misc/zprefserver.h"

namespace zprefserver_cmds {
namespace {

// The cast is unchecked, so these handlers rely on being called only on objects whose command
// table zprefserver_initcmds built, or on objects of classes that inherit it.
zPrefServer* Self(zObject* obj) { return static_cast<zPrefServer*>(obj); }

// True when the server is open and the key is not empty; logs otherwise.
bool Usable(zObject* o, const char* cmdName, const char* key) {
  // The open check runs before the key check, so a call on a closed server logs only "not open",
  // even when its key is also empty.
  if (!Self(o)->IsOpen()) {
    z_printf("zprefserver.%s: the server is not open\n", cmdName);
    return false;
  }
  if (!key || !key[0]) {
    z_printf("zprefserver.%s: empty key\n", cmdName);
    return false;
  }
  return true;
}

// A string input, never null.
const char* InS(zCmd* cmd) {
  // A null string input becomes "", so the empty-key check in Usable and the name setters handle a
  // missing string and an empty one alike.
  const char* s = cmd->In()->GetS();
  return s ? s : "";
}

// v_setcompanyname_s
void n_setcompanyname(zObject* o, zCmd* cmd) { Self(o)->SetCompanyName(InS(cmd)); }

// s_getcompanyname_v
void n_getcompanyname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetCompanyName().Get()); }

// v_setapplicationname_s
void n_setapplicationname(zObject* o, zCmd* cmd) { Self(o)->SetApplicationName(InS(cmd)); }

// s_getapplicationname_v
void n_getapplicationname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetApplicationName().Get()); }

// b_open_v
void n_open(zObject* o, zCmd* cmd) {
  zPrefServer* self = Self(o);
  bool ok = false;
  // The already-open check comes before the name check, and both come before Open, so Open's
  // asserts for these cases are never reached from a script; each refused path leaves ok false.
  if (self->IsOpen()) {
    z_printf("zprefserver.open: the server is already open\n");
  } else if (self->GetCompanyName().IsEmpty() || self->GetApplicationName().IsEmpty()) {
    z_printf("zprefserver.open: company and application names must be set first\n");
  } else {
    ok = self->Open();
  }
  cmd->Out()->SetB(ok);
}

// v_close_v
void n_close(zObject* o, zCmd* cmd) {
  // Closing a closed server only logs; the command has no output to set, so the script sees
  // nothing else.
  if (!Self(o)->IsOpen()) {
    z_printf("zprefserver.close: the server is not open\n");
    return;
  }
  Self(o)->Close();
}

// b_isopen_v
void n_isopen(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsOpen()); }

// b_keyexists_s
void n_keyexists(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  // The && short-circuits, so KeyExists is never called with a closed server or an empty key, and
  // the answer is then false.
  cmd->Out()->SetB(Usable(o, "keyexists", key) && Self(o)->KeyExists(key));
}

// b_writestring_ss
void n_writestring(zObject* o, zCmd* cmd) {
  // The inputs are read in the order of the "ss" signature, key first, then value.
  const char* key = InS(cmd);
  const char* value = InS(cmd);
  cmd->Out()->SetB(Usable(o, "writestring", key) && Self(o)->WriteString(key, value));
}

// b_writeint_si
void n_writeint(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  // The value is read even when Usable then refuses the call, so every input of the "si" signature
  // is read in both cases.
  const int value = cmd->In()->GetI();
  cmd->Out()->SetB(Usable(o, "writeint", key) && Self(o)->WriteInt(key, value));
}

// b_writefloat_sf
void n_writefloat(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  const float value = cmd->In()->GetF();
  cmd->Out()->SetB(Usable(o, "writefloat", key) && Self(o)->WriteFloat(key, value));
}

// b_writebool_sb
void n_writebool(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  const bool value = cmd->In()->GetB();
  cmd->Out()->SetB(Usable(o, "writebool", key) && Self(o)->WriteBool(key, value));
}

// b_writevector4_sffff
void n_writevector4(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  // The four floats are read in x, y, z, w order to match the four f's of "sffff".
  vector4 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  v.z = cmd->In()->GetF();
  v.w = cmd->In()->GetF();
  cmd->Out()->SetB(Usable(o, "writevector4", key) && Self(o)->WriteVector4(key, v));
}

// b_writevector3_sfff
void n_writevector3(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  vector3 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  v.z = cmd->In()->GetF();
  cmd->Out()->SetB(Usable(o, "writevector3", key) && Self(o)->WriteVector3(key, v));
}

// s_readstring_s
void n_readstring(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  if (Usable(o, "readstring", key)) {
    // ReadString returns a temporary zString, and the pointer from Get stays valid until the end
    // of this statement.
    cmd->Out()->SetS(Self(o)->ReadString(key).Get());
  } else {
    cmd->Out()->SetS("");
  }
}

// i_readint_s
void n_readint(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  // A refused call answers 0, which a script cannot tell apart from a stored 0.
  cmd->Out()->SetI(Usable(o, "readint", key) ? Self(o)->ReadInt(key) : 0);
}

// f_readfloat_s
void n_readfloat(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  cmd->Out()->SetF(Usable(o, "readfloat", key) ? Self(o)->ReadFloat(key) : 0.0f);
}

// b_readbool_s
void n_readbool(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  cmd->Out()->SetB(Usable(o, "readbool", key) && Self(o)->ReadBool(key));
}

// ffff_readvector4_s
void n_readvector4(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  // The vector starts as zeros, so four floats are written out in x, y, z, w order even when the
  // call is refused.
  vector4 v(0.0f, 0.0f, 0.0f, 0.0f);
  if (Usable(o, "readvector4", key)) v = Self(o)->ReadVector4(key);
  cmd->Out()->SetF(v.x);
  cmd->Out()->SetF(v.y);
  cmd->Out()->SetF(v.z);
  cmd->Out()->SetF(v.w);
}

// fff_readvector3_s
void n_readvector3(zObject* o, zCmd* cmd) {
  const char* key = InS(cmd);
  vector3 v(0.0f, 0.0f, 0.0f);
  if (Usable(o, "readvector3", key)) v = Self(o)->ReadVector3(key);
  cmd->Out()->SetF(v.x);
  cmd->Out()->SetF(v.y);
  cmd->Out()->SetF(v.z);
}

}  // namespace
}  // namespace zprefserver_cmds

// Builds the command table of "zprefserver".
void zprefserver_initcmds(zClass* cl) {
  using namespace zprefserver_cmds;
  // Each AddCmd takes a prototype, a four-character code and a handler: the letters before the
  // name give the outputs, the letters after it give the inputs, and v means none. For example,
  // "b_writeint_si" returns a bool and takes a string and an int, matching the reads in
  // n_writeint.
  cl->BeginCmds();
  cl->AddCmd("v_setcompanyname_s", Z_FOURCC('S', 'C', 'P', 'N'), n_setcompanyname);
  cl->AddCmd("s_getcompanyname_v", Z_FOURCC('G', 'C', 'P', 'N'), n_getcompanyname);
  cl->AddCmd("v_setapplicationname_s", Z_FOURCC('S', 'A', 'P', 'N'), n_setapplicationname);
  cl->AddCmd("s_getapplicationname_v", Z_FOURCC('G', 'A', 'P', 'N'), n_getapplicationname);
  cl->AddCmd("b_open_v", Z_FOURCC('O', 'P', 'E', 'N'), n_open);
  cl->AddCmd("v_close_v", Z_FOURCC('C', 'L', 'O', 'S'), n_close);
  cl->AddCmd("b_isopen_v", Z_FOURCC('I', 'S', 'O', 'P'), n_isopen);
  cl->AddCmd("b_keyexists_s", Z_FOURCC('K', 'E', 'X', 'T'), n_keyexists);
  cl->AddCmd("b_writestring_ss", Z_FOURCC('W', 'S', 'T', 'R'), n_writestring);
  cl->AddCmd("b_writeint_si", Z_FOURCC('W', 'I', 'N', 'T'), n_writeint);
  cl->AddCmd("b_writefloat_sf", Z_FOURCC('W', 'F', 'L', 'T'), n_writefloat);
  cl->AddCmd("b_writebool_sb", Z_FOURCC('W', 'B', 'O', 'L'), n_writebool);
  cl->AddCmd("b_writevector4_sffff", Z_FOURCC('W', 'V', 'C', '4'), n_writevector4);
  cl->AddCmd("b_writevector3_sfff", Z_FOURCC('W', 'V', 'C', '3'), n_writevector3);
  cl->AddCmd("s_readstring_s", Z_FOURCC('R', 'S', 'T', 'R'), n_readstring);
  cl->AddCmd("i_readint_s", Z_FOURCC('R', 'I', 'N', 'T'), n_readint);
  cl->AddCmd("f_readfloat_s", Z_FOURCC('R', 'F', 'L', 'T'), n_readfloat);
  cl->AddCmd("b_readbool_s", Z_FOURCC('R', 'B', 'O', 'L'), n_readbool);
  cl->AddCmd("ffff_readvector4_s", Z_FOURCC('R', 'V', 'C', '4'), n_readvector4);
  cl->AddCmd("fff_readvector3_s", Z_FOURCC('R', 'V', 'C', '3'), n_readvector3);
  cl->EndCmds();
}
