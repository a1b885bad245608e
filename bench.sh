#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in an optimised build of their own (build/bench:
# Release, no sanitizers, no tests), runs every one and prints one table of the ratios they measure,
# each with its aim. Each benchmark's whole output is kept in build/bench/results/<name>.txt.
set -uo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh || exit 1
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_SANITIZE=OFF -DENGINE_TESTS=OFF \
  -DENGINE_BENCH=ON >/dev/null || exit 1
cmake --build build/bench -j "$(nproc)" || exit 1
results=build/bench/results
mkdir -p "$results"

# name | lines of its output that hold a ratio (extended regex) | aim
benchmarks=(
  "strings|^  .* [0-9.]+$|engine time / standard time, no aim set"
  "catalog|\\(aim: |at most 3 (look-up), at most 2 (scans)"
  "archive_read|of cat's throughput|peak memory|at least 0.5 of cat's throughput; peak memory at most the largest entry and a little"
  "main_loop|idle frames at|within 2 % of the rate, under 5 % of one core"
  "render|render interface / hand-written|at most 1.5"
  "cell|cell decode and draw /|ratio printed, no aim set"
  "media|^  .* [0-9.]+$|engine time / tool time, no aim set"
  "object_ids|object-id look-up time /|ratio printed, no aim set"
  "menu_draw|menu draw / direct draw|ratio printed, no aim set"
  "menu_list|list draw of 1,000 rows /|ratio printed, no aim set"
  "world_update|world update time /|ratio printed, no aim set"
  "area_update|area update time /|ratio printed, no aim set"
  "script_schedule|scheduled script time /|% of a 25 ms frame|ratio and frame share printed, no aim set"
  "net_session|^messages per second|/ plain ENet|rates and ratio printed, no aim set"
  "path_search|path search time /|nodes a second on|node pool:|nodes a second: at least 0.5 of plain A*; the node pool does not grow"
  "tile_pass|tile pass / direct quads|ratio printed, no aim set"
  "sight_map|viewer move time /|ratio printed, no aim set"
  "creature_render|creature render / direct cell draw|ratio printed, no aim set"
  "refresh|staggered refresh time /|every protection-list opcode /|ratios printed, no aim set"
  "statistic_effects|recompute of 60 statistic effects /|ratio printed, no aim set"
  "upper_statistic_effects|recompute of 40 statistic and flag effects of 130-383 /|ratio printed, no aim set"
  "derived_values|rebuild with the derived values|ratio printed, no aim set"
  "timed_objects|timer update time /|ratio printed, no aim set"
  "area_frame|area frame / hand-written|game tick of|frame: at most 1.5x; tick: under 25 % of the frame budget"
  "proximity_regions|proximity region tick /|ratio printed, no aim set"
  "sight_triggers|sight and range triggers /|answers the triggers|ratio and agreement printed, no aim set"
  "creature_sight|creature seeing trigger /|answers the trigger|ratio and agreement printed, no aim set"
  "status_texts|status texts / plain viewport loop|status texts standing|ratio printed, no aim set"
  "state_adjustments|per-tick adjustments and enemy-in-sight /|creatures seeing an enemy|ratio printed, no aim set"
  "monster_render|monster render / plain cell draws|ratio printed, no aim set"
  "multi_part_render|multi-part render / plain cell draws|ratio printed, no aim set"
  "polygon_search|polygon search /|ratio printed, no aim set"
  "party_portraits|portrait column / direct bars|ratio printed, no aim set"
  "object_outlines|object render / plain polygon fills|ratio printed, no aim set"
  "button_list|spell buttons of full books /|ratio printed, no aim set"
  "loot_table|loot table build / plain loop|ratio printed, no aim set"
  "static_animations|static animation update and render /|ratio printed, no aim set"
  "modal_states|modal update once a round /|ratio printed, no aim set"
  "area_layers|main-layer re-sort time /|ratio printed, no aim set"
  "area_burst|area burst /|ratio printed, no aim set"
  "beam_sweep|beam sweep over 60 creatures /|ratio printed, no aim set"
  "flame_column|flame column render /|ratio printed, no aim set"
  "random_walk|random-walk step /|ratio printed, no aim set"
  "settings_read|settings read per entry|settings read / plain Lua|per entry at 200,000 / 10,000 entries: near 1 (linear in the file); against plain Lua: near 1"
  "battle|game tick of a battle|tick time per creature|battle frame /|effect list of|tick under 25 % of the frame; per creature at 400 / 100 at most 1.5; frame at most 1.5x; effect list printed"
)

table=""
failed=0
for entry in "${benchmarks[@]}"; do
  # The first field is the name and the last the aim; those between are the patterns.
  IFS='|' read -r -a fields <<<"$entry"
  name=${fields[0]}
  aim=${fields[${#fields[@]}-1]}
  pattern=$(IFS='|'; echo "${fields[*]:1:${#fields[@]}-2}")
  exe=build/bench/bench/bench_$name
  echo "== bench_$name" >&2
  if ! "$exe" >"$results/$name.txt" 2>&1; then
    echo "bench_$name ended with an error (see $results/$name.txt)" >&2
    failed=1
  fi
  # Without the console's colour codes.
  lines=$(sed -e 's/\x1b\[[0-9;]*m//g' "$results/$name.txt" | grep -E "$pattern" | sed -e 's/^ *//')
  [ -z "$lines" ] && lines="(no ratio printed; see $results/$name.txt)"
  while IFS= read -r line; do
    table+=$(printf '%-13s %-110s  aim: %s' "$name" "$line" "$aim")$'\n'
  done <<<"$lines"
done

echo
printf '%-13s %-110s  %s\n' "benchmark" "ratio" "aim"
printf '%s' "$table"
exit $failed
