# shellcheck shell=bash disable=SC2154
# An sshd of the test's own on the loopback address: its own configuration, host key, user key,
# log and a free port under $work/ssh, logins as the current user with that key only. The
# system's sshd and its configuration are left alone. Sourced after engines-lib.sh.
#
# After start_sshd: $ssh_port is the port, $ssh_config a client configuration that trusts only
# that host key and offers only that user key (with the alias "alpha" for the server), and the
# sessions' PATH starts with $work/bin.

start_sshd() {
  local dir=$work/ssh attempt user sshd
  user=$(id -un)
  sshd=$(command -v sshd || echo /usr/sbin/sshd)
  mkdir -p "$dir"
  ssh-keygen -q -t ed25519 -N '' -C "imageproc test host" -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -C "imageproc test user" -f "$dir/user_key"
  cp "$dir/user_key.pub" "$dir/authorized_keys"
  # sshd started by root separates privileges into this folder, which the system's sshd service
  # makes at its start; a machine that never ran that service has none.
  if [[ $(id -u) -eq 0 && ! -d /run/sshd ]]; then
    mkdir -m 0755 /run/sshd
  fi
  ssh_config=$dir/config
  for attempt in 1 2 3 4 5; do
    free_port ssh_port
    cat >"$dir/sshd_config" <<EOF
ListenAddress 127.0.0.1:$ssh_port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
AllowUsers $user
PermitRootLogin prohibit-password
PrintMotd no
SetEnv PATH=$work/bin:/usr/local/bin:/usr/bin:/bin IMAGEPROC_TEST_RUN=$work
LogLevel VERBOSE
EOF
    cat >"$ssh_config" <<EOF
Host alpha
  HostName 127.0.0.1
  Port $ssh_port
Host *
  User $user
  IdentityFile $dir/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $dir/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 20
  LogLevel ERROR
EOF
    echo "[127.0.0.1]:$ssh_port $(cat "$dir/host_key.pub")" >"$dir/known_hosts"
    "${daemon[@]}" "$sshd" -D -e -f "$dir/sshd_config" 2>"$dir/sshd.log" &
    sshd_pid=$!
    started "$sshd_pid"
    local deadline=$((SECONDS + 60))
    while kill -0 "$sshd_pid" 2>/dev/null && ! listening "$ssh_port" && ((SECONDS < deadline)); do
      sleep 0.1
    done
    if listening "$ssh_port" && ssh -F "$ssh_config" alpha true; then
      return 0
    fi
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" 2>/dev/null || true
    echo "sshd did not start (attempt $attempt); trying another port" >&2
    tail -n 5 "$dir/sshd.log" >&2 || true
  done
  fail "sshd did not start"
}
