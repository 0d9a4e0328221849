#!/usr/bin/env bash
# Builds the Debian package with ./package.sh in a folder of its own, unpacks it into a temporary
# root and checks what an installation gets: the programs, the menu entry and its icon, the
# AppStream metainfo, the manual pages, the completion, the audit's and the sync's systemd user
# units, and lintian's verdict.
#   package-test.sh WORK_DIR
set -uo pipefail

work=${1:?usage: package-test.sh WORK_DIR}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$work"
work=$(cd "$work" && pwd)
build=$work/build
dist=$work/dist
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root

passed=0
failed=0
fail() {
  echo "FAILED: $*"
  failed=$((failed + 1))
}
pass() {
  echo "ok: $*"
  passed=$((passed + 1))
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

# --- the package ---------------------------------------------------------------------------------

if ! KOVA_BUILD_DIR=$build KOVA_DIST_DIR=$dist "$source_dir/package.sh" >"$tmp/package.log" 2>&1; then
  cat "$tmp/package.log"
  fail "./package.sh builds the package"
  finish
fi
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
product_version=$(cache_value KOVA_PRODUCT_VERSION_TEXT)
debs=("$dist"/kova-list_*.deb)
deb=$dist/kova-list_${version}_$(dpkg --print-architecture).deb
if [ "${#debs[@]}" -eq 1 ] && [ "${debs[0]}" = "$deb" ]; then
  pass "package.sh made $(basename "$deb")"
else
  fail "package.sh made ${debs[*]}, not $deb alone"
  finish
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kova-list ] && [ "$(field Version)" = "$version" ] &&
  pass "package kova-list, version $version" || fail "package $(field Package) version $(field Version)"
# Computed from the binaries by dpkg-shlibdeps, so each library carries a version bound.
depends=$(field Depends)
missing=""
for lib in libqt6widgets6 libqt6core6 libcurl4 libc6 libstdc++6; do
  [[ ", $depends" == *", $lib (>= "* ]] || missing+=" $lib"
done
[ -z "$missing" ] && pass "Depends computed from the binaries: $depends" ||
  fail "Depends lacks a versioned$missing: $depends"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] && pass "Maintainer $(field Maintainer)" ||
  fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ "$(field Description | wc -l)" -ge 3 ] && pass "Description with a synopsis and a long text" ||
  fail "Description too short: $(field Description)"

if ! dpkg-deb -x "$deb" "$root"; then
  fail "dpkg-deb unpacks the package"
  finish
fi
bin=$root/usr/bin
share=$root/usr/share

# --- the programs --------------------------------------------------------------------------------

# No display: --help and --version must answer without one.
run_bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
for program in kova-list kova-list-cli; do
  out=$(run_bare "$bin/$program" --version 2>&1)
  [ "$out" = "$program $product_version" ] && pass "$program --version: $out" ||
    fail "$program --version printed '$out', not '$program $product_version'"
  out=$(run_bare "$bin/$program" --help 2>&1)
  status=$?
  [ "$status" -eq 0 ] && [[ $out == "Usage: $program "* ]] && pass "$program --help" ||
    fail "$program --help (status $status): $out"
done

# The window opens (on Qt's offscreen platform) with an empty state and keeps running.
XDG_CONFIG_HOME=$tmp/window-config QT_QPA_PLATFORM=offscreen "$bin/kova-list" >"$tmp/window.log" 2>&1 &
window=$!
sleep 3
if kill -0 "$window" 2>/dev/null; then
  pass "kova-list opens its window"
  kill "$window"
else
  fail "kova-list ended at once: $(cat "$tmp/window.log")"
fi
wait "$window" 2>/dev/null

# --- desktop entry, icon, metainfo ---------------------------------------------------------------

desktops=("$share"/applications/*.desktop)
desktop=${desktops[0]}
app_id=$(basename "$desktop" .desktop)
if [ "${#desktops[@]}" -eq 1 ] && out=$(desktop-file-validate "$desktop" 2>&1); then
  pass "desktop-file-validate accepts $(basename "$desktop") ${out:+($out)}"
else
  fail "desktop-file-validate: $out"
fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ -x "$bin/$(entry Exec | cut -d' ' -f1)" ] && pass "the menu entry starts $(entry Exec)" ||
  fail "the menu entry's Exec '$(entry Exec)' is not an installed program"
[[ ";$(entry Categories)" == *";Utility;"* && ";$(entry Categories)" == *";Network;"* ]] &&
  pass "categories $(entry Categories)" || fail "categories $(entry Categories)"

icon=$(entry Icon)
icons=$share/icons/hicolor
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print ($1 * 256 + $2) * 65536 + $3 * 256 + $4, ($5 * 256 + $6) * 65536 + $7 * 256 + $8}'; }
bad_icons=""
[ -f "$icons/scalable/apps/$icon.svg" ] || bad_icons+=" scalable"
for size in 16 22 24 32 48 64 128 256; do
  png=$icons/${size}x${size}/apps/$icon.png
  [ -f "$png" ] && [ "$(png_size "$png")" = "$size $size" ] || bad_icons+=" ${size}x$size"
done
[ -z "$bad_icons" ] && pass "icon $icon: SVG and PNGs of the right sizes" || fail "icon $icon missing or wrong:$bad_icons"

metainfo=$share/metainfo/$app_id.metainfo.xml
if out=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1); then
  pass "appstreamcli validate accepts $(basename "$metainfo")"
else
  fail "appstreamcli validate: $out"
fi
if out=$(appstreamcli validate-tree --no-net "$root" 2>&1); then
  pass "appstreamcli validate-tree accepts the installed tree"
else
  fail "appstreamcli validate-tree: $out"
fi
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" &&
  grep -q "<release version=\"$version\"" "$metainfo" && grep -q "<caption>" "$metainfo" &&
  pass "metainfo names the menu entry, this release and a screenshot caption" ||
  fail "metainfo lacks the launchable, the release $version or the screenshot caption"

# --- manual pages --------------------------------------------------------------------------------

help_of() { "$bin/kova-list-cli" "$@" --help 2>&1; }
# The commands of the main help: the leading lower-case words of each line under "Commands:".
cli_commands=$(help_of | awk '/^Commands:/ {on = 1; next} on && /^$/ {exit}
  on { c = ""; for (i = 1; i <= NF && $i ~ /^[a-z][a-z-]*$/; i++) c = c (c ? " " : "") $i; print c }')
cli_options() { help_of "$@" | grep -oE -- '--[a-z][a-z-]*' | sort -u; }
all_options=$({
  cli_options
  while read -r command; do cli_options $command; done <<<"$cli_commands"
} | sort -u)
[ "$(wc -l <<<"$cli_commands")" -ge 8 ] && pass "kova-list-cli --help lists $(tr '\n' ',' <<<"$cli_commands")" ||
  fail "could not read the commands of kova-list-cli --help: $cli_commands"

for page in kova-list kova-list-cli; do
  file=$share/man/man1/$page.1.gz
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >"$tmp/$page.txt")
  status=$?
  [ "$status" -eq 0 ] && [ -z "$out" ] && grep -q "^NAME" "$tmp/$page.txt" &&
    pass "man -l $page.1.gz renders without warnings" || fail "man -l $page.1.gz (status $status): $out"
done
# Every command and option of the program is in its page (the roff text, with \- as -).
man_text=$(zcat "$share/man/man1/kova-list-cli.1.gz" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g')
undocumented=""
while read -r command; do
  grep -qF -- "$command" <<<"$man_text" || undocumented+=" '$command'"
done <<<"$cli_commands"$'\n'"$all_options"
[ -z "$undocumented" ] && pass "kova-list-cli(1) has every command and option" ||
  fail "kova-list-cli(1) lacks$undocumented (packaging/man/kova-list-cli.1.in)"
for section in "EXIT STATUS" FILES; do
  grep -q "^$section" "$tmp/kova-list-cli.txt" || fail "kova-list-cli(1) has no $section section"
done
for name in KOVA_List.ini KOVA_List.lst_white KOVA_List.lock backup/ XDG_CONFIG_HOME; do
  grep -qF "$name" "$tmp/kova-list-cli.txt" && grep -qF "$name" "$tmp/kova-list.txt" ||
    fail "the manual pages do not name $name"
done

# --- completion ----------------------------------------------------------------------------------

state=$tmp/state
export XDG_CONFIG_HOME=$tmp/config
for host in 192.0.2.10 127.0.0.1:8080; do
  printf 'secret\n' | "$bin/kova-list-cli" --state-dir "$state" devices add "$host" --user admin >/dev/null
done
printf 'secret\n' | "$bin/kova-list-cli" devices add gate-north --user admin >/dev/null

# Runs the installed completion for a command line ending at the cursor; prints the offers.
cat >"$tmp/complete.sh" <<'EOF'
source /usr/share/bash-completion/bash_completion
source "$1"
spec=$(complete -p kova-list-cli) || exit 3
function=$(sed -n 's/.*-F \([^ ]*\) .*/\1/p' <<<"$spec")
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
read -ra COMP_WORDS <<<"$COMP_LINE"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMPREPLY=()
"$function" kova-list-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}" | sort -u
EOF
completion=$share/bash-completion/completions/kova-list-cli
offers() { PATH=$bin:$PATH bash "$tmp/complete.sh" "$completion" "$1" | tr '\n' ' ' | sed 's/ $//'; }
expect_offers() {
  local line=$1 want=$2 got
  got=$(offers "$line")
  [ "$got" = "$want" ] && pass "completion of '$line': $got" || fail "completion of '$line' offers '$got', not '$want'"
}
top=$(cut -d' ' -f1 <<<"$cli_commands" | sort -u | tr '\n' ' ' | sed 's/ $//')
expect_offers "kova-list-cli " "$top"
expect_offers "kova-list-cli devices " "$(sed -n 's/^devices //p' <<<"$cli_commands" | sort -u | tr '\n' ' ' | sed 's/ $//')"
while read -r command; do
  expect_offers "kova-list-cli $command --" "$(cli_options $command | grep -vx -- --version | tr '\n' ' ' | sed 's/ $//')"
done <<<"$cli_commands"
expect_offers "kova-list-cli export --list " "black ignore white wiegand"
expect_offers "kova-list-cli --state-dir $state send " "127.0.0.1:8080 192.0.2.10"
expect_offers "kova-list-cli check --state-dir=$state 127.0.0.1:80" "8080"
expect_offers "kova-list-cli receive " "gate-north"
expect_offers "kova-list-cli receive gate-north " ""
unset XDG_CONFIG_HOME

# --- the daily audit's systemd user units --------------------------------------------------------

units=$root/usr/lib/systemd/user
service=$units/kova-list-audit.service
timer=$units/kova-list-audit.timer
if [ -f "$service" ] && [ -f "$timer" ]; then
  pass "the audit's user units are in /usr/lib/systemd/user"
  unit_value() { sed -n "s/^$2=//p" "$1" | tail -n 1; }
  exec_start=$(unit_value "$service" ExecStart)
  [ "$exec_start" = "/usr/bin/kova-list-cli audit --parallel 8" ] && [ -x "$root${exec_start%% *}" ] &&
    pass "the service runs $exec_start" || fail "the service's ExecStart is '$exec_start'"
  [ "$(unit_value "$timer" OnCalendar)" = daily ] && [ "$(unit_value "$timer" Persistent)" = true ] &&
    [ -n "$(unit_value "$timer" RandomizedDelaySec)" ] && [ "$(unit_value "$timer" WantedBy)" = timers.target ] &&
    pass "the timer: daily, persistent, randomised delay" || fail "the timer's settings: $(grep = "$timer" | tr '\n' ' ')"
  # systemd-analyze checks that the command exists, so the units are verified with the unpacked
  # program in place of /usr/bin; the manual page they name is checked above with the others.
  mkdir -p "$tmp/units" "$tmp/runtime"
  chmod 700 "$tmp/runtime"
  sed "s|=/usr/bin/|=$root/usr/bin/|" "$service" >"$tmp/units/kova-list-audit.service"
  cp "$timer" "$tmp/units/"
  out=$(XDG_RUNTIME_DIR=$tmp/runtime systemd-analyze verify --user --man=no \
    "$tmp/units/kova-list-audit.service" "$tmp/units/kova-list-audit.timer" 2>&1)
  status=$?
  [ "$status" -eq 0 ] && [ -z "$out" ] && pass "systemd-analyze verify accepts both units" ||
    fail "systemd-analyze verify (status $status): $out"
  grep -qF 'systemctl --user enable --now kova-list-audit.timer' <<<"$man_text" &&
    grep -qF 'kova-list-cli audit --parallel 8 --repair' <<<"$man_text" &&
    pass "kova-list-cli(1) tells how to enable the timer and repair" ||
    fail "kova-list-cli(1) does not describe the audit timer"
else
  fail "kova-list-audit.service and kova-list-audit.timer are not in /usr/lib/systemd/user"
fi

# --- the sync of a dropped export: a path unit and its service, templates per list ----------------

sync_path=$units/kova-list-sync@.path
sync_service=$units/kova-list-sync@.service
if [ -f "$sync_path" ] && [ -f "$sync_service" ]; then
  pass "the sync's path unit and service are in /usr/lib/systemd/user"
  sync_exec=$(sed -n 's/^ExecStart=//p' "$sync_service" | tail -n 1)
  [[ "$sync_exec" == "/usr/bin/kova-list-cli sync --list %i %h/kova-list-sync/%i.txt --send "* ]] &&
    pass "the sync service runs $sync_exec" || fail "the sync service's ExecStart is '$sync_exec'"
  [ "$(sed -n 's/^PathChanged=//p' "$sync_path")" = "%h/kova-list-sync/%i.txt" ] &&
    pass "the path unit watches ~/kova-list-sync/LIST.txt" || fail "the path unit: $(grep = "$sync_path" | tr '\n' ' ')"
  # Disabled by default: the package enables no unit (it ships no preset or link of its own).
  [ -z "$(find "$root" -path '*systemd*' \( -type l -o -name '*.preset' \) -print -quit)" ] &&
    pass "no systemd unit is enabled by the package" || fail "the package enables a systemd unit"
  # Verified as an instance (the white list's), the templates beside it.
  sed "s|=/usr/bin/|=$root/usr/bin/|" "$sync_service" >"$tmp/units/kova-list-sync@.service"
  cp "$sync_path" "$tmp/units/"
  out=$(XDG_RUNTIME_DIR=$tmp/runtime systemd-analyze verify --user --man=no \
    "$tmp/units/kova-list-sync@white.path" "$tmp/units/kova-list-sync@white.service" 2>&1)
  status=$?
  [ "$status" -eq 0 ] && [ -z "$out" ] && pass "systemd-analyze verify accepts the sync's units" ||
    fail "systemd-analyze verify of the sync's units (status $status): $out"
  grep -qF 'systemctl --user enable --now kova-list-sync@white.path' <<<"$man_text" &&
    pass "kova-list-cli(1) tells how to enable the sync of a dropped export" ||
    fail "kova-list-cli(1) does not describe the sync's path unit"
else
  fail "kova-list-sync@.path and kova-list-sync@.service are not in /usr/lib/systemd/user"
fi

# --- lintian -------------------------------------------------------------------------------------

lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1
status=$?
grep -vx 'running with root privileges is not recommended!' "$tmp/lintian.txt" | sed 's/^/  lintian: /'
[ "$status" -eq 0 ] && ! grep -q '^E:' "$tmp/lintian.txt" && pass "lintian reports no errors" ||
  fail "lintian reports errors (status $status)"

finish
