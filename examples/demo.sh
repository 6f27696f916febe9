#!/usr/bin/env bash
# The demo: starts a local jexbroker with a fresh database and runs the
# example programs against it, each as a process of its own.
#
#   examples/demo.sh BUILD_DIR [--keep] [--tls]
#
# 1. jexbroker starts on 127.0.0.1 (a free port) with its database in a new
#    temporary folder and an administrator password generated here, handed
#    over in a file and in the environment (never printed).
# 2. examples/admin creates a user, a service with input and output
#    templates, and a provider of that service, bound to that user.
# 3. examples/provider connects as that provider and serves requests;
#    examples/submit_job, as the user, submits three jobs (one with a
#    non-ASCII name), follows each through queued, processing and done,
#    accepts and checks the results, and sends the provider a message, which
#    the provider accepts. Then the same through jex::Client: examples/serve
#    serves two jobs, which examples/consumer submits and follows with a
#    progress line each, and checks the results of.
# 4. A short jexctl session: ping and jobs as that user, then a job
#    submitted with --wait and served by `jexctl serve` running a small
#    shell script as the provider (skipped when jexctl was not built).
# 5. The broker is stopped and the temporary folder removed, on every exit.
#
# Every line of the examples is shown with the program's name in front.
# Exits with 0 only when every step gave the expected result. With --keep the
# broker keeps running after a successful run; its URL and how to stop it
# are printed. With --tls everything goes over HTTPS: a CA and a broker
# certificate for 127.0.0.1 are made for the run (openssl, in the temporary
# folder), the broker serves them, and the examples check the broker's
# certificate against that CA (JEX_CA_FILE).
set -uo pipefail

usage() { echo "usage: $0 BUILD_DIR [--keep] [--tls]" >&2; exit 2; }
[ $# -ge 1 ] || usage
BUILD="$(cd "$1" 2>/dev/null && pwd)" || { echo "demo: no build folder $1" >&2; exit 2; }
shift
KEEP=0
TLS=0
for arg in "$@"; do
  case "$arg" in
    --keep) KEEP=1 ;;
    --tls) TLS=1 ;;
    *) usage ;;
  esac
done

BROKER="$BUILD/broker/jexbroker"
EXAMPLES="$BUILD/examples"
JEXCTL="$BUILD/tools/jexctl/jexctl"
for program in "$BROKER" "$EXAMPLES/admin" "$EXAMPLES/provider" "$EXAMPLES/submit_job" "$EXAMPLES/serve" \
  "$EXAMPLES/consumer"; do
  [ -x "$program" ] || { echo "demo: $program is missing (build first: ./run build)" >&2; exit 2; }
done

SERVLET=/servlet/com.zarq.jex.broker.soap.brokerSoapServlet
SERVICE=uppercase
PROVIDER=p1
CONSUMER=alice
SECONDS_LIMIT=40          # what the provider and the consumer wait at most
START=$(date +%s.%N)

WORK="$(mktemp -d "${TMPDIR:-/tmp}/jexdemo.XXXXXX")" || { echo "demo: cannot make a temporary folder" >&2; exit 1; }
BROKER_PID=""
PROVIDER_PID=""
PREFIX_PID=""
SERVE_PID=""
KEPT=0

# Ends what this script started (by process id) and removes the folder;
# runs on every exit. A broker kept with --keep stays, with its folder.
cleanup() {
  if [ -n "$SERVE_PID" ] && kill -0 "$SERVE_PID" 2>/dev/null; then
    kill -TERM "$SERVE_PID" 2>/dev/null
    wait "$SERVE_PID" 2>/dev/null
  fi
  if [ -n "$PROVIDER_PID" ] && kill -0 "$PROVIDER_PID" 2>/dev/null; then
    kill -TERM "$PROVIDER_PID" 2>/dev/null
    wait "$PROVIDER_PID" 2>/dev/null
  fi
  [ -n "$PREFIX_PID" ] && wait "$PREFIX_PID" 2>/dev/null
  if [ "$KEPT" = 0 ]; then
    [ -n "$BROKER_PID" ] && stop_broker
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

say() { printf 'demo: %s\n' "$*"; }

# Copies its input to the output with the program's name in front of each line.
prefix() {
  local line
  while IFS= read -r line || [ -n "$line" ]; do printf '%-12s %s\n' "[$1]" "$line"; done
}

# A random text for a password: 18 random bytes in Base64url, 24 characters.
new_password() { head -c 18 /dev/urandom | base64 | tr '+/' '-_'; }

# Stops the broker with SIGTERM and waits for it (10 s at most, then
# SIGKILL); its exit status goes to STOPPED.
STOPPED=""
stop_broker() {
  local pid="$BROKER_PID"
  BROKER_PID=""
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  STOPPED=$?
}

# --- 1. the broker ---------------------------------------------------------
umask 077
ADMIN_PASSWORD="$(new_password)"
USER_PASSWORD="$(new_password)"
printf '%s\n' "$ADMIN_PASSWORD" > "$WORK/admin-password"
printf '%s\n' "$USER_PASSWORD" > "$WORK/user-password"

# With --tls: a CA of the run and the broker's certificate (P-256 keys, for
# 127.0.0.1, valid for a day), signed by it.
SCHEME=http
TLS_ARGS=()
if [ "$TLS" = 1 ]; then
  command -v openssl >/dev/null || { say "--tls needs the openssl command"; exit 2; }
  if ! {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj "/CN=jexdemo CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" \
      -keyout "$WORK/ca-key.pem" -out "$WORK/ca.pem" &&
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
      -keyout "$WORK/broker-key.pem" -out "$WORK/broker.csr" &&
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' > "$WORK/broker.ext" &&
    openssl x509 -req -in "$WORK/broker.csr" -CA "$WORK/ca.pem" -CAkey "$WORK/ca-key.pem" -CAcreateserial \
      -days 1 -extfile "$WORK/broker.ext" -out "$WORK/broker-cert.pem"
  } > "$WORK/openssl.log" 2>&1; then
    say "making the certificates failed:"
    prefix openssl < "$WORK/openssl.log"
    exit 1
  fi
  rm -f "$WORK/ca-key.pem"   # nothing more is signed with it
  SCHEME=https
  TLS_ARGS=(--tls-cert "$WORK/broker-cert.pem" --tls-key "$WORK/broker-key.pem")
  export JEX_CA_FILE="$WORK/ca.pem"
fi

# In a session of its own, so that a Ctrl-C meant for the demo reaches the
# broker only as the SIGTERM of the clean-up.
setsid "$BROKER" --listen 127.0.0.1 --port 0 --port-file "$WORK/port" --db "$WORK/jexbroker.db" \
  --admin-password-file "$WORK/admin-password" --log "$WORK/broker.log" "${TLS_ARGS[@]}" \
  > "$WORK/broker.out" 2>&1 < /dev/null &
BROKER_PID=$!

PORT=""
for _ in $(seq 200); do   # 20 s at most
  if [ -s "$WORK/port" ]; then PORT="$(cat "$WORK/port")"; break; fi
  kill -0 "$BROKER_PID" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$PORT" ]; then
  say "jexbroker did not start:"
  cat "$WORK/broker.out" "$WORK/broker.log" 2>/dev/null | prefix jexbroker
  exit 1
fi
URL="$SCHEME://127.0.0.1:$PORT$SERVLET"
say "jexbroker $BROKER_PID listening on $URL"
say "database $WORK/jexbroker.db (new), administrator \"admin\" with a generated password"

FAILED=0
step_result() { # name status
  if [ "$2" -ne 0 ]; then say "$1 failed (exit status $2)"; FAILED=1; fi
}

# --- 2. the administrator ---------------------------------------------------
JEX_ADMIN_PASSWORD="$ADMIN_PASSWORD" JEX_USER_PASSWORD="$USER_PASSWORD" \
  "$EXAMPLES/admin" "$URL" admin "$CONSUMER" "$SERVICE" "$PROVIDER" 2>&1 | prefix admin
step_result admin "${PIPESTATUS[0]}"

# --- 3. provider and consumer -----------------------------------------------
if [ "$FAILED" = 0 ]; then
  mkfifo "$WORK/provider.out"
  prefix provider < "$WORK/provider.out" &
  PREFIX_PID=$!
  "$EXAMPLES/provider" --messages 1 --work-ms 300 --poll-ms 100 --password-file "$WORK/user-password" \
    "$URL" "$CONSUMER" "$SERVICE" "$PROVIDER" 3 "$SECONDS_LIMIT" > "$WORK/provider.out" 2>&1 &
  PROVIDER_PID=$!

  JEX_PASSWORD="$USER_PASSWORD" "$EXAMPLES/submit_job" --poll-ms 100 --accept \
    --name "Quarterly report" --name "Crème brûlée für Zoë" --name "Third job" \
    --message-to "$PROVIDER" --message "All three results received, thank you" \
    "$URL" "$CONSUMER" "$SERVICE" "$SECONDS_LIMIT" 2>&1 | prefix submit_job
  CONSUMER_STATUS=${PIPESTATUS[0]}
  step_result submit_job "$CONSUMER_STATUS"

  # The provider ends by itself once it has served three jobs and read the
  # message; when the consumer failed, there is nothing left to wait for.
  [ "$CONSUMER_STATUS" -ne 0 ] && kill -TERM "$PROVIDER_PID" 2>/dev/null
  wait "$PROVIDER_PID"
  PROVIDER_STATUS=$?
  PROVIDER_PID=""
  wait "$PREFIX_PID"
  PREFIX_PID=""
  step_result provider "$PROVIDER_STATUS"
fi

# --- 3b. the same through jex::Client: serve and consumer ---------------------
# serve reads the password from the file, consumer from the environment.
if [ "$FAILED" = 0 ]; then
  mkfifo "$WORK/serve.out"
  prefix serve < "$WORK/serve.out" &
  PREFIX_PID=$!
  JEX_PASSWORD_FILE="$WORK/user-password" "$EXAMPLES/serve" \
    "$URL" "$CONSUMER" "$SERVICE" "$PROVIDER" 2 "$SECONDS_LIMIT" > "$WORK/serve.out" 2>&1 &
  PROVIDER_PID=$!

  JEX_PASSWORD="$USER_PASSWORD" "$EXAMPLES/consumer" "$URL" "$CONSUMER" "$SERVICE" \
    "hello broker" "déjà vu" 2>&1 | prefix consumer
  CONSUMER_STATUS=${PIPESTATUS[0]}
  step_result consumer "$CONSUMER_STATUS"
  [ "$CONSUMER_STATUS" -ne 0 ] && kill -TERM "$PROVIDER_PID" 2>/dev/null
  wait "$PROVIDER_PID"
  PROVIDER_STATUS=$?
  PROVIDER_PID=""
  wait "$PREFIX_PID"
  PREFIX_PID=""
  step_result serve "$PROVIDER_STATUS"
fi

# --- 4. jexctl ----------------------------------------------------------------
if [ "$FAILED" = 0 ] && [ -x "$JEXCTL" ]; then
  export JEX_URL="$URL" JEX_USER="$CONSUMER"
  # The provider's command: the inputs arrive as JEX_IN_<NAME> (and as JSON
  # on its standard input), progress goes to standard error, the outputs
  # to standard output as JSON.
  cat > "$WORK/uppercase.sh" <<'SCRIPT'
#!/bin/sh
echo "progress 50 upper-casing" >&2
sleep 0.3
printf '{"result": "%s", "sum": %d}\n' "$(printf '%s' "$JEX_IN_TEXT" | tr '[:lower:]' '[:upper:]')" "$JEX_IN_COUNT"
SCRIPT
  chmod +x "$WORK/uppercase.sh"
  say "jexctl as $CONSUMER (JEX_URL, JEX_USER and the password in a file):"
  mkfifo "$WORK/jexctl-serve.out"
  prefix "jexctl serve" < "$WORK/jexctl-serve.out" &
  PREFIX_PID=$!
  # The provider was registered for the application "provider".
  "$JEXCTL" serve "$SERVICE" "$PROVIDER" --jobs 1 --poll-ms 100 --application provider \
    --password-file "$WORK/user-password" \
    -- "$WORK/uppercase.sh" > "$WORK/jexctl-serve.out" 2>&1 &
  SERVE_PID=$!
  for args in "ping" "jobs --limit 3" "submit $SERVICE text=shell count=3 --name From-the-shell --wait"; do
    echo "\$ jexctl $args" | prefix jexctl
    # shellcheck disable=SC2086
    "$JEXCTL" $args --password-file "$WORK/user-password" 2>&1 | prefix jexctl
    step_result "jexctl $args" "${PIPESTATUS[0]}"
  done
  [ "$FAILED" = 0 ] || kill -TERM "$SERVE_PID" 2>/dev/null
  wait "$SERVE_PID"
  step_result "jexctl serve" $?
  SERVE_PID=""
  wait "$PREFIX_PID"
  PREFIX_PID=""
fi

# --- 5. the end --------------------------------------------------------------
REQUESTS=$(grep -c ' method=' "$WORK/broker.log" 2>/dev/null)
NOT_OK=$(grep ' method=' "$WORK/broker.log" 2>/dev/null | grep -vc ' status=200 ')
say "the broker answered $REQUESTS requests ($NOT_OK not with HTTP 200)"
[ "$NOT_OK" = 0 ] || FAILED=1
ELAPSED=$(awk -v s="$START" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')

if [ "$FAILED" = 0 ] && [ "$KEEP" = 1 ]; then
  KEPT=1
  say "every step gave the expected result ($ELAPSED s)"
  say "jexbroker keeps running at $URL"
  [ "$TLS" = 1 ] && say "  its certificate is signed by the CA in $WORK/ca.pem (set JEX_CA_FILE to it for the examples)"
  say "  administrator \"admin\", password in $WORK/admin-password"
  say "  user \"$CONSUMER\", password in $WORK/user-password; service \"$SERVICE\", provider \"$PROVIDER\""
  say "  stop it with: kill $BROKER_PID && rm -rf $WORK"
  exit 0
fi

stop_broker
if [ "$STOPPED" = 0 ]; then
  say "jexbroker stopped"
else
  say "jexbroker ended with exit status $STOPPED"
  FAILED=1
fi
if [ "$FAILED" = 0 ]; then
  say "every step gave the expected result ($ELAPSED s)"
  exit 0
fi
say "FAILED; the end of the broker's log:"
tail -n 30 "$WORK/broker.log" | prefix jexbroker
exit 1
