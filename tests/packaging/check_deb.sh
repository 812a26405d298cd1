#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack, inspects it with dpkg-deb, unpacks it into a
# temporary root and starts the program there through its desktop entry's command. Run under xvfb-run.
#   check_deb.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$1 source=$2 version=$3
work=$(mktemp -d)
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$work/out/quillory_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no package $(basename "$deb") in: $(ls "$work/out")" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quillory ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version is '$(field Version)', the project is $version"
[ "$(field Section)" = education ] || fail "section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
field Description | head -1 | grep -qi cursive || fail "the synopsis does not say what the program is"

# Dependencies: what the program needs at run time, nothing of the build, and every one of them met by
# this Debian system (which has the build's packages, so each runtime name must really exist).
depends=$(field Depends)
echo "Depends: $depends"
names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/:.*//; s/ //g' | grep .)
for need in libqt6widgets6 libqt6gui6 libqt6core6 libdeflate0 fonts-noto-cjk qt6-qpa-plugins; do
    echo "$names" | grep -qx "$need" || fail "the package does not depend on $need"
done
for name in $names; do
    case $name in
        *-dev | *-dev-tools | *-dev-bin | cmake | ninja-build | g++* | gcc* | pkg-config | git | \
            libpng* | libbenchmark* | libqt6test6 | xvfb | xdotool | imagemagick)
            fail "the package depends on $name, which only the build or the tests need" ;;
    esac
done
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    met=no
    IFS='|' read -ra alternatives <<<"$clause"
    for alt in "${alternatives[@]}"; do
        name=$(echo "$alt" | sed 's/(.*)//; s/:.*//; s/ //g')
        installed=$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null | sed -n 's/^install ok installed //p')
        [ -n "$installed" ] || continue
        if [[ $alt == *"("* ]]; then
            relation=$(echo "$alt" | sed 's/.*(\s*\([<>=]*\)\s*\(.*\))/\1 \2/')
            dpkg --compare-versions "$installed" $relation || continue
        fi
        met=yes
    done
    [ $met = yes ] || fail "dependency '$clause' is not met by any installed package"
done

# Contents: the installed tree under /usr, owned by root, the program stripped and without a run path.
dpkg-deb --contents "$deb" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' >&2 \
    || fail "the package holds files not owned by root"
mkdir "$work/root"
dpkg-deb --extract "$deb" "$work/root"
[ "$(ls "$work/root")" = usr ] || fail "the package installs outside /usr: $(ls "$work/root")"
check_tree "$work/root/usr" "$source" "$version"
program=$work/root/usr/bin/quillory
readelf -S "$program" | grep -q '\.debug_info' && fail "the packaged program carries debug information"
readelf -d "$program" | grep -qE 'RPATH|RUNPATH' && fail "the packaged program has a run path"

# Start it the way the desktop does, from the entry's command, with the unpacked bin/ first on PATH.
desktop=$work/root/usr/share/applications/quillory.desktop
command=$(desktop_value "$desktop" Exec)
title="Quillory$version"
PATH="$work/root/usr/bin:$PATH" QT_QPA_PLATFORM=xcb $command >"$work/program.log" 2>&1 &
app=$!
win=""
for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$win" ]; then
    fail "no window titled $title appeared"
    cat "$work/program.log" >&2
    finish
fi
[ "$(readlink "/proc/$app/exe")" = "$program" ] || fail "the window's process is not the unpacked program"
[ "$(xdotool getwindowpid "$win")" = "$app" ] || fail "the window belongs to another process"
wm_class=$(xprop -id "$win" WM_CLASS)
wm_startup=$(desktop_value "$desktop" StartupWMClass)
[[ $wm_class == *"\"$wm_startup\""* ]] || fail "StartupWMClass '$wm_startup' does not match $wm_class"

# Exit has the focus at start; the space bar presses it and the program ends normally.
xdotool windowfocus --sync "$win"
xdotool key space
for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
    fail "the program did not end after Exit was pressed"
else
    wait "$app"
    status=$?
    app=""
    [ $status -eq 0 ] || fail "the program ended with status $status"
fi
finish
