/*
  zpSoundLibraries: keeps the sound libraries' own messages off standard
  error. On a machine without a sound card, ALSA (through OpenAL Soft or
  SDL) writes about ten lines of its configuration search to standard error
  at every start, and OpenAL Soft adds its own "AL lib: (EE)" line. Here they
  go to the engine's log instead, each distinct line once per process.

      zpQuietSoundLibraries();         // before the first call into a sound library
      ALCdevice* d = alcOpenDevice(nullptr);
      zpSoundLibrariesConfigured();    // OpenAL Soft has read its settings now
      zpLogSoundLibraryLines();        // what they said, into the log

  - ALSA: libasound's error handler (snd_lib_error_set_handler) is replaced
    by one that collects the lines. The library is looked up at run time
    (dlopen of "libasound.so.2", kept loaded so that OpenAL Soft and SDL,
    which load the same library, use the handler too); without it nothing
    changes.
  - OpenAL Soft: it reads ALSOFT_LOGFILE once, when it first opens a device
    or lists devices (not for the texts of alcGetString without a device,
    such as the default device's name). Unless the user set ALSOFT_LOGFILE
    or ALSOFT_LOGLEVEL, ALSOFT_LOGFILE names a private in-memory file
    ("/proc/<pid>/fd/<n>") until then; zpSoundLibrariesConfigured takes the
    variable out of the environment again, so programs started later do not
    inherit it (one that did would write into this process's file, or fail
    to open it, and say so on its standard error).

  zpQuietSoundLibraries sets the environment: a program calls it first,
  while it has one thread (the sound back ends call it too, for programs that
  did not; every call after the first does nothing).
*/
#pragma once

// Installs the ALSA handler and the OpenAL Soft log file (see above); once per process.
void zpQuietSoundLibraries();
// Takes ALSOFT_LOGFILE out of the environment again when zpQuietSoundLibraries put it there.
void zpSoundLibrariesConfigured();
// Writes the lines the sound libraries produced since the last call to the log (z_printf), each
// distinct line only the first time it comes.
void zpLogSoundLibraryLines();
