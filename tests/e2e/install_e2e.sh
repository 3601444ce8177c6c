#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installed as a user installs it: `cmake --install` into a prefix puts the program, its manual
# page and its README there; the installed program run as root writes nothing in its folder;
# the manual pages render without warnings, in plain ASCII; `cpack -G DEB` makes a package
# with its library dependencies that lintian accepts without errors.
source "$(dirname "$0")/e2e_lib.sh"

build="$(dirname "$E2E_EXE")"
prefix="$E2E_DIR/prefix"
cmake --install "$build" --prefix "$prefix" >"$E2E_DIR/install.log" ||
  fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
for file in bin/torviks share/man/man1/torviks.1 share/doc/torviks/README.md bin/torviks-pdf \
  share/man/man1/torviks-pdf.1 libexec/torviks/torviks-sectors; do
  [ -f "$prefix/$file" ] || fail "the install lacks $file"
done
[ -x "$prefix/bin/torviks" ] || fail "the installed program cannot be run"
grep -qE '^torviks 2\.0\.[0-9]+$' <<<"$("$prefix/bin/torviks" --version)" ||
  fail "the installed program's --version"
# The installed program finds its sector helper in libexec/torviks beside its own folder.
mkdir -p "$E2E_DIR/cfg/torviks"
printf 'IMD 1.18: 01/02/2003\r\n\032' >"$E2E_DIR/old.imd"
printf 'D: = %s\n' "$E2E_DIR/old.imd" >"$E2E_DIR/cfg/torviks/DOSMAP.INI"
grep -q "ImageDisk container, but sector 0 is missing" \
  <<<"$(XDG_CONFIG_HOME="$E2E_DIR/cfg" "$prefix/bin/torviks" drives)" ||
  fail "the installed program does not find its sector helper"

# A value of the build's configuration.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# Run as root, who may write in any folder, an installed copy still writes nothing beside
# itself: its settings go to the user's folder. The copy runs from the folder this build
# installs into, in a mount namespace of its own where that folder is the test's install, so
# that nothing outside the test's folder is touched.
bindir="$(cache_value CMAKE_INSTALL_BINDIR)"
[ "${bindir:0:1}" = / ] || bindir="$(cache_value CMAKE_INSTALL_PREFIX)/$bindir"
in_namespace="unshare --mount --propagation private"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the installed copy run as root needs root"
elif ! $in_namespace mount --bind "$prefix/bin" "$bindir" 2>/dev/null; then
  echo "SKIP: the installed copy run as root needs a mount namespace with $bindir in it"
else
  printf 'mount --bind "%s" "%s" && exec "%s/torviks"\n' "$prefix/bin" "$bindir" "$bindir" \
    >"$E2E_DIR/installed.sh"
  ls -A "$prefix/bin" >"$E2E_DIR/bin.before"
  home="$E2E_DIR/home"
  E2E_RUN="$in_namespace sh $E2E_DIR/installed.sh" start_program "HOME=$home XDG_CONFIG_HOME="
  set_option "B" "Select the type of directory" "C" "Type: Disk index (columns with Name.ext)"
  quit_menu "exit status of the installed copy run as root"
  ls -A "$prefix/bin" | diff "$E2E_DIR/bin.before" - >&2 ||
    fail "the installed copy run as root wrote in $bindir"
  [ -f "$home/.config/torviks/TORVIKS.INI" ] ||
    fail "the installed copy run as root kept no settings in ~/.config/torviks"
fi

# The manual page: every section, and not one warning from the formatter.
MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/torviks.1" >"$E2E_DIR/man.txt" \
  2>"$E2E_DIR/man.err" || fail "man failed: $(cat "$E2E_DIR/man.err")"
[ ! -s "$E2E_DIR/man.err" ] || fail "man warned: $(cat "$E2E_DIR/man.err")"
for section in NAME SYNOPSIS DESCRIPTION KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -q "^$section\$" "$E2E_DIR/man.txt" || fail "the manual page lacks $section"
done
grep -q "XDG_CONFIG_HOME/torviks" "$E2E_DIR/man.txt" || fail "the manual page does not say where"
[ "$(LC_ALL=C.UTF-8 wc -L <"$E2E_DIR/man.txt")" -le 80 ] || fail "the manual page is wider than 80"
MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/torviks-pdf.1" >"$E2E_DIR/man-pdf.txt" \
  2>"$E2E_DIR/man.err" || fail "man torviks-pdf failed: $(cat "$E2E_DIR/man.err")"
[ ! -s "$E2E_DIR/man.err" ] || fail "man torviks-pdf warned: $(cat "$E2E_DIR/man.err")"
grep -q "^EXIT STATUS\$" "$E2E_DIR/man-pdf.txt" || fail "the converter's page lacks EXIT STATUS"
# Both pages are plain ASCII wherever a character has an ASCII form, so that a C locale shows
# them whole ("3 1/2", never "31/2") and a UTF-8 one shows the same characters.
for page in torviks torviks-pdf; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1" >"$E2E_DIR/$page.utf8" 2>&1
  ! grep -nP '[^\x00-\x7F]' "$E2E_DIR/$page.utf8" >&2 || fail "$page.1 is not plain ASCII"
done
LC_ALL=C MANWIDTH=80 man -l "$prefix/share/man/man1/torviks.1" 2>&1 |
  grep -q "disk tags 3 1/2 and 2 3/4 inches wide" || fail "the tag widths in a C locale"

# The Debian package.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_DIR/pkg" >"$E2E_DIR/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$E2E_DIR/cpack.log")"
deb="$(ls "$E2E_DIR"/pkg/torviks_*.deb)"
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$E2E_DIR/contents"
for file in ./usr/bin/torviks ./usr/share/man/man1/torviks.1.gz ./usr/share/doc/torviks/README.md \
  ./usr/share/doc/torviks/copyright ./usr/share/doc/torviks/changelog.gz ./usr/bin/torviks-pdf \
  ./usr/share/man/man1/torviks-pdf.1.gz ./usr/libexec/torviks/torviks-sectors; do
  grep -qxF "$file" "$E2E_DIR/contents" || fail "the package lacks $file: $(cat "$E2E_DIR/contents")"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libncursesw6 libstdc++6 libcairo2 fonts-urw-base35; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
# lintian fails on errors, and only on errors.
lintian --fail-on error "$deb" >"$E2E_DIR/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$E2E_DIR/lintian.log")"
# The hardening checks are notes (I:), shown only when asked for; an optimised build has none.
lintian -I "$deb" >"$E2E_DIR/lintian-notes.log" 2>&1 || true
if [ "$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p')" != Debug ]; then
  ! grep -q 'hardening-' "$E2E_DIR/lintian-notes.log" ||
    fail "lintian: $(grep 'hardening-' "$E2E_DIR/lintian-notes.log")"
fi
configured="$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^TORVIKS_MAINTAINER:STRING=//p')"
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
[ -n "$configured" ] && [ "$maintainer" = "$configured" ] ||
  fail "the package's maintainer is '$maintainer', configured '$configured'"
echo PASS
