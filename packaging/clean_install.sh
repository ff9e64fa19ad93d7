#!/bin/sh
# The package on a clean machine: a minimal Debian 12 (bookworm) made by mmdebstrap from the
# configured Debian mirror, then inside it `apt-get install ./tiva_*.deb` (recommends
# included, as apt does by default), the demo run by a normal user under Xvfb from another
# folder with --window, Escape, and `apt-get purge`. Prints the packages and disk space the
# install adds (and what it would add without recommends), the demo's output and status,
# and what the purge leaves. Needs root, mmdebstrap and the network; took 7 to 23 minutes
# here.
# Not part of ./test.sh.
# usage: packaging/clean_install.sh tiva_<version>_<arch>.deb [mirror]
#   mirror: default the first Debian mirror of /etc/apt/sources.list*, else deb.debian.org
set -eu

[ $# -ge 1 ] && [ -f "$1" ] || { echo "usage: $0 tiva_<version>_<arch>.deb [mirror]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (mmdebstrap, chroot)" >&2; exit 2; }
command -v mmdebstrap >/dev/null || { echo "$0: apt-get install mmdebstrap" >&2; exit 2; }
DEB=$(realpath "$1")

mirror=${2:-}
if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '/^URIs:/ && $2 ~ /\/debian\/?$/ {print $2; exit}')
fi
if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list 2>/dev/null |
        awk '$1 == "deb" && $2 ~ /\/debian\/?$/ {print $2; exit}')
fi
mirror=${mirror:-http://deb.debian.org/debian}

work=$(mktemp -d /tmp/tiva-clean.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
cp "$DEB" "$work/tiva.deb"

# Run inside the new root by mmdebstrap's customize hook (proc, sys and dev mounted there).
cat >"$work/inside.sh" <<'INSIDE'
set -eu
export DEBIAN_FRONTEND=noninteractive
cd /tmp
echo "== the clean root: $(dpkg-query -W | wc -l) packages, $(du -sxm / | cut -f1) MB"
echo "== apt-get install --no-install-recommends ./tiva.deb would add:"
apt-get install --assume-no --no-install-recommends ./tiva.deb 2>&1 |
    grep -E "newly installed|After this operation" || true
echo "== apt-get install ./tiva.deb (with recommends, apt's default):"
if ! apt-get install -y ./tiva.deb >install.log 2>&1; then cat install.log; exit 1; fi
grep -E "newly installed|After this operation" install.log
echo "   now $(dpkg-query -W | wc -l) packages, $(du -sxm / | cut -f1) MB"
echo "   tiva: $(dpkg-query -W -f '${Version} ${Status}' tiva)"
echo "   xfonts-base (recommended): $(dpkg-query -W -f '${Status}' xfonts-base 2>/dev/null || echo not installed)"
echo "   ffmpeg (suggested): $(dpkg-query -W -f '${Status}' ffmpeg 2>/dev/null || echo not installed)"

# The X server and the key presses are the test's, installed after the figures above.
apt-get install -y --no-install-recommends xvfb xauth xdotool >tools.log 2>&1 || { cat tools.log; exit 1; }
useradd -m viewer
Xvfb :7 -screen 0 640x480x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 2
# A login shell, as the menu would start it: /usr/games is on a normal user's PATH.
runuser -u viewer -- sh -lc 'cd && echo "   which tiva: $(command -v tiva)" &&
    DISPLAY=:7 SDL_AUDIODRIVER=dummy timeout 120 tiva --window' >run.log 2>&1 &
run=$!
if DISPLAY=:7 timeout 60 xdotool search --sync --name '^TIVA$' >window.id 2>/dev/null; then
    sleep 3
    DISPLAY=:7 xdotool mousemove 320 240 windowfocus --sync "$(head -n 1 window.id)" key Escape
    echo "== tiva --window: window $(head -n 1 window.id) shown, Escape pressed"
else
    echo "== tiva --window: no window within 60 s"
fi
status=0
wait $run || status=$?
echo "== the demo ended with status $status; its output:"
sed 's/^/   /' run.log
kill $xvfb 2>/dev/null || true

echo "== apt-get purge tiva, autoremove:"
apt-get purge -y tiva >purge.log 2>&1 || { cat purge.log; exit 1; }
apt-get autoremove --purge -y >>purge.log 2>&1 || { cat purge.log; exit 1; }
grep -E "to remove" purge.log | sed 's/^/   /'
echo "   now $(dpkg-query -W | wc -l) packages"
left=""
for f in /usr/games/tiva /usr/games/tiva-capture /usr/share/tiva /usr/share/doc/tiva \
    /usr/share/applications/io.github.tiva.Tiva.desktop /usr/share/metainfo/io.github.tiva.Tiva.metainfo.xml \
    /usr/share/man/man6/tiva.6.gz; do
    [ -e "$f" ] && left="$left $f"
done
if [ -z "$left" ] && ! dpkg-query -W tiva >/dev/null 2>&1; then
    echo "   nothing of tiva left"
else
    echo "   left behind:$left $(dpkg-query -W tiva 2>&1)"
    exit 1
fi
[ "$status" = 0 ]
INSIDE

echo "mmdebstrap bookworm from $mirror into $work/root"
start=$(date +%s)
# mmdebstrap itself leaves recommends out; a Debian installed as usual has them on.
mmdebstrap --variant=apt --quiet --aptopt='Apt::Install-Recommends "true"' \
    --customize-hook="cp '$work/tiva.deb' '$work/inside.sh' \"\$1/tmp/\"" \
    --customize-hook='chroot "$1" sh /tmp/inside.sh' \
    bookworm "$work/root" "deb $mirror bookworm main"
echo "clean install passed in $(($(date +%s) - start)) s"
