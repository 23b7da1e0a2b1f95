#!/usr/bin/env bash
# scripts/install-deps against stub apt-get, sudo, id and dpkg-query that
# record their calls: STUB_MISSING names the packages dpkg-query reports as
# not installed, STUB_UID the user id.
#   InstallDepsTest.sh <source dir> <scratch dir>
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"
log="$work/calls"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
package=${!#}
for missing in ${STUB_MISSING:-}; do
  if [ "$package" = "$missing" ]; then
    echo "dpkg-query: no packages found matching $package" >&2
    exit 1
  fi
done
printf 'install ok installed'
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $* DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}" >> "$STUB_LOG"
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo" >> "$STUB_LOG"
# Like sudo's env_reset: the caller's variables do not get through.
exec env -u DEBIAN_FRONTEND "$@"
STUB
cat > "$work/bin/id" <<'STUB'
#!/usr/bin/env bash
echo "${STUB_UID:-0}"
STUB
chmod +x "$work/bin"/*

# run <uid> <missing packages> -> the calls, one a line, in $log
run() {
  : > "$log"
  env -u DEBIAN_FRONTEND STUB_LOG="$log" STUB_UID="$1" STUB_MISSING="$2" PATH="$work/bin:$PATH" \
    "$source_dir/scripts/install-deps" > "$work/out" 2>&1 ||
    fail "install-deps failed with [$2] missing: $(cat "$work/out")"
}
expect_calls() {
  local expected=$1 what=$2
  [ "$(cat "$log")" = "$expected" ] ||
    fail "$what: the calls were
$(cat "$log")
not
$expected"
}

# Everything present: apt-get is never called, whoever runs it.
for uid in 0 1000; do
  run "$uid" ""
  expect_calls "" "all present, user $uid"
done

# Missing packages: update first, then one install of exactly those.
run 0 "lintian"
expect_calls "apt-get update DEBIAN_FRONTEND=
apt-get install -y lintian DEBIAN_FRONTEND=noninteractive" "lintian missing, as root"
run 1000 "cmake poppler-utils"
expect_calls "sudo
apt-get update DEBIAN_FRONTEND=
sudo
apt-get install -y cmake poppler-utils DEBIAN_FRONTEND=noninteractive" \
  "two missing, as a user with sudo"

# A fresh machine: every package is missing and all of them are installed.
mapfile -t packages < <("$source_dir/scripts/install-deps" --list)
[ ${#packages[@]} -gt 10 ] || fail "--list printed only ${#packages[@]} packages"
run 0 "${packages[*]}"
expect_calls "apt-get update DEBIAN_FRONTEND=
apt-get install -y ${packages[*]} DEBIAN_FRONTEND=noninteractive" "everything missing"

# Every name is a real package, not a virtual one that dpkg never reports as
# installed: installed here, or known to apt by its own name.
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] && continue
  [ "$(apt-cache show --no-all-versions "$p" 2>/dev/null | sed -n 's/^Package: //p' | head -n 1)" = "$p" ] ||
    fail "$p is no package of its own here (a virtual name?)"
done

[ "$failures" -eq 0 ] || exit 1
echo "install-deps: ${#packages[@]} packages, all cases as expected"
