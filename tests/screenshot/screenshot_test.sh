#!/usr/bin/env bash
# The screenshot program writes a well-formed SVG of the live screen, with its cells on the
# 33x50 grid, and the committed docs/screen.svg is well-formed and shows the same panels.
#   screenshot_test.sh COFFEE_SCREENSHOT COMMITTED_SVG SCRATCH_DIR
set -uo pipefail
program=$1 committed=$2 scratch=$3
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

rm -rf "$scratch" && mkdir -p "$scratch"
fresh=$scratch/screen.svg
"$program" "$fresh"
rc=$?
case $rc in
  0) ;;
  *) fail "coffee-screenshot exited with $rc" ;;
esac

words='(대기중|준비중|가열중|분쇄중|추출중|청소중)'
check_svg() {
  local svg=$1
  [ -s "$svg" ] || { fail "$svg is missing or empty"; return; }
  xmllint --noout "$svg" || { fail "$svg is not well-formed XML"; return; }
  grep -q '<svg xmlns="http://www.w3.org/2000/svg" width="520" height="680"' "$svg" ||
    fail "$svg: not a 33x50 screen"
  # The menu's first row, its 33 cells from column 1.
  grep -qF '>--------------MENU---------------</text>' "$svg" || fail "$svg: no menu row"
  grep -qE "<text x=\"10 20 30 [^\"]*\" y=\"25\">--------------MENU" "$svg" ||
    fail "$svg: menu row not at row 1, column 1"
  # The state row: label and word, each Hangul syllable two cells wide from column 13.
  grep -qE "<text x=\"130 150 170 180 200 220 230 250 270\" y=\"345\">현재 상태 $words</text>" "$svg" ||
    fail "$svg: no state row with its label and a state word on the grid"
}
check_svg "$fresh"
check_svg "$committed"
exit $status
