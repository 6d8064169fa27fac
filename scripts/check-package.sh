#!/usr/bin/env bash
# Checks a built Debian package the way a user and Debian's tools meet it:
#   scripts/check-package.sh DEB BUILD_DIR
# the list of files, lintian (no errors), the AppStream metainfo and the desktop entry, the bash
# completion, the systemd user unit of the watch, and the programs unpacked with dpkg -x:
# --version, varnok-cli info and organize --dry-run on books that BUILD_DIR's
# varnok_make_library generates, and watch on a missing watch.conf.
set -euo pipefail
deb=$(realpath "$1")
build=$(realpath "$2")
version=$(dpkg-deb -f "$deb" Version)
failures=0
fail() {
  echo "check-package: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# -- the files, and nothing else
expected="./usr/bin/varnok
./usr/bin/varnok-cli
./usr/lib/systemd/user/varnok-watch.service
./usr/share/applications/varnok.desktop
./usr/share/bash-completion/completions/varnok-cli
./usr/share/doc/varnok/changelog.gz
./usr/share/doc/varnok/copyright
./usr/share/icons/hicolor/scalable/apps/varnok.svg
./usr/share/man/man1/varnok-cli.1.gz
./usr/share/man/man1/varnok.1.gz
./usr/share/metainfo/io.github.varnok.Varnok.metainfo.xml
./usr/share/varnok/eng.lng"
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$actual" = "$expected" ] || fail "files differ from the expected list:
$(diff <(echo "$expected") <(echo "$actual") || true)"
[ "$(dpkg-deb -f "$deb" Recommends)" = pkexec ] || fail "Recommends is not pkexec"

# -- Debian's own checks
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || fail "lintian found errors:
$(grep '^E:' "$work/lintian.txt")"
grep '^W:' "$work/lintian.txt" || true

root="$work/root"
dpkg -x "$deb" "$root"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.varnok.Varnok.metainfo.xml" >"$work/as.txt" 2>&1 ||
  fail "the metainfo does not validate: $(cat "$work/as.txt")"
desktop-file-validate "$root/usr/share/applications/varnok.desktop" || fail "the desktop entry does not validate"
! grep -q '^MimeType=' "$root/usr/share/applications/varnok.desktop" || fail "the desktop entry claims a MIME type"

# -- every command and option of varnok-cli is in its man page and its completion
man_text=$(zcat "$root/usr/share/man/man1/varnok-cli.1.gz" | sed 's/\\-/-/g')
completion="$root/usr/share/bash-completion/completions/varnok-cli"
commands=$("$root/usr/bin/varnok-cli" --help | awk '/^  [a-z]/ && $1 != "help" {print $1}')
[ -n "$commands" ] || fail "varnok-cli --help lists no command"
for command in $commands; do
  grep -q "^\.SS $command\$" <<<"$man_text" || fail "the man page has no section for $command"
  grep -qw -- "$command" "$completion" || fail "the completion does not know $command"
  for option in $("$root/usr/bin/varnok-cli" help "$command" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$man_text" || fail "the man page does not mention $command $option"
    grep -q -- "$option" "$completion" || fail "the completion does not offer $command $option"
  done
done

# -- bash completion: the commands, the options of organize, the rename modes
complete_line() {
  bash -c 'source /usr/share/bash-completion/bash_completion
           source "$1"; shift
           COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
           _varnok_cli varnok-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}" 2>/dev/null
           printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$root/usr/share/bash-completion/completions/varnok-cli" "$@"
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
  [ "$(complete_line varnok-cli cl)" = "clean-empty " ] || fail "completion of a command: '$(complete_line varnok-cli cl)'"
  [ "$(complete_line varnok-cli organize --re)" = "--rename " ] || fail "completion of an option"
  [ "$(complete_line varnok-cli organize --rename a)" = "author-title " ] || fail "completion of a rename mode"
  [ "$(complete_line varnok-cli organize --levels author,s)" = "author,series " ] || fail "completion of a level list"
  [ "$(complete_line varnok-cli watch --new)" = "--new-only " ] || fail "completion of a watch option"
fi

# -- the watch service: it runs the installed program, and a missing watch.conf (status 2) is not
# retried in a loop
unit="$root/usr/lib/systemd/user/varnok-watch.service"
grep -qx 'ExecStart=/usr/bin/varnok-cli watch --config %E/Varnok/watch.conf' "$unit" || fail "the unit does not run /usr/bin/varnok-cli: $(grep ExecStart "$unit")"
grep -qx 'RestartPreventExitStatus=2' "$unit" || fail "the unit restarts on a wrong watch.conf"
if command -v systemd-analyze >/dev/null 2>&1; then
  # verify wants the unit's program to exist: the unpacked one stands in for it. It says what it
  # cannot parse, and still succeeds, so any word from it is a failure.
  sed "s|/usr/bin/varnok-cli|$root/usr/bin/varnok-cli|" "$unit" >"$work/varnok-watch.service"
  if ! systemd-analyze verify --man=no "$work/varnok-watch.service" >"$work/verify.txt" 2>&1 || [ -s "$work/verify.txt" ]; then
    fail "systemd-analyze does not accept the unit: $(cat "$work/verify.txt")"
  fi
fi

# -- the programs as unpacked
bin="$root/usr/bin"
[ "$(QT_QPA_PLATFORM=offscreen "$bin/varnok" --version)" = "varnok $version" ] || fail "varnok --version"
# Both answer without a display and without opening the window.
env -u DISPLAY -u WAYLAND_DISPLAY "$bin/varnok" --help | grep -q -- "--version" || fail "varnok --help"
[ "$("$bin/varnok-cli" --version)" = "varnok-cli $version" ] || fail "varnok-cli --version"
"$build/bin/varnok_make_library" "$work/books" 2 1 >/dev/null
"$bin/varnok-cli" info "$work/books" >"$work/info.txt" || fail "varnok-cli info failed: $(cat "$work/info.txt")"
[ "$(grep -c '^  Title: ' "$work/info.txt")" = 2 ] || fail "varnok-cli info did not list both books"
"$bin/varnok-cli" organize --dry-run --output "$work/out" "$work/books" >"$work/dry.txt" ||
  fail "organize --dry-run failed: $(cat "$work/dry.txt")"
[ "$(cut -f1 "$work/dry.txt" | sort | uniq -c | awk '{print $1, $2}')" = "2 1" ] ||
  fail "organize --dry-run did not predict outcome 1 for both books: $(cat "$work/dry.txt")"
[ ! -e "$work/out" ] || fail "organize --dry-run wrote the output folder"
status=0
XDG_CONFIG_HOME="$work/config" "$bin/varnok-cli" watch --config "$work/config/Varnok/watch.conf" 2>"$work/watch.txt" || status=$?
[ "$status" = 2 ] || fail "watch on a missing watch.conf ended with $status, not 2: $(cat "$work/watch.txt")"

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures check(s) failed" >&2
  exit 1
fi
echo "check-package: $(basename "$deb") passed"
