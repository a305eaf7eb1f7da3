#!/usr/bin/env bash
# Reads the includes of src/ and fails when a unit includes one of a higher
# layer or when units include each other in a cycle, naming the units.
#
#   tests/check_layers.sh [SRC_DIR]      (default: the src/ beside tests/)
#
# A unit is a header and its source file (scanner/token_reader.h and .cpp);
# its layer is its folder. Test files may reach any unit and are not read.
# The layers, lowest first; folders on one line form one layer, and their
# units may use each other as long as no cycle appears.
set -euo pipefail
src=${1:-$(dirname "$(realpath "$0")")/../src}
cd "$src"

layers='platform
core
output
errors
scanner
commands expressions values
driver
dialogue
batch
main'

find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | grep -v '_test\.cpp$' | sort |
  while read -r file; do
    { grep -o '^#include "[^"]*"' "$file" || true; } | sed 's/^#include "\(.*\)"$/\1/' |
      while read -r included; do echo "$file $included"; done
  done |
  awk -v layers="$layers" '
    function unit(path) { sub(/\.(h|cpp)$/, "", path); return path }
    function layer(u,   folder) {
      folder = (u ~ /\//) ? substr(u, 1, index(u, "/") - 1) : u
      return (folder in rank) ? rank[folder] : -1
    }
    # Tarjan: every strongly connected component of more than one unit is a cycle.
    function visit(v,   i, w) {
      index_of[v] = low[v] = ++counter
      stack[++top] = v; on_stack[v] = 1
      for (i = 1; i <= degree[v]; i++) {
        w = edge[v, i]
        if (!(w in index_of)) { visit(w); if (low[w] < low[v]) low[v] = low[w] }
        else if (on_stack[w] && index_of[w] < low[v]) low[v] = index_of[w]
      }
      if (low[v] == index_of[v]) {
        members = ""; size = 0
        do { w = stack[top--]; on_stack[w] = 0; members = w " " members; size++ } while (w != v)
        if (size > 1) { cycles++; print "cycle of " size " units: " members; failed = 1 }
      }
    }
    BEGIN {
      n = split(layers, rows, "\n")
      for (r = 1; r <= n; r++) { k = split(rows[r], names, " "); for (j = 1; j <= k; j++) rank[names[j]] = r }
    }
    {
      from = unit($1); to = unit($2)
      nodes[from] = 1
      if (from == to) next
      if (layer(from) < 0) { print "unit in no layer: " from; failed = 1 }
      if (layer(to) < 0) { print "include of a unit in no layer: " from " -> " to; failed = 1; next }
      if (layer(to) > layer(from)) { print "upward include: " from " -> " to; failed = 1 }
      if (!((from, to) in seen)) { seen[from, to] = 1; edge[from, ++degree[from]] = to; nodes[to] = 1 }
    }
    END {
      for (v in nodes) if (!(v in index_of)) visit(v)
      count = 0; for (v in nodes) count++
      if (failed) { print "layer check failed (" count " units, " cycles + 0 " cycles)"; exit 1 }
      print "layers hold: " count " units, no upward include, no cycle"
    }'
