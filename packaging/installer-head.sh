#!/bin/sh
# Korrin工具 installer for Linux: this script followed by a gzip'd tar of the program's folder.
#   installer /S /UPDATE /D=<folder>   installs into <folder> without questions (the last argument
#                                      is the folder, taken whole, spaces included)
#   installer                          asks on the terminal, then installs into the default folder
# The new files are unpacked into a sibling folder first and then swapped in by rename, so the
# folder always holds one whole version. Exit code 0 on success, non-zero on failure.
set -eu
version='@VERSION@'
data_home=${XDG_DATA_HOME:-${HOME:-/}/.local/share}
case $data_home in /*) ;; *) data_home=${HOME:-/}/.local/share ;; esac

folder=
silent=0
for arg in "$@"; do
  case $arg in
    /S) silent=1 ;;
    /UPDATE) ;;
    /D=*) folder=${arg#/D=} ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done
if [ -z "$folder" ]; then
  folder=$data_home/korrin-tool/app
  if [ "$silent" = 0 ] && [ -t 0 ]; then
    printf 'Install Korrin工具 %s into %s? [Y/n] ' "$version" "$folder"
    read -r answer || answer=n
    case $answer in ''|y|Y|yes) ;; *) exit 1 ;; esac
  fi
fi
case $folder in /*) ;; *) echo "the folder must be an absolute path: $folder" >&2; exit 2 ;; esac
folder=${folder%/}
[ -n "$folder" ] || { echo "the folder must not be /" >&2; exit 2; }

parent=$(dirname -- "$folder")
mkdir -p -- "$parent"
staging=$(mktemp -d -- "$folder.new-XXXXXXXX")
cleanup() { rm -rf -- "$staging"; }
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

line=$(grep -a -n -m1 '^__KORRIN_PAYLOAD_BELOW__$' "$0" | cut -d: -f1)
tail -n +"$((line + 1))" "$0" | tar -xzf - -C "$staging"
chmod 755 "$staging"

# renameat2(RENAME_EXCHANGE) swaps both folders in one step; where it is not available the old
# folder is moved aside first.
exchange() {
  [ "$(uname -m)" = x86_64 ] && command -v perl >/dev/null 2>&1 &&
    perl -e 'exit(syscall(316, -100, $ARGV[0], -100, $ARGV[1], 2) == 0 ? 0 : 1)' -- "$1" "$2"
}
if [ -e "$folder" ] || [ -L "$folder" ]; then
  if ! exchange "$staging" "$folder"; then
    aside=$(mktemp -u -- "$folder.old-XXXXXXXX")
    mv -T -- "$folder" "$aside"
    mv -T -- "$staging" "$folder" || { mv -T -- "$aside" "$folder"; exit 1; }
    staging=$aside
  fi
else
  mv -T -- "$staging" "$folder"
fi

# The installation record: where the program is and which version it has.
record_dir=$data_home/korrin-tool
mkdir -p -- "$record_dir"
record_tmp=$(mktemp -- "$record_dir/install-record.XXXXXXXX")
printf 'InstallLocation=%s\nDisplayVersion=%s\n' "$folder" "$version" >"$record_tmp"
sync -- "$record_tmp" 2>/dev/null || true
mv -f -- "$record_tmp" "$record_dir/install-record"
exit 0
__KORRIN_PAYLOAD_BELOW__
