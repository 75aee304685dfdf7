/*
  znetwork_package: the network class package. Registers, in this order,
  "zhttpserver", "znetclient", "znetserver", "zsessionclient",
  "zsessionclientcontext", "zsessionserver" and "zsessionservercontext"
  (all below "zroot", so it may come after the main engine package at any
  place):

      ks->AddPackage(zmain_package);
      ks->AddPackage(znetwork_package);
      ks->New("znetserver", "/sys/servers/netserver");
*/
#pragma once

class zKernelServer;

// Registers the network classes with `kernelServer`.
void znetwork_package(zKernelServer* kernelServer);
