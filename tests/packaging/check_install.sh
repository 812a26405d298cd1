#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop finds there: the program, the
# desktop entry and the AppStream metadata (both through their validators), the icons and the licences.
#   check_install.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$1 source=$2 version=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
. "$(dirname "$0")/checks.sh"

cmake --install "$build" --prefix "$root" >"$root.log" 2>&1 || { cat "$root.log"; rm -f "$root.log"; exit 1; }
rm -f "$root.log"

check_tree "$root" "$source" "$version"
finish
