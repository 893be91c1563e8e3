# Sourced by the scripts that fetch from Debian's archive: which archives this machine's own
# package sources name, so that the scripts fetch from the same places (a local mirror too) and
# the project names none of its own. Read: the deb822 files /etc/apt/sources.list.d/*.sources
# and the one-line files /etc/apt/sources.list and /etc/apt/sources.list.d/*.list.
#
#   TF_APT_ETC   the folder read instead of /etc/apt (for trying the rules on invented files)

# Prints "URI SUITE SIGNED-BY" (SIGNED-BY "-" when the entry names no key), one line for each
# suite of each binary ("deb") archive that holds component main of Debian release $1 (its
# suite is "$1" or "$1-something", such as bookworm-updates and bookworm-security). Disabled
# deb822 entries and cdrom archives are passed over.
debian_archives() {
    local codename=$1 etc=${TF_APT_ETC:-/etc/apt}
    local files=() f
    for f in "$etc"/sources.list.d/*.sources; do [ -f "$f" ] && files+=("$f"); done
    {
        for f in "${files[@]}"; do
            # One stanza per entry: fields until a blank line; a line that starts with a blank
            # continues the field before it.
            awk '
                function flush() {
                    if (types != "" && tolower(enabled) != "no")
                        print "ENTRY\t" types "\t" uris "\t" suites "\t" comps "\t" key
                    types = uris = suites = comps = key = enabled = ""
                }
                /^[ \t]*#/ { next }
                /^[ \t]*$/ { flush(); next }
                /^[ \t]/ { next }
                {
                    name = tolower(substr($0, 1, index($0, ":") - 1))
                    value = substr($0, index($0, ":") + 1)
                    gsub(/^[ \t]+|[ \t]+$/, "", value)
                    if (name == "types") types = value
                    else if (name == "uris") uris = value
                    else if (name == "suites") suites = value
                    else if (name == "components") comps = value
                    else if (name == "signed-by") key = value
                    else if (name == "enabled") enabled = value
                }
                END { flush() }' "$f"
        done
        for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
            [ -f "$f" ] || continue
            # "deb [opt=value ...] URI SUITE COMPONENT..."
            awk '
                /^[ \t]*(#|$)/ { next }
                {
                    line = $0; sub(/#.*/, "", line); key = ""
                    if (match(line, /\[[^]]*\]/)) {
                        n = split(substr(line, RSTART + 1, RLENGTH - 2), opts, " ")
                        for (i = 1; i <= n; i++)
                            if (opts[i] ~ /^signed-by=/) key = substr(opts[i], 11)
                        line = substr(line, 1, RSTART - 1) " " substr(line, RSTART + RLENGTH)
                    }
                    n = split(line, w, " ")
                    if (n < 4) next
                    comps = w[4]
                    for (i = 5; i <= n; i++) comps = comps " " w[i]
                    print "ENTRY\t" w[1] "\t" w[2] "\t" w[3] "\t" comps "\t" key
                }' "$f"
        done
    } | awk -F'\t' -v codename="$codename" '
        {
            nt = split($2, types, " "); nu = split($3, uris, " "); ns = split($4, suites, " ")
            nc = split($5, comps, " "); key = $6 ~ /^\// ? $6 : "-" # not a key given inline
            binary = 0; main = 0
            for (i = 1; i <= nt; i++) if (types[i] == "deb") binary = 1
            for (i = 1; i <= nc; i++) if (comps[i] == "main") main = 1
            if (!binary || !main) next
            for (u = 1; u <= nu; u++) {
                if (uris[u] ~ /^cdrom:/) continue
                for (s = 1; s <= ns; s++)
                    if (suites[s] == codename || index(suites[s], codename "-") == 1)
                        print uris[u], suites[s], key
            }
        }'
}

# What to tell the user when the machine's sources name no fitting archive.
debian_archives_missing() {
    local codename=$1 etc=${TF_APT_ETC:-/etc/apt}
    echo "No Debian archive for $codename main among this machine's package sources" \
        "($etc/sources.list, $etc/sources.list.d/*.sources or *.list). Add one, for example" \
        "the line 'deb <URI of a Debian mirror> $codename main' to $etc/sources.list," \
        "and run this again." >&2
}
