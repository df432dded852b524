#!/usr/bin/env bash
# Installs what is missing, builds the program and its tools (not the tests), makes a new
# database when no connection file names one, puts the default report templates and the chart
# drawing in place (never over the user's), and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh program

program_dir="$PWD/build/bin"
defs="$program_dir/FDConnectionDefs.ini"

# Prints [ConnectionDef1] Database of the connection file as the program reads it: UTF-8 (with or
# without its mark), UTF-16 with its mark, otherwise the Windows Arabic code page; section and key
# without regard to case, the first one found, blanks around the value and one pair of quotes
# removed. Fails when the file is there but in none of those encodings.
stored_database() {
    local mark text value
    mark=$(head -c 3 "$1" | od -An -tx1 | tr -d ' \n')
    case "$mark" in
        fffe* | feff*) text=$(iconv -f UTF-16 -t UTF-8 "$1") || return 1 ;;
        efbbbf) text=$(tail -c +4 "$1") ;;
        *)
            [ "$(tr -d '\000' <"$1" | wc -c)" -eq "$(wc -c <"$1")" ] || return 1
            text=$(cat "$1")
            ;;
    esac
    value=$(printf '%s\n' "$text" | LC_ALL=C awk '
        function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
        {
            sub(/[\r]+$/, "")
            line = trim($0)
            if (line == "" || substr(line, 1, 1) == ";") next
            if (substr(line, 1, 1) == "[") {
                name = substr(line, 2)
                if (index(name, "]")) name = substr(name, 1, index(name, "]") - 1)
                in_section = tolower(trim(name)) == "connectiondef1"
                next
            }
            equals = index(line, "=")
            if (!in_section || equals <= 1 \
                || tolower(trim(substr(line, 1, equals - 1))) != "database")
                next
            value = trim(substr(line, equals + 1))
            first = substr(value, 1, 1)
            if (length(value) >= 2 && (first == "\"" || first == "'\''") \
                && first == substr(value, length(value), 1))
                value = substr(value, 2, length(value) - 2)
            print value
            exit
        }')
    # A line of an 8-bit file that is not UTF-8 is in the Windows Arabic code page.
    if ! printf '%s' "$value" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
        value=$(printf '%s' "$value" | iconv -f WINDOWS-1256 -t UTF-8)
    fi
    printf '%s' "$value"
}

database="$program_dir/Data.db"
create=yes
if [ -f "$defs" ]; then
    if ! named=$(stored_database "$defs"); then
        # The program says why it cannot read the file; nothing is made in its place.
        create=no
        database=""
    elif [ -n "$named" ]; then
        create=no
        case "$named" in
            # Relative paths are taken from the program folder; Windows paths are left alone.
            /* | [A-Za-z]:[\\/]* | \\\\*) database="$named" ;;
            *) database="$program_dir/$named" ;;
        esac
    fi
fi
if [ "$create" = yes ] && [ ! -f "$database" ]; then
    "$program_dir/clinic-newdb" "$database"
fi

# Templates go beside a database that is there; a named one that is missing (a share not
# mounted) is for the program to report.
if [ -n "$database" ] && [ -f "$database" ]; then
    rep_dir="$(dirname "$database")/Rep"
    mkdir -p "$rep_dir"
    for template in resources/rep/*.fr3; do
        [ -e "$template" ] || continue
        [ -e "$rep_dir/$(basename "$template")" ] || cp "$template" "$rep_dir/"
    done
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    # No screen: run on a virtual one.
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$program_dir/DentalClinic"
fi
exec "$program_dir/DentalClinic"
