#!/usr/bin/env bash
# Installs Debian packages for the project's scripts: apt-get update, then apt-get install.
# Another install on the machine may hold apt's locks meanwhile: both steps wait for them, up
# to half an hour, instead of failing at once. Needs root.
# Usage: tests/install_packages.sh PACKAGE...
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
wait_seconds=1800
apt=(apt-get -o DPkg::Lock::Timeout="$wait_seconds")

# apt waits for dpkg's locks itself, but not for the lock of the package lists that update
# takes: update is tried again every few seconds while another process holds that one.
update_lists() {
  local deadline=$((SECONDS + wait_seconds)) told=false output
  until output=$(LC_ALL=C "${apt[@]}" update -qq 2>&1); do
    if [[ $output != *'Could not get lock'* ]] || ((SECONDS >= deadline)); then
      printf '%s\n' "$output" >&2
      return 1
    fi
    $told || echo "install_packages: waiting for the package lists, locked by another apt"
    told=true
    sleep 3
  done
  [ -z "$output" ] || printf '%s\n' "$output"
}

update_lists
"${apt[@]}" install -y -qq "$@"
