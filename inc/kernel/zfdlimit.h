/*
  The process's limit on open descriptors (files, sockets). The program
  raises it to the hard limit the system allows as it starts; servers that
  cap their connections check their caps against it:

      z_raise_descriptor_limit();                 // at start
      if (needed > z_descriptor_limit()) refuse;   // before taking a cap

  Both work on RLIMIT_NOFILE; a limit the system reports as unlimited
  counts as INT_MAX.
*/
#pragma once

// Raises the soft descriptor limit to the hard one; the soft limit afterwards (-1 when it cannot be read).
int z_raise_descriptor_limit();
// The soft descriptor limit: how many descriptors the process may hold open (-1 when it cannot be read).
int z_descriptor_limit();
