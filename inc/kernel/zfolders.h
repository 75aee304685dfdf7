// Where the running program and the user's folders are.
//
// The file server builds its standard assigns from these ("home" and "bin"
// from the executable, "user" from the documents folder, "temp" from the
// temporary folder); anything else that needs one of these folders asks here.
// Every path comes back with '/' separators and without a trailing '/'
// (except the root "/"), or empty when it cannot be found.
#pragma once

#include <string>

// Full path of the running executable (from /proc/self/exe); empty on failure.
std::string z_executable_path();
// The user's home folder: $HOME, else the password database; empty when neither knows it.
std::string z_home_dir();
// The user's documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line
// of user-dirs.dirs in the configuration folder, else the home folder. The
// folder is created when missing; when that fails the home folder is used.
std::string z_documents_dir();
// The folder for temporary files: $TMPDIR, else "/tmp".
std::string z_temp_dir();
