#!/usr/bin/env bash
# The manual page formats without a single warning, on the UTF-8 terminal device where its
# Korean texts show, through preconv as man does, and on groff's default device where they
# give way to their English readings.
#   manpage_test.sh MAN_PAGE VERSION
set -euo pipefail
page=$1 version=$2
status=0
grep -q "^\.TH COFFEE-SIM 1 .* \"coffee-sim $version\" " "$page" ||
  { echo "FAIL: the .TH line does not name coffee-sim $version"; status=1; }
check() {
  local out
  if ! out=$("$@" 2>&1 >/dev/null); then echo "FAIL: $* exited with an error:"$'\n'"$out"; status=1
  elif [ -n "$out" ]; then echo "FAIL: $* warns:"$'\n'"$out"; status=1
  else echo "ok: $*"; fi
}
check groff -man -ww -z "$page"
check groff -man -Tutf8 -ww -z "$page"
check groff -k -man -Tutf8 -ww -z "$page"
check groff -man -Tascii -ww -z "$page"

# The sections a reader looks for.
text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES WARNINGS "EXIT STATUS" NOTES; do
  grep -qx "$section" <<<"$text" || { echo "FAIL: no $section section"; status=1; }
done
for word in "coffee-sim [--help | --version]" ButtonDetectionData.txt IngredientSensingData.txt BackUpData.txt \
            "물이 부족하니 물을 보충하세요" "남은 커피가루를 제거하세요"; do
  grep -qF "$word" <<<"$(tr -s ' \n' ' ' <<<"$text")" || { echo "FAIL: page lacks $word"; status=1; }
done
# Only ASCII in the source, so no formatter needs to guess its encoding.
if LC_ALL=C grep -n '[^ -~]' "$page"; then echo "FAIL: non-ASCII bytes in the source"; status=1; fi
exit $status
