# Shared by the packaging checks: a failure counter and the checks of an installed tree.
# Sourced; the caller ends with `finish`.
export LC_ALL=C.UTF-8
failures=0
app_id=example.velmora.quillory

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

finish() {
    if [ "$failures" -eq 0 ]; then
        echo "all checks passed"
        exit 0
    fi
    echo "$failures checks failed" >&2
    exit 1
}

# The value of KEY in the [Desktop Entry] group of FILE.
desktop_value() {
    sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$(printf '%s' "$2" | sed 's/[][]/\\&/g')"'=//p}' "$1" | head -1
}

has_cjk() {
    printf '%s' "$1" | grep -qP '[\x{4e00}-\x{9fff}]'
}

# Checks the installed files under PREFIX (a staging prefix or the usr/ of an unpacked package).
#   check_tree PREFIX SOURCE_DIR VERSION
check_tree() {
    local prefix=$1 source=$2 version=$3
    local icon_sizes=(16 32 48 64 128)

    local expected=(bin/quillory share/applications/quillory.desktop
        share/doc/quillory/LICENSE share/doc/quillory/OFL.txt share/doc/quillory/copyright
        share/doc/quillory/OFL-zhi-mang-xing.txt share/doc/quillory/OFL-long-cang.txt
        share/doc/quillory/copyright-kouzan-mouhitsu.txt share/doc/quillory/copyright-aoyagi-soseki.txt
        share/doc/quillory/copyright-noto-cjk.txt share/doc/quillory/copyright-lxgw-wenkai.txt
        share/doc/quillory/LICENSE-chinese-poetry.txt
        "share/metainfo/$app_id.metainfo.xml")
    for s in "${icon_sizes[@]}"; do expected+=("share/icons/hicolor/${s}x${s}/apps/quillory.png"); done
    local want have
    want=$(printf '%s\n' "${expected[@]}" | sort)
    have=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
    [ "$have" = "$want" ] || fail "installed files differ from the expected list:
$(diff <(echo "$want") <(echo "$have"))"
    [ -x "$prefix/bin/quillory" ] || fail "bin/quillory is not an executable"

    # Desktop entry: valid without any warning or hint, and its names, command and icon resolve.
    local desktop=$prefix/share/applications/quillory.desktop out
    if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
        fail "desktop-file-validate: $out"
    fi
    [ "$(desktop_value "$desktop" Name)" = Quillory ] || fail "desktop entry Name is not Quillory"
    has_cjk "$(desktop_value "$desktop" 'Name[zh_CN]')" || fail "desktop entry has no Chinese name"
    has_cjk "$(desktop_value "$desktop" 'Comment[zh_CN]')" || fail "desktop entry has no Chinese comment"
    local categories
    categories=";$(desktop_value "$desktop" Categories)"
    for c in Education Languages; do
        [[ $categories == *";$c;"* ]] || fail "desktop entry is not in category $c ($categories)"
    done
    local command
    command=$(desktop_value "$desktop" Exec | cut -d' ' -f1)
    [ -x "$prefix/bin/$command" ] || fail "the desktop entry's command '$command' is not installed in bin/"
    local icon
    icon=$(desktop_value "$desktop" Icon)
    for s in "${icon_sizes[@]}"; do
        local png=$prefix/share/icons/hicolor/${s}x${s}/apps/$icon.png
        if [ ! -f "$png" ]; then
            fail "icon '$icon' has no ${s}x${s} image"
            continue
        fi
        file -b "$png" | grep -q "^PNG image data, $s x $s," || fail "$png is not a $s x $s PNG: $(file -b "$png")"
    done

    # AppStream metadata: valid, and it points at what is installed and at screenshots that exist.
    local metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    out=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) \
        || fail "appstreamcli validate-tree: $out"
    grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo does not carry the ID $app_id"
    grep -q '<launchable type="desktop-id">quillory.desktop</launchable>' "$metainfo" \
        || fail "metainfo does not launch quillory.desktop"
    local shots
    shots=$(grep -o '<image[^>]*>[^<]*</image>' "$metainfo" | sed 's|.*>\([^<]*\)</image>|\1|')
    [ "$(echo "$shots" | grep -c .)" -ge 3 ] || fail "metainfo lists fewer than three screenshots"
    for url in $shots; do
        [[ $url == https://* ]] || fail "screenshot address is not https: $url"
        [ -f "$source/docs/$(basename "$url")" ] || fail "screenshot $(basename "$url") is not in docs/"
    done
    local release
    release=$(grep -o '<release [^>]*version="[^"]*"' "$metainfo" | head -1 | sed 's/.*version="//; s/"$//')
    [ "$release" = "$version" ] || fail "newest release in the metainfo is '$release', the project is $version"
    grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "metainfo has no content rating"
    local license
    license=$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' "$metainfo")
    [[ $license == *MIT* && $license == *OFL-1.1* ]] || fail "project licence '$license' misses MIT or OFL-1.1"

    # Licences: the program's and the embedded font's, as in the source tree.
    cmp -s "$prefix/share/doc/quillory/LICENSE" "$source/LICENSE" || fail "installed LICENSE differs"
    cmp -s "$prefix/share/doc/quillory/OFL.txt" "$source/assets/fonts/OFL.txt" || fail "installed OFL.txt differs"
    if grep -l '@[A-Z_]*@' "$metainfo" "$prefix/share/doc/quillory/copyright" >/dev/null; then
        fail "a configured file still holds a placeholder"
    fi
}
