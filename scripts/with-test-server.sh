#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL server: a cluster made in a
# temporary folder, listening only on a socket there, stopped and removed
# afterwards. QUILLMERE_TEST_SERVER names the socket folder, so each test's
# library lives on that server. Needs Debian's postgresql package.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "with-test-server: PostgreSQL's server programs are not installed (package postgresql)" >&2
    exit 1
fi
dir=$(mktemp -d /tmp/quillmere-pg.XXXXXX)
chmod 777 "$dir"
as_server() {
    # The server refuses to run as root.
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop() {
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap stop EXIT
as_server "$bin/initdb" -D "$dir/data" -A trust -U postgres --no-sync -E UTF8 --locale=C >/dev/null
as_server "$bin/pg_ctl" -D "$dir/data" -w -l "$dir/server.log" \
    -o "-k $dir -c listen_addresses= -c fsync=off -c full_page_writes=off -c max_connections=200" start >/dev/null
QUILLMERE_TEST_SERVER="$dir" "$@"
