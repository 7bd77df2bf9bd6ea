#!/usr/bin/env bash
# scripts/install-deps and scripts/run-sample with the package and build tools
# stood in for by stubs that talk on both streams: whatever installing and
# building say reaches standard error, and run-sample's standard output is the
# sample host's alone. Also the real installer, with everything installed,
# says nothing at all.
#   quiet_first_run.sh SCRIPTS_DIR
set -uo pipefail
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# Stub tools: each says something on standard output and standard error.
mkdir -p "$work/bin"
for tool in apt-get cmake; do
  printf '#!/bin/sh\necho "%s says $*"\necho "%s warns" >&2\n' "$tool" "$tool" >"$work/bin/$tool"
done
# Every package is missing, so the installer runs the package tool.
printf '#!/bin/sh\necho "unknown ok not-installed"\n' >"$work/bin/dpkg-query"
# sudo runs what it is given.
printf '#!/bin/sh\necho "sudo says $*"\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

# The installer alone, with packages to install.
PATH="$work/bin:$PATH" bash "$scripts/install-deps" --build >"$work/out" 2>"$work/err"
[ -s "$work/out" ] && fail "install-deps wrote to standard output: $(head -3 "$work/out")"
grep -q "apt-get says" "$work/err" || fail "install-deps did not pass the package tool's words to standard error"

# run-sample in a copy of the tree, over a stub sample host.
mkdir -p "$work/tree/scripts" "$work/tree/build-sample/bin"
cp "$scripts/run-sample" "$scripts/install-deps" "$work/tree/scripts/"
printf '#!/bin/sh\necho "sample output $*"\n' >"$work/tree/build-sample/bin/sample_host"
chmod +x "$work/tree/build-sample/bin/sample_host"
PATH="$work/bin:$PATH" bash "$work/tree/scripts/run-sample" scene.fbx >"$work/out" 2>"$work/err"
[ "$(cat "$work/out")" = "sample output scene.fbx" ] ||
  fail "run-sample's standard output is not the sample's alone: $(head -5 "$work/out")"
grep -q "apt-get says" "$work/err" || fail "run-sample did not pass the installer's words to standard error"

# The real installer with all it looks for installed says nothing.
if command -v dpkg-query >/dev/null; then
  bash "$scripts/install-deps" --build >"$work/out" 2>"$work/err" || fail "install-deps failed: $(tail -3 "$work/err")"
  [ -s "$work/out" ] && fail "install-deps wrote to standard output: $(head -3 "$work/out")"
  [ -s "$work/err" ] && fail "install-deps spoke with nothing to install: $(head -3 "$work/err")"
fi
exit $failed
