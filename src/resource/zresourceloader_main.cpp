// zResourceLoader: the base of objects that make a resource's data.
#include "resource/zresourceloader.h"

#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zResourceLoader, zresourceloader, "zroot")

zResourceLoader::zResourceLoader() {}

zResourceLoader::~zResourceLoader() {}

bool zResourceLoader::Load(const char* /*filename*/, zResource* /*resource*/) { return false; }
