#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# What the README's test command installs on a fresh Debian: it makes a
# minimal root of the Debian release this machine runs, with debootstrap,
# and asks apt-get there what installing the command's packages would take,
# without installing them. Needs root, debootstrap and the network.
#
#   bench/install_size.sh
#
# Prints the package list, and apt-get's count of packages and the sizes to
# fetch and to use on disk.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
((EUID == 0)) || { echo "install_size.sh: run it as root, which debootstrap needs" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "install_size.sh: debootstrap is not installed" >&2; exit 1; }

mapfile -t packages < <(sed -n '/^## Test it$/,/^## /p' README.md |
  grep -o -m 1 'apt-get install [^&]*' | tr ' ' '\n' | sed '1,2d; /^-/d; /^$/d')
# The release this machine runs, read by sourcing os-release, as
# os-release(5) allows: the file is the system's, not one of the project's,
# so shellcheck has nothing here to follow.
# shellcheck source=/dev/null
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
debootstrap --variant=minbase "$release" "$root" http://deb.debian.org/debian >/dev/null
chroot "$root" apt-get update -qq
echo "the README's test command's packages: ${packages[*]}"
echo "on a fresh $release made by debootstrap --variant=minbase:"
chroot "$root" apt-get install --no-install-recommends --assume-no "${packages[@]}" 2>&1 |
  grep -E 'newly installed|^Need to get|^After this operation' || true
