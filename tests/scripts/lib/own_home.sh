#!/bin/sh
# Runs a command with a home folder of its own: a new, empty temporary folder
# as HOME, with the XDG base folders unset so that everything the program keeps
# for the user (preferences, logs, caches) lands below it. The folder is
# removed afterwards; the command's exit status is the script's.
#
#   sh own_home.sh <program> [arguments...]
home=$(mktemp -d "${TMPDIR:-/tmp}/zolvan-home-XXXXXX") || exit 1
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DOCUMENTS_DIR
HOME="$home" "$@"
status=$?
rm -rf "$home"
exit "$status"
