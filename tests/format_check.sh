# Fails when clang-format-14 with the repository's .clang-format would change a source file
# (the tracked ones in a git checkout). $1 = the source directory; the fix is clang-format-14 -i.
set -u
cd "$1" || exit 1
command -v clang-format-14 >/dev/null || { echo "FAIL: clang-format-14 is not installed" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h'
else
    find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format-14 --dry-run -Werror || {
    echo "FAIL: the files above are not formatted; run clang-format-14 -i on them" >&2
    exit 1
}
