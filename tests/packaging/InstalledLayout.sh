#!/bin/sh
# `cmake --install` into a scratch prefix and the Debian package made by CPack: the files land where
# the layout says, the program finds libtalvik.so by $ORIGIN alone (also through bin/varsel), and
# --help/--version work. $1: the build folder.
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" > "$scratch/install.log" || { cat "$scratch/install.log"; fail "install"; }
for f in lib/varsel-lite/varsel lib/varsel-lite/libtalvik.so lib/varsel-lite/libvarsel_curl.so \
         share/varsel-lite/sound/0.wav share/varsel-lite/sound/1.wav share/varsel-lite/sound/2.wav \
         share/applications/example.varsel.VarselLite.desktop \
         share/icons/hicolor/scalable/apps/example.varsel.VarselLite.svg \
         share/metainfo/example.varsel.VarselLite.metainfo.xml share/man/man1/varsel.1.gz; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
[ "$(readlink "$prefix/bin/varsel")" = "../lib/varsel-lite/varsel" ] || fail "bin/varsel link"

for f in lib/varsel-lite/varsel lib/varsel-lite/libtalvik.so; do
    runpath=$(readelf -d "$prefix/$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [ "$runpath" = '$ORIGIN' ] || fail "$f RUNPATH is '$runpath'"
done
ldd "$prefix/lib/varsel-lite/varsel" | grep -q "libtalvik.so => $prefix/lib/varsel-lite/libtalvik.so" ||
    fail "the installed program does not resolve the installed library"

version=$(env -u LD_LIBRARY_PATH "$prefix/bin/varsel" --version) || fail "--version"
case "$version" in "Varsel - Lite "[0-9]*) ;; *) fail "--version printed '$version'" ;; esac
env -u LD_LIBRARY_PATH "$prefix/bin/varsel" --help | grep -q -- "--user-data" || fail "--help"
gzip -dc "$prefix/share/man/man1/varsel.1.gz" | grep -q -- 'user\\-data' || fail "manual page"

# the package holds the same tree under /usr and asks for the libraries it links
(cd "$build" && cpack -G DEB -B "$scratch/deb" > "$scratch/cpack.log") || { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/deb/varsel-lite_*.deb) || fail "no package"
dpkg-deb -c "$deb" > "$scratch/contents"
for f in ./usr/lib/varsel-lite/varsel ./usr/lib/varsel-lite/libtalvik.so \
         ./usr/lib/varsel-lite/libvarsel_curl.so ./usr/bin/varsel \
         ./usr/share/applications/example.varsel.VarselLite.desktop \
         ./usr/share/metainfo/example.varsel.VarselLite.metainfo.xml \
         ./usr/share/varsel-lite/sound/2.wav ./usr/share/man/man1/varsel.1.gz; do
    grep -q " $f\( ->.*\)\?\$" "$scratch/contents" || fail "package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libqt6webenginewidgets6*) ;; *) fail "Depends: $depends" ;; esac
case "$depends" in *qt6-qpa-plugins*fonts-dejavu-extra*|*fonts-dejavu-extra*qt6-qpa-plugins*) ;;
    *) fail "Depends lacks the platform plugin or the toolbar font: $depends" ;; esac
# libcurl through the HTTP module; ALSA and libsndfile are loaded by name on the first sound
for p in libcurl libasound2 libsndfile1; do
    case "$depends" in *"$p"*) ;; *) fail "Depends lacks $p: $depends" ;; esac
done
[ "$(dpkg-deb -f "$deb" Package)" = varsel-lite ] || fail "package name"

# the distribution's hardening: relocations read-only and bound at load, a position-independent
# program, the stack protector, fortified calls (the library and the HTTP module make none whose
# size the compiler knows)
for f in lib/varsel-lite/varsel lib/varsel-lite/libtalvik.so lib/varsel-lite/libvarsel_curl.so; do
    readelf -lW "$prefix/$f" | grep -q GNU_RELRO || fail "$f has no RELRO"
    readelf -dW "$prefix/$f" | grep -q 'FLAGS.*BIND_NOW' || fail "$f is not bound at load"
    nm -D "$prefix/$f" | grep -q ' U __stack_chk_fail' || fail "$f has no stack protector"
done
readelf -hW "$prefix/lib/varsel-lite/varsel" | grep -q 'Type: *DYN' || fail "the program is not PIE"
nm -D "$prefix/lib/varsel-lite/varsel" | grep -v __stack_chk_fail | grep -Eq ' U __[a-z0-9_]+_chk@' ||
    fail "the program has no fortified calls"

# Debian's own check of the package: no error and no warning
lintian --fail-on error,warning "$deb" > "$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log"; fail "lintian"; }
echo "installed layout and package ok"
