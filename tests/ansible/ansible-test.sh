#!/usr/bin/env bash
# Runs deploy/ansible's role on localhost (ansible_connection=local) for one site with two
# emulated cameras. Checks that both cameras then hold the synced lists (read back from each
# camera with receive), that the passwords came from Ansible Vault and showed nowhere, and that a
# wrong camera password fails the play naming that camera.
#   ansible-test.sh ANSIBLE_DIR KOVA_LIST_CLI KOVA_DEVICE_EMULATOR WORK_DIR
set -uo pipefail

ansible_dir=${1:?usage: ansible-test.sh ANSIBLE_DIR CLI EMULATOR WORK_DIR}
cli=${2:?}
emulator=${3:?}
work=${4:?}
command -v ansible-playbook >/dev/null || { echo "FAIL: ansible-playbook is missing (scripts/ensure-deps.sh installs ansible-core)"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
failures=0
pass() { echo "ok: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# Ansible's own files stay in the work folder; nothing of the user's is read or written.
export ANSIBLE_LOCAL_TEMP=$work/ansible-local ANSIBLE_REMOTE_TEMP=$work/ansible-remote
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_ROLES_PATH=$ansible_dir/roles
printf '[defaults]\n' >"$work/ansible.cfg"
export ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_STDOUT_CALLBACK=default
export XDG_CONFIG_HOME=$work/config

# Two cameras on free ports; the emulator says where once it listens.
password=Cam-pw-7Q
KOVA_EMULATOR_PASSWORD=$password "$emulator" --port 0 --count 2 >"$work/emulator.log" 2>&1 &
emulator_pid=$!
trap 'kill "$emulator_pid" 2>/dev/null; wait "$emulator_pid" 2>/dev/null' EXIT
deadline=$((SECONDS + 60))
while [ "$(grep -c 'listening on' "$work/emulator.log")" -lt 2 ] && [ $SECONDS -lt $deadline ]; do
  kill -0 "$emulator_pid" 2>/dev/null || break
  sleep 0.1
done
mapfile -t cams < <(sed -n 's/^camera [0-9]* listening on //p' "$work/emulator.log")
[ ${#cams[@]} -eq 2 ] || { echo "FAIL: the emulator did not start: $(cat "$work/emulator.log")"; exit 1; }

# The site's exports: staff cars with more columns than two and a heading, a hotlist by URL-less file.
mkdir -p "$work/files"
printf 'name;department;plate;card\r\nJohn Smith;Sales;ABC123;1001\r\nJane Doe;IT Ops;XYZ987;1002\r\n' \
  >"$work/files/cars.csv"
printf 'BAD666\r\nBAD777\r\n' >"$work/files/hotlist.txt"

# The passwords only in the vault, encrypted with a vault password of its own.
printf 'vault-pw-for-the-test\n' >"$work/vault-pass"
vault_vars() { # camera 1's password, camera 2's password
  printf 'vault_kova_passwords:\n  "%s": "%s"\n  "%s": "%s"\n' "${cams[0]}" "$1" "${cams[1]}" "$2" >"$work/vault.yml"
  ansible-vault encrypt --vault-password-file "$work/vault-pass" "$work/vault.yml" >/dev/null 2>&1
}
cat >"$work/inventory.yml" <<INVENTORY
kova_sites:
  hosts:
    localhost:
      ansible_connection: local
      ansible_python_interpreter: $(command -v python3)
  vars:
    kova_list_install: false
    kova_list_cli: $cli
    kova_list_state_dir: $work/state
    kova_list_source_dir: $work/site-exports
    kova_list_parallel: 2
    kova_list_sources:
      - {list: wiegand, file: $work/files/cars.csv, options: [--plate-column, "3", --first-line, "2"]}
      - {list: black, file: $work/files/hotlist.txt, options: [--max-changes, "5"]}
    kova_list_devices:
      - {host: "${cams[0]}", user: admin, password: "{{ vault_kova_passwords['${cams[0]}'] }}"}
      - {host: "${cams[1]}", user: admin, password: "{{ vault_kova_passwords['${cams[1]}'] }}"}
INVENTORY
play() {
  ansible-playbook -i "$work/inventory.yml" "$ansible_dir/site.yml" -e "@$work/vault.yml" \
    --vault-password-file "$work/vault-pass" >"$work/play-$1.log" 2>&1
}

# What a camera holds, read back with its own receive into a scratch state folder.
camera_list() { # host, state suffix
  local dir=$work/check-$RANDOM
  mkdir -m 700 "$dir"
  printf '%s\n' "$password" | "$cli" --state-dir "$dir" devices add "$1" --user admin --password-stdin >/dev/null 2>&1
  "$cli" --state-dir "$dir" receive "$1" >/dev/null 2>&1 && cat "$dir/KOVA_List$2"
}

# --- a site synced and sent ---------------------------------------------------------------------
vault_vars "$password" "$password"
if play good; then pass "the play succeeds"; else fail "the play failed: $(tail -n 30 "$work/play-good.log")"; fi
for cam in "${cams[@]}"; do
  [ "$(camera_list "$cam" .lst)" = $'ABC123;1001\r\nXYZ987;1002\r' ] &&
    pass "$cam holds the synced Wiegand match list" || fail "$cam's Wiegand match list: $(camera_list "$cam" .lst)"
  [ "$(camera_list "$cam" .lst_black)" = $'BAD666;\r\nBAD777;\r' ] &&
    pass "$cam holds the synced black list" || fail "$cam's black list: $(camera_list "$cam" .lst_black)"
done
[ "$("$cli" --state-dir "$work/state" devices | cut -f1 | sort | tr '\n' ' ')" = "$(printf '%s\n' "${cams[@]}" | sort | tr '\n' ' ')" ] &&
  pass "the device list is the site's cameras" || fail "the device list: $("$cli" --state-dir "$work/state" devices)"
grep -q $'\tsync\t' "$work/state/transfer.log" && pass "the syncs are in the transfer log" ||
  fail "no sync line in the transfer log"

# --- a camera's password wrong: the play fails for that camera -----------------------------------
printf 'BAD666\r\nBAD777\r\nBAD888\r\n' >"$work/files/hotlist.txt"
vault_vars "$password" wrong-pw-3X
if play wrong; then
  fail "the play succeeded with a wrong camera password"
else
  grep -q "camera ${cams[1]}: send failed (login-refused)" "$work/play-wrong.log" &&
    grep -q "camera ${cams[1]}: audit failed (login-refused" "$work/play-wrong.log" &&
    pass "a wrong password fails the play, naming the camera" ||
    fail "the failed play does not name the camera: $(tail -n 30 "$work/play-wrong.log")"
  grep -q "camera ${cams[0]}" "$work/play-wrong.log" && fail "the camera with the right password is named as failed" ||
    pass "the other camera is not named"
  [ "$(camera_list "${cams[0]}" .lst_black)" = $'BAD666;\r\nBAD777;\r\nBAD888;\r' ] &&
    pass "the camera with the right password got the new black list" || fail "${cams[0]}'s black list after the change"
fi

for log in "$work"/play-*.log "$work/state/transfer.log" "$work/emulator.log"; do
  if grep -qe "$password" -e wrong-pw-3X "$log"; then fail "a password shows in $(basename "$log")"; fi
done
pass "no password shows in the plays' output, the transfer log or the emulator's log"

[ "$failures" -eq 0 ] && echo "all checks passed" || echo "$failures checks failed"
[ "$failures" -eq 0 ]
