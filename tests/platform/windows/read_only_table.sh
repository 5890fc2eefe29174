#!/bin/sh
# make FILE: a small read-only table, immutable for root; remove FILE: takes it away.
set -e
action=$1 file=$2
if [ "$action" = make ]; then
  mkdir -p "$(dirname "$file")"
  if [ -e "$file" ] && [ "$(id -u)" = 0 ]; then chattr -i "$file"; fi
  rm -f "$file"
  printf 'table' > "$file"
  chmod 444 "$file"
  if [ "$(id -u)" = 0 ]; then chattr +i "$file"; fi
else
  if [ -e "$file" ] && [ "$(id -u)" = 0 ]; then chattr -i "$file"; fi
  rm -f "$file"
fi
