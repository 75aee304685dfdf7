// The default log handler: standard output plus the console's line buffer.
#include "kernel/zdefaultloghandler.h"

#include <cstdio>
#include <cstring>

#include "kernel/zkernelserver.h"

zDefaultLogHandler::zDefaultLogHandler() {}

zDefaultLogHandler::~zDefaultLogHandler() {
  // One that is still current (and is not the kernel's own) hands the kernel
  // back its default handler first.
  zKernelServer* ks = zKernelServer::Instance();
  if (ks && ks->GetLogHandler() == this && ks->GetDefaultLogHandler() != this) ks->SetLogHandler(nullptr);
}

void zDefaultLogHandler::PutLineBuffer(const char* msg, va_list args) {
  z_assert(msg);
  z_assert(strlen(msg) < 1024);
  char buf[2048];
  vsnprintf(buf, sizeof(buf), msg, args);
  buf[sizeof(buf) - 1] = 0;
  std::lock_guard<std::recursive_mutex> lock(this->outputMutex);
  this->lineBuffer.Put(buf);
}

void zDefaultLogHandler::Print(const char* msg, va_list args) {
  va_list copy;
  va_copy(copy, args);
  vprintf(msg, args);
  this->PutLineBuffer(msg, copy);
  va_end(copy);
}

void zDefaultLogHandler::Message(const char* msg, va_list args) { this->Print(msg, args); }

void zDefaultLogHandler::Error(const char* msg, va_list args) {
  va_list copy;
  va_copy(copy, args);
  this->Print(msg, args);
  fflush(stdout);
  if (!StdoutIsStderr()) {
    vfprintf(stderr, msg, copy);
    fflush(stderr);
  }
  va_end(copy);
}

void zDefaultLogHandler::OutputDebug(const char* msg, va_list args) {
  this->Print(msg, args);
  fflush(stdout);
}

zLineBuffer* zDefaultLogHandler::GetLineBuffer() { return &this->lineBuffer; }

bool zDefaultLogHandler::StdoutIsStderr() { return z_stdout_is_stderr(); }
