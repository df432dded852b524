#!/usr/bin/env bash
# Installs what is missing, builds, makes a new database when there is none, puts the default
# report templates and the chart drawing in place (never over the user's), and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

program_dir="$PWD/build/bin"
database="$program_dir/Data.db"
defs="$program_dir/FDConnectionDefs.ini"
if [ -f "$defs" ]; then
    stored=$(grep -i '^[[:space:]]*Database[[:space:]]*=' "$defs" | head -n 1 | cut -d= -f2- | tr -d '\r' || true)
    [ -n "$stored" ] && database="$stored"
fi
if [ ! -f "$database" ]; then
    "$program_dir/clinic-newdb" "$database"
fi

rep_dir="$(dirname "$database")/Rep"
mkdir -p "$rep_dir"
for template in resources/rep/*.fr3; do
    [ -e "$template" ] || continue
    [ -e "$rep_dir/$(basename "$template")" ] || cp "$template" "$rep_dir/"
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    # No screen: run on a virtual one.
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$program_dir/DentalClinic"
fi
exec "$program_dir/DentalClinic"
