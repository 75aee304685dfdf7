// zVideoServer: the open and playing states every video back end keeps.
#include "video/zvideoserver.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

// Registers zVideoServer under the script name zvideoserver with zroot as its parent class.
Z_IMPLEMENT_CLASS(zVideoServer, zvideoserver, "zroot")

zVideoServer* zVideoServer::Singleton = nullptr;

// Only one instance may exist at a time: the constructor asserts that no other is registered, then
// publishes itself as Singleton until it is destroyed.
zVideoServer::zVideoServer() : isOpen(false), isPlaying(false), enableScaling(false) {
  z_assert(0 == Singleton);
  Singleton = this;
}

// Callers must Stop and Close first, because destroying an open or playing server asserts.
zVideoServer::~zVideoServer() {
  z_assert(!this->isOpen);
  z_assert(!this->isPlaying);
  z_assert(Singleton);
  Singleton = nullptr;
}

bool zVideoServer::Open() {
  z_assert(!this->isOpen);
  this->isOpen = true;
  return true;
}

void zVideoServer::Close() {
  z_assert(this->isOpen);
  this->isOpen = false;
}

// This does not check isOpen, and a second play without Stop asserts.
bool zVideoServer::PlayFile(const char* filename) {
  z_assert(filename);
  z_assert(!this->isPlaying);
  this->isPlaying = true;
  return true;
}

void zVideoServer::Stop() {
  z_assert(this->isPlaying);
  this->isPlaying = false;
}

void zVideoServer::Trigger() { z_assert(this->isOpen); }
