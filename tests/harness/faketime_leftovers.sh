#!/usr/bin/env bash
# The suite leaves /dev/shm as it found it: libfaketime names a shared-memory segment and a
# semaphore after each process that loads it, and the bench removes those of every simulator
# it reaps. `begin LOG` empties the log of the processes the bench starts under the fake clock;
# `check LOG`, after every other test, fails on any of them whose segment or semaphore is left,
# made since the suite began: a file older than that is another program's, left under a number
# that one of ours took later, and maybe another user's that ours may not remove.
set -eu
mode=$1 log=$2
stamp=$log.begun
case $mode in
  begin) : >"$log"; : >"$stamp"; exit 0 ;;
  check) ;;
  *) echo "usage: $0 begin|check LOG" >&2; exit 2 ;;
esac
[ -f "$log" ] && [ -f "$stamp" ] || { echo "FAIL: no log of started processes at $log" >&2; exit 1; }
left=0 started=0
while read -r pid; do
  started=$((started + 1))
  for file in /dev/shm/faketime_shm_"$pid" /dev/shm/sem.faketime_sem_"$pid"; do
    # A live process of that number is not ours any more, or not yet done with its files.
    if [ -e "$file" ] && [ "$file" -nt "$stamp" ] && ! kill -0 "$pid" 2>/dev/null; then
      echo "left behind: $file" >&2
      left=$((left + 1))
    fi
  done
done <"$log"
# A process killed in its first sem_open (a kill just after a start) leaves the C library's
# temporary of the semaphore, sem.XXXXXX, which no number ties to a process. Those the running
# user made since the suite began and older than two seconds (the library links or removes one
# within microseconds) are the suite's, and are removed.
half=0
now=$(date +%s)
for file in /dev/shm/sem.??????; do
  [ -e "$file" ] && [ -O "$file" ] && [ "$file" -nt "$stamp" ] || continue
  [ $((now - $(stat -c %Y "$file"))) -ge 2 ] || continue
  rm -f "$file" && half=$((half + 1))
done
echo "$started processes started under the fake clock, $left files of theirs left in /dev/shm," \
  "$half half-made semaphores removed"
[ "$left" -eq 0 ]
