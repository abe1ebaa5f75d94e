#!/usr/bin/env bash
# Builds the Debian package build-package/wavelook_<version>_amd64.deb: a release build of the two
# programs with Debian's hardening flags, packed by CPack, dependencies from dpkg-shlibdeps.
# --check then tests the package as a user's machine would meet it: lintian without errors, the exact
# file list, the control data, the desktop entry, an installation into a temporary tree with dpkg, and the
# installed programs started there (wavelook-cli --version and info on the installed sample, wavelook
# offscreen on that sample, its settings in the user's folder, bash completion).
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
[ "${1:-}" = --check ] && check=1
scripts/deps.sh dpkg-dev fakeroot lintian desktop-file-utils librsvg2-bin shared-mime-info bash-completion
build=${WAVELOOK_PACKAGE_BUILD:-build-package}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVELOOK_TESTS=OFF "${launcher[@]}" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
# Only what the package holds: the benchmarks and the generator stay out of it.
cmake --build "$build" --target wavelook wavelook-cli wl_packaging
rm -f "$build"/wavelook_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/wavelook_*_amd64.deb)
echo "$deb"
[ $check = 1 ] || exit 0

fail() {
  echo "package check: $*" >&2
  exit 1
}
version=$(dpkg-deb -f "$deb" Version)

lintian --fail-on error --info "$deb" || fail "lintian reports errors"

# The file list, exactly: a file missing or added by accident shows here.
diff -u packaging/contents.txt <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort) ||
  fail "the package's files differ from packaging/contents.txt"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6svg6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# apt would install it with what the archive has (a simulation: the machine is left as it is).
apt-get install -s -qq "./$deb" >/dev/null || fail "apt cannot satisfy the dependencies"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$root/home"
touch "$root/var/lib/dpkg/status"
# The temporary tree has no Qt of its own: the programs run on the machine's libraries.
nonroot=()
[ "$(id -u)" -eq 0 ] || nonroot=(--force-not-root)
dpkg --root="$root" "${nonroot[@]}" --force-depends --force-script-chrootless --no-triggers -i "$deb" \
  >"$root/dpkg.log" 2>&1 || { cat "$root/dpkg.log" >&2; fail "dpkg cannot install the package into a temporary tree"; }
dpkg --root="$root" -s wavelook | grep -q '^Status: install ok installed' || fail "dpkg does not list it as installed"

desktop-file-validate "$root/usr/share/applications/wavelook.desktop" || fail "the desktop entry is invalid"
mkdir -p "$root/mime/packages"
cp "$root/usr/share/mime/packages/wavelook.xml" "$root/mime/packages/"
XDG_DATA_DIRS=$root update-mime-database "$root/mime" || fail "the MIME type is refused"

bin=$root/usr/bin
sample=$root/usr/share/wavelook/sample.cfg
[ "$("$bin/wavelook-cli" --version | cut -d' ' -f1-2)" = "wavelook-cli $version" ] || fail "wavelook-cli --version"
[ "$("$bin/wavelook" --version | cut -d' ' -f1-2)" = "Wavelook $version" ] || fail "wavelook --version"
info=$("$bin/wavelook-cli" info "$sample" --data) && [[ $info == *'"rows": 900'* ]] ||
  fail "wavelook-cli cannot read the installed sample"
# The installed program opens the installed sample offscreen, paints it and quits; its settings go to the
# user's folder, never beside the program.
shown=$(HOME=$root/home XDG_CONFIG_HOME=$root/home/.config QT_QPA_PLATFORM=offscreen WAVELOOK_FIRST_PAINT=1 \
  timeout 120 "$bin/wavelook" "$sample") && [[ $shown == *'first paint'* ]] ||
  fail "wavelook did not show the installed sample"
[ -f "$root/home/.config/Wavelook/Config.ini" ] || fail "the settings were not written to the user's folder"
[ ! -e "$bin/Config.ini" ] || fail "the installed program wrote its settings beside itself"

# Completion offers the commands, read from the installed program's usage.
words=$(PATH=$bin:$PATH bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  COMP_WORDS=(wavelook-cli ba); COMP_CWORD=1; COMP_LINE="wavelook-cli ba"; COMP_POINT=${#COMP_LINE}
  _wavelook_cli wavelook-cli ba wavelook-cli
  echo "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/wavelook-cli")
[ "$words" = batch ] || fail "bash completion offers '$words' for 'wavelook-cli ba'"
echo "package check passed: $deb"
