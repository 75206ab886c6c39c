#!/usr/bin/env bash
# No run path (RPATH or RUNPATH) of the app's binaries holds an empty entry, which would make the
# loader look for libraries in the current folder: every ELF file of the build tree, and every
# one that `cmake --install` puts in place.
#
#   run_paths.sh BUILD_DIR EXECUTABLE
set -euo pipefail
build=$1
exe=$2
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cmake --install "$build" --prefix "$staging/usr" >/dev/null

failed=0
checked=0
check_tree() {
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    while read -r path; do
      case ":$path:" in
        *::*)
          echo "run paths: empty entry in $file: [$path]" >&2
          failed=1 ;;
      esac
    done < <(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  done < <(find "$1" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) \
             ! -path '*/CMakeFiles/*' -print0)
}
check_tree "$build"
check_tree "$staging"
[ "$checked" -gt 0 ] || { echo "run paths: no ELF file found" >&2; exit 1; }
[ "$failed" -eq 0 ] || exit 1
# The executable finds the app library through its run path alone, in both trees.
for file in "$exe" "$staging/usr/bin/$(basename "$exe")"; do
  if env -u LD_LIBRARY_PATH ldd "$file" | grep -q "not found"; then
    ldd "$file" >&2
    echo "run paths: $file does not find its libraries" >&2
    exit 1
  fi
done
echo "run paths: no empty entry in $checked ELF files"
