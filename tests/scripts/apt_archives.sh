#!/usr/bin/env bash
# The archives scripts/apt-archives.sh finds in invented package sources: deb822 and one-line
# files, main and security archives listed as "deb" only, disabled entries, other releases and
# components, cdrom, and a machine that lists nothing that fits.
set -euo pipefail
source "$(dirname "$0")/../../scripts/apt-archives.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0

# check NAME EXPECTED: debian_archives bookworm over $work/NAME prints EXPECTED.
check() {
    local got
    got=$(TF_APT_ETC="$work/$1" debian_archives bookworm)
    if [ "$got" != "$2" ]; then
        printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$got"
        faults=$((faults + 1))
    fi
}

mkdir -p "$work"/{deb822,oneline,mixed,none,empty}/sources.list.d

cat >"$work/deb822/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# a comment between fields
URIs: http://mirror.example.test/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example.test/debian-security
Suites: bookworm-security
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
cat >"$work/deb822/sources.list.d/other.sources" <<'SOURCES'
Types: deb
URIs: http://vendor.example.test/apt
Suites: bookworm
Components: stable

Types: deb deb-src
URIs: http://old.example.test/debian
Suites: bullseye
Components: main

Enabled: no
Types: deb
URIs: http://off.example.test/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://inline.example.test/debian
Suites: bookworm-backports
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UNwBx4
 -----END PGP PUBLIC KEY BLOCK-----
SOURCES
check deb822 "http://mirror.example.test/debian bookworm /usr/share/keyrings/debian-archive-keyring.gpg
http://mirror.example.test/debian bookworm-updates /usr/share/keyrings/debian-archive-keyring.gpg
http://mirror.example.test/debian-security bookworm-security /usr/share/keyrings/debian-archive-keyring.gpg
http://inline.example.test/debian bookworm-backports -"

cat >"$work/oneline/sources.list" <<'LIST'
# the main archive and its security updates
deb http://mirror.example.test/debian bookworm main non-free-firmware
deb-src http://mirror.example.test/debian bookworm main
deb [arch=amd64 signed-by=/etc/apt/keyrings/local.gpg] http://local.example.test/debian bookworm-security main # kept
deb cdrom:[Debian GNU/Linux 12]/ bookworm main
deb http://mirror.example.test/debian bookworm contrib
LIST
check oneline "http://mirror.example.test/debian bookworm -
http://local.example.test/debian bookworm-security /etc/apt/keyrings/local.gpg"

cp "$work/oneline/sources.list" "$work/mixed/sources.list"
cp "$work/deb822/sources.list.d/debian.sources" "$work/mixed/sources.list.d/"
echo "deb http://extra.example.test/debian bookworm-updates main" >"$work/mixed/sources.list.d/extra.list"
check mixed "http://mirror.example.test/debian bookworm /usr/share/keyrings/debian-archive-keyring.gpg
http://mirror.example.test/debian bookworm-updates /usr/share/keyrings/debian-archive-keyring.gpg
http://mirror.example.test/debian-security bookworm-security /usr/share/keyrings/debian-archive-keyring.gpg
http://mirror.example.test/debian bookworm -
http://local.example.test/debian bookworm-security /etc/apt/keyrings/local.gpg
http://extra.example.test/debian bookworm-updates -"

echo "deb http://old.example.test/debian bullseye main" >"$work/none/sources.list"
check none ""
check empty ""

[ "$faults" -eq 0 ] || exit 1
echo "PASS: the archives found in invented package sources"
