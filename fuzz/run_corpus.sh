#!/usr/bin/env bash
# Runs a fuzz target once over files and the files of directories: fuzz/run_corpus.sh FUZZER PATH...
# Files are passed one by one so that each runs whole, whatever its size, without any fuzzing.
set -euo pipefail
fuzzer=$1
shift
files=()
for path in "$@"; do
    if [ -d "$path" ]; then
        while IFS= read -r -d '' f; do
            files+=("$f")
        done < <(find "$path" -maxdepth 1 -type f -print0 | sort -z)
    elif [ -f "$path" ]; then
        files+=("$path")
    else
        echo "run_corpus: $path is missing" >&2
        exit 1
    fi
done
[ ${#files[@]} -gt 0 ] || { echo "run_corpus: no inputs" >&2; exit 1; }
# libFuzzer stops at the first failing input and exits non-zero.
set +e
"$fuzzer" -rss_limit_mb=4096 -timeout=60 "${files[@]}" 2>&1 | grep -v '^Running: \|^Executed '
status=${PIPESTATUS[0]}
echo "run_corpus: ${#files[@]} inputs, exit status $status"
exit "$status"
