#!/usr/bin/env python3
"""Prints the results of one bench/compare run as tables: the second build against the
first for every workload, memory shape and micro-benchmark, and the aims of the second.

    bench/compare_report.py OUT_DIR
"""
import csv, json, sys, os
d = sys.argv[1]
def med(name):
    with open(os.path.join(d, name + ".csv")) as f:
        return [float(r["median"]) * 1000 for r in csv.DictReader(f)]
print(open(os.path.join(d, "meta.txt")).read())
print("| workload | old ms | new ms | new / old | baseline | baseline ms |")
print("|---|---:|---:|---:|---|---:|")
for w, base in [("w1", "cat"), ("empty", ""), ("w5", "cat"), ("w2", "sed"), ("w2h", "sed"), ("w3", "sed"),
                ("w3h", "sed"), ("w4", "sed"), ("w4h", "sed"), ("warn_w2", ""), ("warn_w2h", ""), ("warn_w4", ""), ("warn_w4h", "")]:
    m = med(w)
    print(f"| {w} | {m[0]:.2f} | {m[1]:.2f} | {m[1]/m[0]:.2f} | {base} | {m[2]:.2f} |" if base else
          f"| {w} | {m[0]:.2f} | {m[1]:.2f} | {m[1]/m[0]:.2f} | | |")
print()
for w in ["w1", "w2", "w3"]:
    m = med("targets_" + w)
    print(f"--all-targets {w}: {m[1]:.2f} ms against {m[0]:.2f} ms plain: {m[1]/m[0]:.2f} (goal 1.1)")
w1, e, w3, w4c = med("w1"), med("empty"), med("w3"), med("w4cat")
print()
print("Aims (new build):")
print(f"  W1 / empty run: {w1[1]/e[1]:.2f} (aim 1.25; old {w1[0]/e[0]:.2f})")
print(f"  W3 / sed: {w3[1]/w3[2]:.2f} (aim 1.0; old {w3[0]/w3[2]:.2f})")
print(f"  W4 / cat of what velprep writes: {w4c[0]/w4c[1]:.2f} (aim 2.0; {w4c[0]:.1f} ms against {w4c[1]:.1f} ms)")
print()
print("| memory | input MB | old MB | new MB | new / old | new / input |")
print("|---|---:|---:|---:|---:|---:|")
for line in open(os.path.join(d, "memory.txt")).read().split("\n")[1:]:
    if not line.strip(): continue
    n, b, nw, i = line.split()
    b, nw, i = int(b) / 1024, int(nw) / 1024, int(i) / 1048576
    print(f"| {n} | {i:.1f} | {b:.1f} | {nw:.1f} | {nw/b:.2f} | {nw/i if i else 0:.2f} |")
for kind in ["micro", "lsp"]:
    rows = {}
    for side in ["base", "new"]:
        p = os.path.join(d, f"{kind}_{side}.json")
        if not os.path.exists(p): continue
        try:
            runs = json.load(open(p)).get("benchmarks", [])
        except json.JSONDecodeError:
            continue  # a benchmark program that stopped half way
        for r in runs:
            if r.get("name") and "real_time" in r and r.get("run_type", "iteration") == "iteration":
                rows.setdefault(r["name"], {})[side] = (float(r["real_time"]), r["time_unit"])
    print()
    print(f"| {kind} benchmark | old | new | new / old |")
    print("|---|---:|---:|---:|")
    for n, v in rows.items():
        b = v.get("base"); m = v.get("new")
        fmt = lambda x: f"{x[0]:.4g} {x[1]}" if x else "—"
        rat = f"{m[0]/b[0]:.2f}" if b and m and b[1] == m[1] else ""
        print(f"| {n} | {fmt(b)} | {fmt(m)} | {rat} |")
