# Shared by the Windows scripts: where the cross Qt lives and how it is built.
TF_WIN_CACHE="${TF_WIN_CACHE:-$HOME/.cache/tallyforge}"
QT_WIN_PREFIX="$TF_WIN_CACHE/qt-6.4.2-win64"
TF_WIN_TOOLCHAIN="$TF_WIN_CACHE/mingw-w64-x86_64.cmake"
MINGW_CXX=x86_64-w64-mingw32-g++-posix

QT_WIN_OPTIONS=(
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no
    -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF
    -DFEATURE_direct2d=ON
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
)

# The toolchain stays in the cache: the cross Qt records its path.
write_toolchain() {
    local text
    text="$(cat <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
TOOLCHAIN
)"
    if [ ! -f "$TF_WIN_TOOLCHAIN" ] || [ "$(cat "$TF_WIN_TOOLCHAIN")" != "$text" ]; then
        printf '%s\n' "$text" > "$TF_WIN_TOOLCHAIN"
    fi
}

# What the cross Qt depends on: a change to any of it builds Qt again.
qt_cache_key() {
    {
        printf '%s\n' "${QT_WIN_OPTIONS[@]}"
        cat "$TF_WIN_TOOLCHAIN"
        dpkg-query -W -f='${Version}\n' qt6-base-dev g++-mingw-w64-x86-64-posix
    } | sha256sum | cut -d' ' -f1
}

# True when the cross Qt is built and matches this machine.
cross_qt_ready() {
    [ -f "$QT_WIN_PREFIX/tallyforge-key" ] && command -v "$MINGW_CXX" >/dev/null \
        && [ -f "$TF_WIN_TOOLCHAIN" ] \
        && [ "$(cat "$QT_WIN_PREFIX/tallyforge-key")" = "$(qt_cache_key)" ]
}

# The MinGW runtime libraries a program built with the POSIX thread model needs beside it.
mingw_runtime_dlls() {
    local gcc_dir
    gcc_dir=$(dirname "$("$MINGW_CXX" -print-libgcc-file-name)")
    echo "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" \
        /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll
}

# The libraries that the .exe and .dll files under a folder import and that neither the folder
# holds nor Windows has (the system's own libraries and the api-ms-win-* sets).
windows_imports_missing() {
    local folder=$1 dll
    find "$folder" -iname '*.exe' -o -iname '*.dll' | while read -r file; do
        x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'
    done | sort -fu | while read -r dll; do
        [ -n "$(find "$folder" -maxdepth 1 -iname "$dll")" ] && continue
        case "${dll,,}" in
        api-ms-win-* | kernel32.dll | user32.dll | gdi32.dll | shell32.dll | ole32.dll | \
            oleaut32.dll | advapi32.dll | comdlg32.dll | imm32.dll | winmm.dll | ws2_32.dll | \
            uxtheme.dll | dwmapi.dll | version.dll | netapi32.dll | userenv.dll | mpr.dll | \
            msvcrt.dll | shlwapi.dll | setupapi.dll | d3d9.dll | d3d11.dll | dxgi.dll | \
            dwrite.dll | d2d1.dll | authz.dll | wtsapi32.dll | uiautomationcore.dll | \
            ntdll.dll | crypt32.dll | secur32.dll | comctl32.dll | rpcrt4.dll | shcore.dll | \
            d3d12.dll | dcomp.dll | oleacc.dll | wininet.dll | bcrypt.dll) ;;
        *) printf '%s ' "$dll" ;;
        esac
    done
}
