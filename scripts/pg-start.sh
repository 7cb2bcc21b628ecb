#!/usr/bin/env bash
# Starts a throwaway PostgreSQL server on a free loopback port for the tests.
# Prints the libpq conninfo on stdout; `pg-stop.sh DIR` (DIR is the second
# line) stops it again. As root the server runs as the postgres user, since
# initdb refuses root.
set -euo pipefail
BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$BIN/initdb" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

RUNAS=()
if [ "$(id -u)" -eq 0 ]; then RUNAS=(runuser -u postgres --); fi

DIR=$(mktemp -d /tmp/velmor-pg.XXXXXX)
chmod 700 "$DIR"
[ ${#RUNAS[@]} -gt 0 ] && chown postgres:postgres "$DIR"
PASS=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
printf '%s\n' "$PASS" > "$DIR/pw"
[ ${#RUNAS[@]} -gt 0 ] && chown postgres:postgres "$DIR/pw"

"${RUNAS[@]}" "$BIN/initdb" -D "$DIR/data" -U velmor --pwfile="$DIR/pw" -A scram-sha-256 -E UTF8 --no-locale >"$DIR/initdb.log" 2>&1
rm -f "$DIR/pw"

for attempt in 1 2 3 4 5 6 7 8; do
  PORT=$(( 20000 + RANDOM % 30000 ))
  if "${RUNAS[@]}" "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -p $PORT -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 -k $DIR" \
      start >/dev/null 2>&1; then
    echo "host=127.0.0.1 port=$PORT user=velmor password=$PASS dbname=postgres"
    echo "$DIR"
    exit 0
  fi
done
echo "could not start PostgreSQL; see $DIR/server.log" >&2
exit 1
