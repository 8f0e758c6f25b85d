#!/bin/sh
# Front-end benchmark (not part of the tests): times the worker on 10 MB
# inputs whose time is all in scanning one long token or region, next to
# 10 MB of ordinary declarations. Usage: tests/frontend/scan_bench.sh
# [varnel binary, default build/release/varnel]. Each long-token input should
# take about as long as the declarations, or less.
set -e
varnel=${1:-build/release/varnel}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir" <<'PY'
import sys
d = sys.argv[1]
n = 10 * 1024 * 1024
files = {
    "decls": "".join("int v%d = 1 + 2;\n" % i for i in range(n // 18)),
    "comment": "/*" + ("a" * 79 + "\n") * (n // 80) + "*/\nint x;\n",
    "commented_out_lines": "/*\n" + "int commented_out = 1;\n" * (n // 23) + "*/\nint x;\n",
    "identifier": "int " + "a" * n + ";\n",
    "string_literal": 'char *s = "' + "a" * n + '";\n',
}
for name, text in files.items():
    with open("%s/%s.c" % (d, name), "w") as f:
        f.write(text)
PY
for name in decls comment commented_out_lines identifier string_literal; do
  start=$(date +%s.%N)
  "$varnel" --scan-unit "$dir/$name.c" "$dir/rec.bin" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  printf '%-22s %6.2f s\n' "$name" "$(echo "$end - $start" | bc)"
done
