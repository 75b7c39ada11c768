#!/usr/bin/env bash
# Checks the lines of C++ that this change touches against .clang-format:
# the change is what lies between the merge base with origin/main (else the
# previous commit) and the working tree. Lines nobody touched are left as
# they are. Without a base or without clang-format there is nothing to
# compare, and the check is skipped quietly.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v git-clang-format >/dev/null 2>&1 || exit 0
command -v clang-format >/dev/null 2>&1 || exit 0
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || exit 0
base=$(git merge-base HEAD origin/main 2>/dev/null || git rev-parse -q --verify 'HEAD~1^{commit}' 2>/dev/null || true)
[ -n "$base" ] || exit 0

diff=$(git clang-format --diff "$base" -- '*.cpp' '*.h' 2>&1 || true)
if printf '%s\n' "$diff" | grep -q '^diff --git'; then
  printf '%s\n' "$diff"
  echo "check-format: the lines above do not follow .clang-format; run: git clang-format $base" >&2
  exit 1
fi
