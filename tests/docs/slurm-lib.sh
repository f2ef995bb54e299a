# shellcheck shell=bash disable=SC2154
# A one-node Slurm cluster of the test's own on this machine: munged, slurmctld and slurmd with a
# private configuration, key, state, spool, logs and ports under $work/slurm, as the current user
# (root's daemons run as root). Sourced after engines-lib.sh; the Slurm commands that follow see
# the cluster through SLURM_CONF.

# Starts the three daemons in the foreground of background jobs and waits until the node takes
# work. A port that another program took between its choice and the daemon's start makes the
# attempt fail; the next one takes other ports.
start_slurm() {
  local dir=$work/slurm attempt controller_port node_port
  mkdir -p "$dir/state" "$dir/spool"
  # munged insists that others may reach its socket's folder.
  chmod 755 "$work" "$dir"
  mungekey --create --keyfile="$dir/munge.key"
  "${daemon[@]}" munged --foreground --key-file="$dir/munge.key" \
    --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" \
    --seed-file="$dir/munged.seed" >"$dir/munged.out" 2>&1 &
  local munged=$!
  started "$munged"
  wait_until 30 "munged" "$munged" "$dir/munged.out" test -S "$dir/munge.socket"

  export SLURM_CONF=$dir/slurm.conf
  for attempt in 1 2 3 4 5; do
    free_port controller_port
    free_port node_port
    write_slurm_conf "$dir" "$controller_port" "$node_port"
    "${daemon[@]}" slurmctld -D -i >"$dir/slurmctld.out" 2>&1 &
    slurmctld_pid=$!
    started "$slurmctld_pid"
    "${daemon[@]}" slurmd -D -N localhost >"$dir/slurmd.out" 2>&1 &
    slurmd_pid=$!
    started "$slurmd_pid"
    if node_idle_or_gone; then
      return 0
    fi
    kill "$slurmctld_pid" "$slurmd_pid" 2>/dev/null || true
    wait "$slurmctld_pid" "$slurmd_pid" 2>/dev/null || true
    echo "Slurm did not start (attempt $attempt); trying other ports" >&2
    tail -n 5 "$dir/slurmctld.out" "$dir/slurmd.out" >&2 || true
  done
  fail "Slurm did not start"
}

# Waits (at most two minutes) until the node is idle: true; false when a daemon ended first.
node_idle_or_gone() {
  local deadline=$((SECONDS + 120))
  while ((SECONDS < deadline)); do
    kill -0 "$slurmctld_pid" 2>/dev/null && kill -0 "$slurmd_pid" 2>/dev/null || return 1
    [[ $(sinfo -h -n localhost -o %T 2>/dev/null) == idle ]] && return 0
    sleep 0.2
  done
  return 1
}

# The node is this machine as slurmd sees it (CPUs, sockets, memory), named localhost on the
# loopback address. No cgroups: processes are tracked through /proc and tasks are not bound. A
# requeued task waits as long as a credential lives before it starts again: 10 s here (120 as
# Slurm comes), which is still ample for a launch on this one node.
write_slurm_conf() {  # write_slurm_conf DIR CONTROLLER_PORT NODE_PORT
  local dir=$1 user node
  user=$(id -un)
  node=$(slurmd -C | sed -n 's/^NodeName=[^ ]*/NodeName=localhost NodeAddr=127.0.0.1/p')
  : >"$dir/plugstack.conf"
  cat >"$dir/slurm.conf" <<EOF
ClusterName=imageproc-test
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=$2
SlurmdPort=$3
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge.socket,cred_expire=10
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
PlugStackConfig=$dir/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
MinJobAge=3600
SchedulerParameters=sched_min_interval=100000,batch_sched_delay=0
$node
PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
}

# Waits until job JOB has left the queue (at most SECONDS), then prints one line per array task:
# its index, state and exit code, such as "3 COMPLETED 0:0".
wait_job() {  # wait_job JOB SECONDS
  local job=$1 deadline=$((SECONDS + $2))
  while [[ -n $(squeue -h -j "$job" -o %i 2>/dev/null) ]]; do
    ((SECONDS < deadline)) || fail "job $job not done within $2 s: $(squeue -j "$job")"
    kill -0 "$slurmctld_pid" 2>/dev/null || fail "slurmctld ended during job $job"
    sleep 0.2
  done
  scontrol -o show job "$job" |
    sed -nE 's/.* ArrayTaskId=([0-9]+) .* JobState=([A-Z_]+) .* ExitCode=([0-9:]+) .*/\1 \2 \3/p' |
    sort -n
}

# Cancels what is still queued or running on the test's cluster, then ends every process the
# test started (its daemons, their job steps and the jobs' own processes).
stop_slurm() {
  if [[ -n ${SLURM_CONF:-} && -n ${slurmctld_pid:-} ]] && kill -0 "$slurmctld_pid" 2>/dev/null; then
    timeout 20 scancel --quiet --user="$(id -un)" 2>/dev/null || true
  fi
  stop_ours
}
