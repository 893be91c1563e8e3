#!/usr/bin/env bash
# Checks a built Debian package: its name, that it holds the program in /usr/bin with the
# desktop entry, the icon at every theme size plus SVG and the AppStream metainfo, that its
# dependencies name Qt's libraries (worked out by dpkg-shlibdeps), its platform plugins and the
# narrow font the form is laid out for, that the desktop entry and metainfo pass
# desktop-file-validate and appstreamcli, and that lintian finds no error and no warning.
#
# Usage: check-deb.sh PACKAGE.deb
set -euo pipefail

deb=$1
version=$(<"$(dirname "$0")/../../VERSION")
faults=0
fail() {
    echo "FAIL: $*"
    faults=$((faults + 1))
}

case "$(basename "$deb")" in
"tallyforge_${version}_$(dpkg --print-architecture).deb") ;;
*) fail "package file named $(basename "$deb")" ;;
esac

[ "$(dpkg-deb -f "$deb" Package)" = tallyforge ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 qt6-qpa-plugins \
    fonts-liberation; do
    grep -qE "(^|, )${needed//+/\\+}( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# A font with Korean, Japanese and Chinese characters, for names in those code pages.
[ "$(dpkg-deb -f "$deb" Recommends)" = fonts-noto-cjk ] ||
    fail "Recommends $(dpkg-deb -f "$deb" Recommends)"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
expected=(
    usr/bin/tallyforge
    usr/share/applications/org.tallyforge.Tallyforge.desktop
    usr/share/metainfo/org.tallyforge.Tallyforge.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/tallyforge.svg
    usr/share/doc/tallyforge/copyright
    usr/share/doc/tallyforge/changelog.gz
    usr/share/man/man1/tallyforge.1.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/tallyforge.png")
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/tallyforge.png"
    if [ -f "$png" ]; then
        # The PNG header holds width and height as big-endian numbers at bytes 16 and 20.
        read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
            awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
        [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
            fail "the ${size}x${size} icon is ${width}x${height}"
    fi
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "missing /$file"
done
[ -x "$root/usr/bin/tallyforge" ] || fail "/usr/bin/tallyforge is not executable"
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | sort |
    comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$unexpected" ] || fail "unexpected files: $unexpected"

desktop-file-validate "$root/usr/share/applications/org.tallyforge.Tallyforge.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree"
# The copyright file carries the licence of the sources.
grep -q "Permission is hereby granted, free of charge" "$root/usr/share/doc/tallyforge/copyright" ||
    fail "the copyright file lacks the licence text"
lintian --fail-on error,warning "$deb" || fail "lintian"

if [ "$faults" -ne 0 ]; then
    exit 1
fi
echo "PASS: $(basename "$deb") holds the program, desktop entry, icons, metainfo, copyright,"
echo "changelog and manual page, and passes lintian"
