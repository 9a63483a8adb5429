#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are not installed yet.
# Runs apt-get update only when something is missing, so a ready machine is not touched.
# Then fetches what comes from the npm registry (scripts/fetch-npm.sh), once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/packages.txt" | grep -v '^$')

missing=()
for p in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$p")
done
# npm: Debian's, unless the machine has one already (a Node.js build that carries its own).
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]} == 0)); then
    exec "$here/fetch-npm.sh"
fi
echo "install-deps: installing ${missing[*]}" >&2
sudo_cmd=()
((EUID == 0)) || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
install() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "$@"; }

# The web servers and the caching proxy: the tests run copies of their own on free ports, never
# the system services these packages start when installed. nginx, apache2 and lighttpd would
# all start on port 80 (and the one that finds it taken fails its installation, apt-get with
# it), squid on 3128. They are installed with service starts refused (a policy-rc.d, Debian's
# switch for that, which a container may have already) and left disabled.
services=(nginx apache2 lighttpd squid)
servers=() others=()
for p in "${missing[@]}"; do
    if [[ " ${services[*]} " == *" $p "* ]]; then servers+=("$p"); else others+=("$p"); fi
done
if ((${#servers[@]} > 0)); then
    policy=/usr/sbin/policy-rc.d
    if [[ -e $policy ]]; then
        install "${servers[@]}"
    else
        printf '#!/bin/sh\n# written by orvalis scripts/install-deps.sh for the time of one install\nexit 101\n' |
            "${sudo_cmd[@]}" tee "$policy" >/dev/null
        "${sudo_cmd[@]}" chmod 755 "$policy"
        trap '"${sudo_cmd[@]}" rm -f "$policy"' EXIT
        install "${servers[@]}"
        "${sudo_cmd[@]}" rm -f "$policy"
        trap - EXIT
    fi
    if command -v systemctl >/dev/null; then
        for s in "${servers[@]}"; do "${sudo_cmd[@]}" systemctl disable --now "$s" >/dev/null 2>&1 || true; done
    fi
fi
((${#others[@]} == 0)) || install "${others[@]}"
"$here/fetch-npm.sh"
