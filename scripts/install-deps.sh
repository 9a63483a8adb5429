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
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
# nginx's Debian package starts a system service on port 80; the tests start their own.
if [[ " ${missing[*]} " == *" nginx "* ]] && command -v systemctl >/dev/null; then
    "${sudo_cmd[@]}" systemctl disable --now nginx >/dev/null 2>&1 || true
fi
"$here/fetch-npm.sh"
