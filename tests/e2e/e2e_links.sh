#!/usr/bin/env bash
# Clicks the four link controls of the real window on a real X server; a stand-in xdg-open first on PATH
# records the address each click hands to the desktop.
#   e2e_links.sh PROGRAM SITE_BASE DONATION_PAGE      (run under xvfb-run)
set -u
program=$1 site=$2 donation=$3
workdir=$(mktemp -d)
trap 'kill $app 2>/dev/null; rm -rf "$workdir"' EXIT
. "$(dirname "$0")/run_in_x.sh"

mkdir "$workdir/bin"
cat >"$workdir/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$*" >>"$workdir/opened"
SH
chmod +x "$workdir/bin/xdg-open"
export PATH="$workdir/bin:$PATH"
: >"$workdir/opened"

start_program "$program" || exit 1

# Centres of the controls in client coordinates: update, online edition, handicrafts, donate.
clicks=("734 659" "360 658" "212 658" "645 659")
expected=("$site/?qq=quillory$QUILLORY_VERSION" "$site/Data/Quillory/?qq=quillory$QUILLORY_VERSION"
          "$site/Links/Go.asp?ID=MjE" "$donation")
status=0
for i in 0 1 2 3; do
    click_at ${clicks[$i]}
    if ! wait_for test "$(wc -l <"$workdir/opened")" -ge $((i + 1)); then
        echo "click $((i + 1)) opened nothing" >&2
        status=1
        break
    fi
    got=$(sed -n "$((i + 1))p" "$workdir/opened")
    if [ "$got" != "${expected[$i]}" ]; then
        echo "click $((i + 1)): expected ${expected[$i]}, got $got" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "4 passed, 0 failed"
exit $status
