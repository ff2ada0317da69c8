#!/bin/sh
# A throw-away PostgreSQL for the history tests, listening only on a Unix
# socket in its own data folder, run as an unprivileged user (initdb and the
# server refuse root).
#
#   sh tools/pg-test-server.sh start DIR   # prints the URI for TXSETUP_TEST_POSTGRES
#   sh tools/pg-test-server.sh stop DIR
#
# DIR is made when missing and may be removed after "stop".
set -e
action="$1"
dir="$2"
[ -n "$action" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/pg_ctl" ] || { echo "$0: PostgreSQL's pg_ctl not found under /usr/lib/postgresql (apt-get install postgresql)" >&2; exit 1; }

# As root, the server runs as nobody; anyone else runs it as themselves.
if [ "$(id -u)" -eq 0 ]; then
    as="runuser -u nobody --"
else
    as=""
fi

case "$action" in
start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [ -z "$as" ] || chown nobody "$dir"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
        $as "$bin/initdb" -D "$dir/data" -U txsetup --auth=trust -E UTF8 >"$dir/initdb.log" 2>&1 ||
            { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    # No TCP port: only the socket in DIR.
    $as "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -k $dir" start >/dev/null ||
        { cat "$dir/server.log" >&2; exit 1; }
    $as "$bin/createdb" -h "$dir" -U txsetup txsetup_test 2>/dev/null || true
    echo "postgresql://txsetup@/txsetup_test?host=$dir"
    ;;
stop)
    dir=$(cd "$dir" && pwd)
    [ -f "$dir/data/postmaster.pid" ] || exit 0
    $as "$bin/pg_ctl" -D "$dir/data" -w -t 60 -m fast stop >/dev/null
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
