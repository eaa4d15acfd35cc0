#!/usr/bin/env bash
# Builds the Debian package in a build tree of its own, checks its contents and control fields,
# extracts it into a scratch root, runs the installed binary in the end-to-end bench and lints
# the package.
#   package_test.sh SOURCE_DIR SCRATCH_DIR INSTALLED_BINARY_TEST EXPECTED_VERSION
set -euo pipefail
src=$1 scratch=$2 bench_test=$3 version=$4

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
build=$scratch/build root=$scratch/root

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
      -DBUILD_TESTING=OFF -DCOFFEE_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$scratch/configure.log" || { cat "$scratch/configure.log"; fail configure; }
cmake --build "$build" --parallel 4 --target package >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log"; fail "package build"; }

debs=("$build"/coffee-sim_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one coffee-sim .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $deb"

# --- Control fields. ---
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = coffee-sim ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Section)" = misc ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ "$(field Depends)" == *libc6* ]] || fail "Depends lacks libc6: $(field Depends)"
[[ "$(field Depends)" == *libstdc++6* ]] || fail "Depends lacks libstdc++6: $(field Depends)"
description=$(field Description)
[ "$(head -n1 <<<"$description")" = "console simulator of a coffee machine controller" ] ||
  fail "synopsis: $(head -n1 <<<"$description")"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description"

# --- File list. ---
listing=$(dpkg-deb -c "$deb")
for path in ./usr/bin/coffee-sim ./usr/share/man/man1/coffee-sim.1.gz \
            ./usr/share/doc/coffee-sim/copyright ./usr/share/doc/coffee-sim/changelog.Debian.gz; do
  grep -qE " ${path//./\\.}\$" <<<"$listing" || fail "missing $path in:"$'\n'"$listing"
done
grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/coffee-sim$' <<<"$listing" || fail "binary mode or owner"
if grep -E '^d' <<<"$listing" | grep -vqE '^drwxr-xr-x root/root '; then
  fail "directory not 0755 root/root"
fi

# --- Extracted contents. ---
dpkg-deb -x "$deb" "$root"
binary=$root/usr/bin/coffee-sim
man=$root/usr/share/man/man1/coffee-sim.1.gz
[ -x "$binary" ] || fail "installed binary not executable"
if readelf -S "$binary" | grep -qE '\.symtab|\.debug_'; then fail "binary is not stripped"; fi
gzip -t "$man" || fail "man page is not valid gzip"
# Byte 3 holds the flags (a stored name is 0x08), bytes 4 to 7 the time stamp: both empty with -n.
read -r -a header < <(od -An -tu1 -N8 "$man")
[ $((header[3] & 8)) -eq 0 ] || fail "man page gzip stores a file name (use gzip -n)"
[ "${header[4]}${header[5]}${header[6]}${header[7]}" = 0000 ] || fail "man page gzip has a time stamp"
cmp -s <(zcat "$man") "$src/docs/coffee-sim.1" || fail "installed man page differs from docs/coffee-sim.1"
warnings=$(zcat "$man" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "installed man page renders with warnings:"$'\n'"$warnings"

# --- make install, staged for a packager: what the package installs, under PREFIX. ---
# `-o build` takes the package's build tree as built, in place of the checkout's release build.
stage=$scratch/stage
make -C "$src" --no-print-directory -o build install RELEASE_DIR="$build" DESTDIR="$stage" \
     PREFIX=/usr >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "make install"; }
staged=$(cd "$stage" && find . -type f | sort)
packaged=$(awk '$1 ~ /^-/ {print $NF}' <<<"$listing" | sort)
[ "$staged" = "$packaged" ] || fail "make install put"$'\n'"$staged"$'\n'"where the package has"$'\n'"$packaged"
cmp -s "$stage/usr/share/man/man1/coffee-sim.1.gz" "$man" || fail "make install: another man page"
prefix=$scratch/prefix
make -C "$src" --no-print-directory -o build install RELEASE_DIR="$build" PREFIX="$prefix" \
     >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "make install PREFIX"; }
[ -x "$prefix/bin/coffee-sim" ] || fail "make install PREFIX=$prefix left out bin/coffee-sim"

# --- The installed binary names its version, then runs at a terminal. ---
[ "$("$binary" --version)" = "coffee-sim ${version%-*}" ] || fail "--version: $("$binary" --version)"
COFFEE_SIM_BINARY=$binary "$bench_test" || fail "installed binary in the bench"

# --- Hardening, as Debian's hardening-check sees the packaged binary. ---
# Two answers other than yes are the toolchain's, and each is checked for what it says:
# - stack clash "unknown": the compiler probes only frames larger than a page, and the program
#   has none; the flag must still be in every compilation.
# - control flow integrity "no": the linker marks the program only when every object carries
#   the IBT and SHSTK notes; Debian 12's C library start files (Scrt1.o, crti.o, crtn.o) lack
#   them, so then every object of the program's own must carry them.
cf_marked() { readelf -n "$1" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; }
hardening=$(hardening-check "$binary" 2>&1) || true
echo "hardening-check:"; echo "$hardening"
while IFS= read -r line; do
  case $line in
    "$binary:" | *": yes" | *": yes "*) ;;
    " Stack clash protection: unknown, no -fstack-clash-protection instructions found")
      commands=$(grep -c '"command":' "$build/compile_commands.json")
      probed=$(grep '"command":' "$build/compile_commands.json" | grep -c -- '-fstack-clash-protection')
      [ "$probed" -eq "$commands" ] || fail "-fstack-clash-protection in $probed of $commands compilations" ;;
    " Control flow integrity: no, not found!")
      [ "$(uname -m)" = x86_64 ] || fail "control flow integrity: $line"
      for start in Scrt1.o crti.o crtn.o; do
        if cf_marked "$(g++ -print-file-name=$start)"; then
          fail "the start files carry the IBT and SHSTK notes, yet the binary does not"
        fi
      done
      while IFS= read -r object; do
        cf_marked "$object" || fail "$object lacks the IBT and SHSTK notes"
      done < <(find "$build" -name '*.cpp.o') ;;
    *) fail "hardening-check: $line" ;;
  esac
done <<<"$hardening"

# --- lintian: errors fail the test, and so do the hardening and stripping tags that
# --pedantic shows among its informational ones; the rest is shown. ---
lintian_out=$(lintian --fail-on error --display-info --pedantic "$deb" 2>&1) ||
  { echo "$lintian_out"; fail lintian; }
echo "lintian:"; echo "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian reports errors"; fi
for tag in hardening-no-bindnow hardening-no-fortify-functions hardening-no-relro hardening-no-pie \
           binary-has-unneeded-section; do
  if grep -q ": $tag" <<<"$lintian_out"; then fail "lintian: $tag"; fi
done
echo "package test passed"
