#!/usr/bin/env bash
# Turns the i386 binfmt entry (registered by scripts/install-emulation.sh) on or off, or says
# whether it is on. While it is on, 32-bit programs run under qemu-i386, and wine64's prefix
# set-up emulates its 32-bit side too (slower): turn it on only around the emulated tests.
# Tests that run side by side share it: each on counts one user, each off lets one go, and the
# entry goes off with the last; reset turns it off whoever still counts (the end of a test
# run, after a test that was killed).
#   i386-emulation.sh on | off | reset | status
set -u
entry=/proc/sys/fs/binfmt_misc/qemu-i386
users=/run/qv-i386-emulation.users
exec 9>"$users.lock"
flock 9
count=$(cat "$users" 2>/dev/null || echo 0)
case "${1:-}" in
  on)
    if [ ! -e "$entry" ]; then
      echo "i386-emulation: $entry is not registered; run scripts/install-emulation.sh" >&2
      exit 1
    fi
    echo 1 >"$entry" || exit 1
    echo $((count + 1)) >"$users" ;;
  off)
    count=$((count > 0 ? count - 1 : 0))
    echo "$count" >"$users"
    if [ "$count" -eq 0 ] && [ -e "$entry" ]; then echo 0 >"$entry"; fi
    exit 0 ;;
  reset) rm -f "$users"; [ -e "$entry" ] && echo 0 >"$entry"; exit 0 ;;
  status) [ -e "$entry" ] && head -n 1 "$entry" || echo "not registered" ;;
  *) echo "usage: $0 on|off|reset|status" >&2; exit 2 ;;
esac
