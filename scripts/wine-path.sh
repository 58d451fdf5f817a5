#!/usr/bin/env bash
# Prints the 64-bit Wine loader of this machine.
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then
    command -v "$candidate"
    exit 0
  fi
done
echo "wine64 not found" >&2
exit 1
