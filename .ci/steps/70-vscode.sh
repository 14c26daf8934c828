#!/usr/bin/env bash
# The VS Code extension: installs its npm packages from the lock file (TypeScript and the
# editor's types among them), checks the types of its JavaScript with tsc, runs its tests
# (the grammar against its fixtures and against velprep, the problem matchers, the build
# task and the language server as built here) and packs the .vsix with the client bundled.
# Fails when a test fails or is skipped, or when the .vsix lacks what the extension needs
# at run time or holds what it does not.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh
root=$PWD

{ command -v node >/dev/null && command -v npm >/dev/null; } || install_missing nodejs npm
command -v python3 >/dev/null || install_missing python3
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

npm run --silent typecheck >"$out/typecheck.log" 2>&1 ||
  { echo "vscode: the type check failed:"; cat "$out/typecheck.log"; exit 1; }
echo "vscode: tsc $(npx --no-install tsc --version | sed 's/^Version //'): the sources check clean"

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
npx --no-install vsce package --no-dependencies --allow-missing-repository --out "$vsix" </dev/null >"$out/vsce.log" 2>&1 ||
  { echo "vscode: vsce package failed:"; cat "$out/vsce.log"; exit 1; }

# The packed extension must hold its manifest, grammar and the bundled client, and nothing
# else of the tree; the bundle must need no module but the editor's own.
python3 - "$vsix" "$out/unpacked" <<'PY'
import sys, zipfile
vsix, into = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(vsix) as z:
    names = set(z.namelist())
    for need in ["extension/package.json", "extension/language-configuration.json",
                 "extension/syntaxes/velbasic.tmLanguage.json", "extension/dist/extension.js",
                 "extension/LICENSE.txt"]:
        if need not in names:
            sys.exit(f"vscode: {need} is missing from {vsix}")
    for name in names:
        if name.startswith(("extension/node_modules/", "extension/src/", "extension/test/")):
            sys.exit(f"vscode: {name} does not belong in {vsix}")
    z.extractall(into)
PY
node -e '
  try {
    require(process.argv[1]);
  } catch (error) {
    if (error.code === "MODULE_NOT_FOUND" && /Cannot find module .vscode./.test(error.message)) process.exit(0);
    throw error;
  }
  throw new Error("the bundle loaded without the editor");
' "$out/unpacked/extension/dist/extension.js"
echo "vscode: $(basename "$vsix"), $(wc -c <"$vsix") bytes, $(python3 -c 'import sys,zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))' "$vsix") files"
