#!/usr/bin/env bash
# Fails when any of the given shared libraries imports a function that starts
# a thread.
#   no_thread_start.sh LIBRARY...
set -uo pipefail
command -v nm >/dev/null || { echo "nm is missing (package binutils): run scripts/install-deps"; exit 1; }
failed=0
for library in "$@"; do
  imports=$(nm -D -C --undefined-only "$library") || { echo "FAILED: cannot read $library"; failed=1; continue; }
  starts=$(grep -E "pthread_create|thrd_create|std::thread::_M_start_thread|std::jthread" <<<"$imports")
  if [ -n "$starts" ]; then
    echo "FAILED: $(basename "$library") starts threads through:"
    echo "$starts"
    failed=1
  fi
done
exit $failed
