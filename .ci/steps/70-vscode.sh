#!/usr/bin/env bash
# The VS Code extension: installs its npm packages from the lock file, runs its tests (the
# grammar against its fixtures, the problem matchers, the build task against the velprep
# built here) and packs the .vsix. Fails when a test fails or is skipped, or when the
# .vsix lacks a file the extension needs at run time.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq nodejs npm
fi
command -v python3 >/dev/null || { apt-get update -qq && apt-get install -y -qq python3; }
echo "vscode: node $(node --version), npm $(npm --version)"

# The tests run velprep and, where the tree has it, velprep-lsp, as built here.
export VELPREP=${VELPREP:-$root/build/src/driver/velprep}
export VELPREP_LSP=${VELPREP_LSP:-$root/build/src/lsp/velprep-lsp}
targets=()
[ -x "$VELPREP" ] || targets+=(velprep)
[ -d src/lsp ] && [ ! -x "$VELPREP_LSP" ] && targets+=(velprep-lsp)
if [ ${#targets[@]} -gt 0 ]; then
  cmake -S . -B build >/dev/null
  cmake --build build --target "${targets[@]}" -j"$(nproc)" >/dev/null
fi

out=$root/build-vscode
rm -rf "$out"
mkdir -p "$out"
cd editors/vscode
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error

status=0
npm test >"$out/test.log" 2>&1 || status=$?
grep -E '^ℹ (tests|pass|fail|skipped|todo|cancelled) ' "$out/test.log" || true
for counter in fail todo cancelled; do
  grep -qxE "ℹ $counter 0" "$out/test.log" || status=1
done
# A test may be skipped only for a server that this tree does not have.
skipped=$(grep -E '^ *﹣ ' "$out/test.log" || true)
if [ -n "$skipped" ] && { [ -d "$root/src/lsp" ] || grep -vqE '# no velprep-lsp in this tree$' <<<"$skipped"; }; then
  echo "vscode: tests were skipped:"
  echo "$skipped"
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "vscode: the extension's tests did not all pass and run; their log:"
  grep -v -E '^ +at ' "$out/test.log" | tail -n 80
  exit 1
fi

version=$(node -p 'require("./package.json").version')
vsix=$out/velprep-$version.vsix
npx --no-install vsce package --skip-license --allow-missing-repository --out "$vsix" >"$out/vsce.log" 2>&1 ||
  { echo "vscode: vsce package failed:"; cat "$out/vsce.log"; exit 1; }

# The packed extension must hold its manifest, grammar and client, and its client must find
# vscode-languageclient among the packed files alone.
python3 - "$vsix" "$out/unpacked" <<'PY'
import sys, zipfile
vsix, into = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(vsix) as z:
    names = set(z.namelist())
    for need in ["extension/package.json", "extension/language-configuration.json",
                 "extension/syntaxes/velbasic.tmLanguage.json", "extension/src/extension.js",
                 "extension/src/task.js", "extension/node_modules/vscode-languageclient/node.js"]:
        if need not in names:
            sys.exit(f"vscode: {need} is missing from {vsix}")
    for name in names:
        if name.startswith("extension/test/") or "/vscode-textmate/" in name or "/@vscode/vsce/" in name:
            sys.exit(f"vscode: {name} does not belong in {vsix}")
    z.extractall(into)
PY
node -e '
  const ext = process.argv[1];
  require.resolve("vscode-languageclient/node", { paths: [ext + "/src"] });
  require(ext + "/src/task.js");
' "$out/unpacked/extension"
node --check "$out/unpacked/extension/src/extension.js"
echo "vscode: $(basename "$vsix"), $(wc -c <"$vsix") bytes, $(python3 -c 'import sys,zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))' "$vsix") files"
