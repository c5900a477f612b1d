#!/bin/sh
# kernel_guards.sh record FILE: keeps in FILE the kernel's guards of shared folders, which the
# SharedFolders forms set. kernel_guards.sh restore FILE: puts back what FILE keeps, where a form
# that died left them otherwise, and forgets it. Both wait for any form that holds the settings,
# of this run or of another on the machine, by the lock that the forms take.
set -eu
lock=/proc/sys/fs/protected_symlinks
[ -r $lock ] || exit 0
exec 9<$lock
flock 9
case $1 in
  record)
    for setting in $lock /proc/sys/fs/protected_regular /proc/sys/fs/protected_fifos; do
      echo "$setting $(cat $setting)"
    done >"$2"
    ;;
  restore)
    [ -f "$2" ] || exit 0
    while read -r setting value; do
      if [ "$(cat "$setting")" != "$value" ]; then
        echo "$setting was $(cat "$setting"); put back $value"
        echo "$value" >"$setting"
      fi
    done <"$2"
    rm "$2"
    ;;
  *) exit 2 ;;
esac
