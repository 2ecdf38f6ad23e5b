#!/bin/sh
# Makes the small Windows program files of the version-text tests with
# mingw-w64 (Debian: gcc-mingw-w64-i686, gcc-mingw-w64-x86-64). They are made
# once and kept beside this script; the tests do not need the compilers.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'void start(void) {}\n' > "$work/start.c"

# rc file: name, file version (comma form), then "lang cp Key=Value..." blocks.
cat > "$work/setup.rc" <<'RC'
1 VERSIONINFO
FILEVERSION 1,2,0,5
PRODUCTVERSION 1,2,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "FileDescription", "Setup Tool"
      VALUE "ProductVersion", "1.2"
    END
    BLOCK "040704B0"
    BEGIN
      VALUE "FileDescription", "Einrichtung"
      VALUE "LegalCopyright", "Niemand"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 0x04B0, 0x0407, 0x04B0
  END
END
RC
cat > "$work/full.rc" <<'RC'
#pragma code_page(65001)
1 VERSIONINFO
FILEVERSION 3,14,15,926
PRODUCTVERSION 3,14,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "FileDescription", L"Caf\x00e9 Viewer"
      VALUE "LegalCopyright", L"\x00a9 2024 Orvisto Tests"
      VALUE "ProductVersion", "3.14 beta"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 0x04E4
  END
END
RC

build() {  # target, compiler prefix, rc or "", extra flags
  out=$1; prefix=$2; res=$3; shift 3
  objs="$work/start.c"
  if [ -n "$res" ]; then
    "$prefix-windres" -c 65001 "$work/$res.rc" -O coff -o "$work/$res-$prefix.o"
    objs="$objs $work/$res-$prefix.o"
  fi
  entry=start
  [ "$prefix" = i686-w64-mingw32 ] && entry=_start
  "$prefix-gcc" -Os -s -nostdlib -Wl,-e,$entry -Wl,--no-insert-timestamp "$@" -o "$out" $objs
}
build setup.exe i686-w64-mingw32 setup
build full.exe i686-w64-mingw32 full
build noversion.exe i686-w64-mingw32 ""
build pe64.exe x86_64-w64-mingw32 setup
build library.dll i686-w64-mingw32 setup -shared
ls -l setup.exe full.exe noversion.exe pe64.exe library.dll
