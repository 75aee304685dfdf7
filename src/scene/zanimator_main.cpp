// zAnimator: channels, loop types and persistence shared by every animator.
#include "scene/zanimator.h"

#include <cstring>
#include <string>

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "variable/zvariableserver.h"

Z_IMPLEMENT_CLASS(zAnimator, zanimator, "zscenenode")

bool zAnimLoopType::TryFromString(const char* str, Type& t) {
  // A null string fails both comparisons, so TryFromString returns false.
  if (str && 0 == strcmp(str, "loop")) {
    t = Loop;
    return true;
  }
  if (str && 0 == strcmp(str, "clamp")) {
    t = Clamp;
    return true;
  }
  return false;
}

zAnimLoopType::Type zAnimLoopType::FromString(const char* str) {
  // t keeps Loop when the string matches neither name, and z_input_error reports the input.
  Type t = Loop;
  if (!TryFromString(str, t)) z_input_error("zAnimLoopType::ToString(): invalid loop type '%s'\n", str ? str : "");
  return t;
}

const char* zAnimLoopType::ToString(Type t) {
  switch (t) {
    case Loop:
      return "loop";
    case Clamp:
      return "clamp";
  }
  // Reached only for a value that is neither Loop nor Clamp.
  z_error("zAnimLoopType::ToString(): invalid enum value!");
}

zAnimator::zAnimator()
    : loopType(zAnimLoopType::Loop),
      channelVarHandle(zVariable::InvalidHandle),
      channelOffsetVarHandle(zVariable::InvalidHandle) {
  // Without a variable server (a kernel that only lists classes) the
  // channels stay unset until SetChannel.
  if (zVariableServer::HasInstance()) this->SetChannel("time");
}

zAnimator::~zAnimator() {}

// The base animator reports NotInvoked, and its Animate does nothing.
int zAnimator::GetAnimatorType() const { return NotInvoked; }

void zAnimator::Animate(zSceneNode*, zRenderContext*) {}

void zAnimator::SetChannel(const char* name) {
  z_assert(name);
  zVariableServer* vs = zVariableServer::Instance();
  // Looks up two handles: the channel itself, and one with "Offset" appended, so "time" also gives
  // "timeOffset".
  this->channelVarHandle = vs->GetVariableHandleByName(name);
  const std::string offset = std::string(name) + "Offset";
  this->channelOffsetVarHandle = vs->GetVariableHandleByName(offset.c_str());
}

const char* zAnimator::GetChannel() const {
  // Null when no channel is set; SaveCmds then writes no SCHN command.
  if (zVariable::InvalidHandle == this->channelVarHandle) return nullptr;
  return zVariableServer::Instance()->GetVariableName(this->channelVarHandle);
}

bool zAnimator::SaveCmds(zPersistServer* ps) {
  if (!zSceneNode::SaveCmds(ps)) return false;
  zCmd* cmd;
  if (const char* channel = this->GetChannel()) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'C', 'H', 'N'));
    cmd->In()->SetS(channel);
    ps->PutCmd(cmd);
  }
  // The loop type is always saved, including the default Loop.
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'L', 'P', 'T'));
  cmd->In()->SetS(zAnimLoopType::ToString(this->loopType));
  ps->PutCmd(cmd);
  return true;
}
