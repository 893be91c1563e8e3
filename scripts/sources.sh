# Sourced by the house-rule checks: lists the project's files, so that the checks run the same
# in a git work tree and in a folder unpacked from an archive, with or without git installed.

# Prints, NUL-separated, the files below the given folders or files (relative to the project's
# root, where the caller must stand): in a git work tree the files git tracks and the untracked
# ones it does not ignore; elsewhere every file there but the build folders.
list_sources() {
    if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard -- "$@"
    else
        find "$@" \( -path build -o -path './build' -o -path '*/CMakeFiles' -o -name .git \) \
            -prune -o -type f -print0
    fi
}
