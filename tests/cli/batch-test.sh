#!/usr/bin/env bash
# The batch as a user meets it, one case per run: batch-test.sh CASE IMAGEPROC_CLI
#   jobs       every command gives the same bytes, messages and status with -j 1 and -j 7
#   shards     every shard together writes exactly what one whole run writes, each file once
#   resume     --skip-existing leaves what is there and makes only what is missing
#   pipes      standard input and output, lists from standard input, a terminal refused
#   lists      a piped list with no $TMPDIR for its copy, and a list with no line ends
#   progress   the progress line on a terminal, the summary alone elsewhere, --quiet
#   interrupt  Ctrl-C mid-batch: status 130, outputs whole, no temporary file; then resumed
#   terminate  the same for SIGTERM (status 143), and hangup for SIGHUP (129)
#   waits      Ctrl-C while the batch waits on a FIFO or a pipe: status 130 at once, nothing left
set -euo pipefail
source "$(dirname "$0")/batch-lib.sh"
start_case "$@"

case_jobs() {
  make_corpus 24
  "$cli" --save-filter mean.flr
  printf '"5"\r\n"3"\r\n"-20"\r\n' >short.flr
  local -a sessions=(smooth sharpen emboss diffuse pixelize solarize "custom=mean.flr"
                     "diffuse pixelize smooth pixelize" "custom=short.flr emboss")
  local i=0 session
  for session in "${sessions[@]}"; do
    i=$((i + 1))
    # shellcheck disable=SC2086
    run one --inputs-from corpus.list --output-dir "one$i" -j 1 $session
    # shellcheck disable=SC2086
    run many --inputs-from corpus.list --output-dir "many$i" -j 7 $session
    same_tree "one$i" "many$i"
    cmp -s one.status many.status || fail "$session: status $(<one.status) and $(<many.status)"
    [[ $(<one.status) == 1 ]] || fail "$session: the refused pictures did not give status 1"
    diff <(steady one.err) <(steady many.err) >/dev/null || fail "$session: messages differ"
    grep -q "^imageproc-cli: corpus/notes.bmp: " one.err || fail "$session: no error line"
  done
  for format in png jpeg; do
    run one corpus/p*.png corpus/j*.jpg --output-dir "one-$format" --format "$format" -j 1 diffuse
    run many corpus/p*.png corpus/j*.jpg --output-dir "many-$format" --format "$format" diffuse
    same_tree "one-$format" "many-$format"
  done
}

case_shards() {
  make_corpus 12
  # A list as users make them: an empty line, a missing file, a folder, and a later input whose
  # output name an earlier one took.
  { head -n 20 corpus.list; echo; echo missing.jpg; echo corpus; tail -n +21 corpus.list
    echo corpus/p3.png; } >list
  run whole --inputs-from list --output-dir whole smooth
  [[ $(<whole.status) == 1 ]] || fail "the bad lines did not give status 1"
  grep -q "^imageproc-cli: list:21: an empty line" whole.err || fail "empty line not reported"
  # A missing file or a folder is named as any input is, not by its line.
  grep -q "^imageproc-cli: missing.jpg: No such file or directory$" whole.err ||
    fail "the missing file: $(<whole.err)"
  grep -q "^imageproc-cli: corpus: The file is a folder, not a picture$" whole.err ||
    fail "the folder: $(<whole.err)"
  grep -q "^imageproc-cli: corpus/p3.png: an earlier input has the same output; not written over$" \
    whole.err || fail "the taken name was not reported"
  for n in 1 3 4; do
    rm -rf part*
    for ((k = 0; k < n; k++)); do
      run "part$k" --inputs-from list --output-dir "parts$n/$k" --shard "$k/$n" -j 2 smooth
    done
    mkdir "union$n"
    for ((k = 0; k < n; k++)); do
      for file in "parts$n/$k"/*; do
        [[ -e "union$n/${file##*/}" ]] && fail "${file##*/} written by two shards"
        cp "$file" "union$n/"
      done
    done
    # The outputs folder is named in the messages; compare the rest.
    diff <(grep -h '^imageproc-cli' whole.err | sed 's| whole/| OUT/|' | sort) \
      <(grep -h '^imageproc-cli' part*.err | sed -E 's| parts[0-9]+/[0-9]+/| OUT/|' | sort) \
      >/dev/null || fail "$n shards report other errors than one whole run"
    same_tree whole "union$n"
  done
}

case_resume() {
  make_corpus 10
  run first --inputs-from corpus.list --output-dir out pixelize
  cp -r out reference
  local total kept
  total=$(ls out | wc -l)
  rm out/p*.bmp out/g1*.bmp
  echo "a file of the user's" >out/b2.bmp
  kept=$(ls out | wc -l)
  run second --inputs-from corpus.list --output-dir out --skip-existing --verbose pixelize
  [[ $(<second.status) == 1 ]] || fail "the refused pictures did not give status 1"
  [[ $(<out/b2.bmp) == "a file of the user's" ]] || fail "an existing output was replaced"
  cp reference/b2.bmp out/b2.bmp
  same_tree reference out
  grep -Eq "^$(wc -l <corpus.list) pictures: $((total - kept)) saved, $kept skipped, 2 refused, 0 failed" \
    second.err || fail "summary: $(tail -n 1 second.err)"
}

case_pipes() {
  make_corpus 3
  "$cli" corpus/j1.jpg -o file.bmp smooth 2>/dev/null
  cat corpus/j1.jpg | "$cli" - -o - smooth >piped.bmp 2>err
  cmp -s file.bmp piped.bmp || fail "standard input to standard output differs from the files"
  [[ ! -s err ]] || fail "a run that succeeded said: $(<err)"
  cat corpus/j1.jpg | "$cli" - -o - --verbose smooth >piped.bmp 2>err
  [[ $(<err) =~ ^Processing\ completed\ in\ [0-9]*\.[0-9]{3}$ ]] || fail "messages: $(<err)"
  "$cli" --save-filter - >first.flr 2>err
  [[ ! -e - && ! -s err ]] || fail "--save-filter - wrote a file named - or said: $(<err)"
  "$cli" --save-filter saved.flr
  cmp -s first.flr saved.flr || fail "--save-filter - wrote other bytes than to a file"
  "$cli" --input - --output - --format png emboss <corpus/g2.gif >piped.png 2>/dev/null
  "$cli" corpus/g2.gif -o file.png emboss 2>/dev/null
  cmp -s file.png piped.png || fail "--format png to standard output"
  printf 'corpus/p1.png\ncorpus/b2.bmp\n' | "$cli" --inputs-from - --output-dir listed -q smooth
  find corpus -name 'p*.png' -print0 | "$cli" --inputs-from - --null --output-dir nul -q solarize
  [[ $(ls listed | tr '\n' ' ') == "b2.bmp p1.bmp " ]] || fail "list from standard input"
  [[ $(ls nul | wc -l) == 3 ]] || fail "NUL-separated list from standard input"
  local status=0
  echo "not a picture" | "$cli" - -o bad.bmp smooth 2>err || status=$?
  [[ $status == 1 && ! -e bad.bmp ]] || fail "a bad picture on standard input: $status"
  grep -q "^imageproc-cli: standard input: " err || fail "error line for standard input: $(<err)"
  # A reader that goes away before the picture (more than a pipe holds) is written: the program
  # ends silently, killed by SIGPIPE as the tools of a pipeline are; started with SIGPIPE
  # ignored, it reports the write error as they do then.
  convert -seed 5 -size 300x300 plasma:fractal large.bmp
  set +o pipefail
  "$cli" large.bmp -o - smooth 2>err | head -c1 >/dev/null
  status=${PIPESTATUS[0]}
  [[ $status == 141 && ! -s err ]] || fail "a closed pipe: status $status, $(<err)"
  (trap '' PIPE && "$cli" large.bmp -o - smooth 2>err | head -c1 >/dev/null
    echo "${PIPESTATUS[0]}" >ignored.status)
  set -o pipefail
  [[ $(<ignored.status) == 1 ]] || fail "a closed pipe, SIGPIPE ignored: $(<ignored.status)"
  grep -q "^imageproc-cli: standard output: Broken pipe$" err ||
    fail "a closed pipe, SIGPIPE ignored: $(<err)"
  # Outputs that cannot be written: reported on their line, the others go on.
  status=0
  "$cli" corpus/j1.jpg -o file.bmp/x.png smooth 2>err || status=$?
  [[ $status == 1 ]] || fail "an output under a file: status $status"
  grep -q "^imageproc-cli: file.bmp/x.png: Not a directory$" err ||
    fail "an output under a file: $(<err)"
  mkdir -p blocked/p2.bmp
  status=0
  "$cli" corpus/p1.png corpus/p2.png corpus/p3.png --output-dir blocked -q smooth 2>err || status=$?
  [[ $status == 1 && -f blocked/p1.bmp && -f blocked/p3.bmp ]] || fail "a blocked output"
  grep -q "^imageproc-cli: blocked/p2.bmp: Is a directory$" err ||
    fail "a blocked output: $(<err)"
  # Standard output on a terminal is refused before any picture is read.
  status=0
  script -qec "'$cli' corpus/j1.jpg -o - smooth" /dev/null >tty.out || status=$?
  [[ $status == 2 ]] || fail "a picture to a terminal: status $status"
  grep -q "will not write a picture to a terminal" tty.out || fail "no reason: $(<tty.out)"
  # So is a picture from standard input when that is a terminal: nothing would end the wait.
  for input in "-" "--input -"; do
    status=0
    script -qec "'$cli' $input -o tty-in.bmp smooth" /dev/null </dev/null >tty.out || status=$?
    [[ $status == 2 && ! -e tty-in.bmp ]] || fail "a picture from a terminal ($input): status $status"
    grep -q "will not read a picture from a terminal" tty.out || fail "no reason: $(<tty.out)"
  done
}

case_lists() {
  make_corpus 3
  { cat corpus.list; echo corpus/p1.png; } >list
  cat list | run control --inputs-from - --output-dir control smooth
  [[ $(grep -c "an earlier input has the same output" control.err) == 1 ]] ||
    fail "the name given twice: $(<control.err)"
  # No copy of a piped list in $TMPDIR: it is kept in memory, which is said once, and the run
  # refuses and writes what it does with one.
  local tmp status
  for tmp in "$work/missing" "$work/list"; do
    cat list | TMPDIR=$tmp run memory --inputs-from - --output-dir memory smooth
    [[ $(grep -c '^imageproc-cli: standard input: warning: no copy of it can be kept in \$TMPDIR' \
      memory.err) == 1 ]] || fail "TMPDIR=$tmp: $(<memory.err)"
    diff <(steady control.err) <(grep -v '\$TMPDIR' memory.err | steady /dev/stdin) >/dev/null ||
      fail "TMPDIR=$tmp: other messages than with a copy: $(<memory.err)"
    cmp -s control.status memory.status || fail "TMPDIR=$tmp: status $(<memory.status)"
    same_tree control memory
    rm -r memory
  done
  # A device with no line end: refused once a line is longer than a name can be, not copied on.
  status=0
  timeout 60 "$cli" --inputs-from /dev/zero --output-dir zero smooth 2>err || status=$?
  [[ $status == 1 ]] || fail "/dev/zero as a list: status $status"
  grep -q '^imageproc-cli: /dev/zero: a line longer than 65536 bytes; the list is read no further$' \
    err || fail "/dev/zero as a list: $(<err)"
}

case_progress() {
  make_corpus 20
  local -a inputs
  mapfile -t inputs < <(grep -v -e notes -e cut corpus.list)
  script -qfec "'$cli' -j 2 --output-dir tty ${inputs[*]} missing.bmp smooth diffuse" \
    /dev/null >tty.out || true
  # The progress line: redrawn in place, with done/total, rate, time left, refusals and failures.
  grep -aEq $'\r\033\\[K[0-9]+/81 pictures, [0-9]+\\.[0-9]/s, ([0-9]+ (s|min)[^,]*left, )?[01] refused, 0 failed' \
    tty.out || fail "no progress line: $(tr '\r\033' '^~' <tty.out | tail -c 300)"
  # At the end it is gone, replaced by the summary: what the last line shows after its last
  # return to the first column, the line cleared.
  local last
  last=$(tail -n 1 tty.out | tr -d '\n' | sed $'s/\r$//' | awk -F'\r' '{print $NF}' |
    sed $'s/^\033\\[K//')
  [[ $last =~ ^81\ pictures:\ 80\ saved,\ 1\ refused,\ 0\ failed,\ [0-9]+\.[0-9]\ s$ ]] ||
    fail "the run does not end with its summary: $(tail -c 200 tty.out | tr '\r\033' '^~')"
  local draws seconds
  draws=$(grep -ao $'\r\033\\[K[0-9]*/81 pictures' tty.out | wc -l)
  seconds=$(grep -aEo '81 pictures: .*, [0-9]+\.[0-9] s' tty.out | grep -Eo '[0-9]+\.[0-9] s$' | tr -d ' s')
  awk -v d="$draws" -v s="$seconds" 'BEGIN { exit !(d <= 10 * s + 2) }' ||
    fail "$draws redraws in $seconds s"
  # One large picture: the line follows its bands.
  convert -seed 3 -size 3000x2000 plasma:fractal large.jpg
  script -qfec "'$cli' large.jpg -o large.png smooth" /dev/null >large.out || true
  grep -aEq $'\r\033\\[K0/1 picture, .*, 0\\.[0-9]{2} of a picture under way' large.out ||
    fail "no progress line for one large picture: $(tr '\r\033' '^~' <large.out | tail -c 300)"
  # Not on a terminal: nothing at all; with --verbose the summary as the last line.
  "$cli" -j 2 --output-dir plain "${inputs[@]}" smooth 2>plain.err
  [[ ! -s plain.err ]] || fail "a batch that succeeded said: $(tr '\r' '^' <plain.err | head -3)"
  "$cli" -j 2 --output-dir told -v "${inputs[@]}" smooth 2>told.err
  ! grep -q $'\r' told.err || fail "a progress line off the terminal"
  [[ $(tail -n 1 told.err) =~ ^80\ pictures:\ 80\ saved,\ 0\ refused,\ 0\ failed,\ [0-9]+\.[0-9]\ s$ ]] ||
    fail "summary: $(tail -n 1 told.err)"
  # --quiet on a terminal: only the errors.
  script -qfec "'$cli' -q --output-dir quiet ${inputs[*]} missing.bmp smooth" /dev/null >quiet.out ||
    true
  [[ $(tr -d '\r' <quiet.out) == "imageproc-cli: missing.bmp: No such file or directory" ]] ||
    fail "--quiet printed: $(tr '\r\033' '^~' <quiet.out)"
}

# A batch of 1500 pictures stopped by the signal once 20 outputs are there: it must end by
# itself with the status (not be killed by the signal), every output whole, no temporary file.
stop_mid_batch() {
  local signal=$1 expected=$2
  mkdir corpus
  convert -seed 7 -size 300x300 plasma:fractal corpus/base.bmp
  local i
  for ((i = 0; i < 1500; i++)); do ln corpus/base.bmp "corpus/n$i.bmp"; done
  "$cli" corpus/base.bmp -o reference.bmp smooth emboss 2>/dev/null
  (cd corpus && ls n*.bmp) | sed 's|^|corpus/|' >list
  set -m  # the batch in its own process group, with SIGINT not ignored as for background jobs
  # perl tells an exit from a death by a signal, which a shell reports alike.
  perl -e 'my $pid = fork // die; if (!$pid) { exec @ARGV or exit 127 }
    open my $f, ">", "batch.pid" or die; print $f "$pid\n"; close $f; waitpid($pid, 0);
    print(($? & 127) ? "killed by signal " . ($? & 127) : "status " . ($? >> 8), "\n")' \
    "$cli" --inputs-from list --output-dir out -j 2 -q smooth emboss >ended &
  local wrapper=$! waited=0
  while (($(ls out 2>/dev/null | wc -l) < 20 && waited < 600)); do
    sleep 0.01
    waited=$((waited + 1))
  done
  kill "-$signal" "$(<batch.pid)"
  wait "$wrapper"
  set +m
  [[ $(<ended) == "status $expected" ]] || fail "SIG$signal mid-batch: $(<ended)"
  written=$(ls out | wc -l)
  ((written < 1500)) || fail "the batch ended before SIG$signal could stop it"
  local strays
  strays=$(find out -mindepth 1 ! -name 'n*.bmp')
  [[ -z $strays ]] || fail "left behind: $strays"
  for file in out/*; do cmp -s "$file" reference.bmp || fail "$file is not whole"; done
}

case_interrupt() {
  local written
  stop_mid_batch INT 130
  "$cli" --inputs-from list --output-dir out -j 2 --skip-existing -v smooth emboss 2>resume.err
  [[ $(ls out | wc -l) == 1500 ]] || fail "the resumed batch did not finish it"
  grep -q "^1500 pictures: $((1500 - written)) saved, $written skipped, 0 refused, 0 failed" resume.err ||
    fail "resume summary: $(tail -n 1 resume.err)"
  for file in out/*; do cmp -s "$file" reference.bmp || fail "$file is not whole"; done
}

# Slurm and Kubernetes stop a task with SIGTERM; a closed terminal sends SIGHUP.
case_terminate() {
  local written
  stop_mid_batch TERM 143
}

case_hangup() {
  local written
  stop_mid_batch HUP 129
}

# Starts the command in the background (its standard output to the descriptor $wait_stdout),
# lets it settle into its wait, sends SIGINT, and checks that it ends with 130 within two
# seconds, leaving nothing in out/.
stops_at_once() {
  local what=$1
  shift
  mkdir -p out
  "$@" >&"${wait_stdout:-1}" 2>wait.err &
  local pid=$! status=0 waited=0
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "$what: ended before the signal: $(<wait.err)"
  kill -INT "$pid"
  while kill -0 "$pid" 2>/dev/null && ((waited < 200)); do
    sleep 0.01
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" || true
    fail "$what: still running 2 s after SIGINT"
  fi
  wait "$pid" || status=$?
  [[ $status == 130 ]] || fail "$what: status $status after SIGINT: $(<wait.err)"
  [[ -z $(ls -A out) ]] || fail "$what: left behind: $(ls -A out)"
  rm -rf out
}

case_waits() {
  convert -seed 3 -size 300x300 plasma:fractal picture.bmp
  "$cli" --save-filter mean.flr
  mkfifo fifo
  set -m  # each in its own process group, with SIGINT not ignored as for background jobs
  stops_at_once "a FIFO as the picture" "$cli" fifo -o out/a.bmp smooth
  stops_at_once "a FIFO as the filter file" "$cli" picture.bmp -o out/a.bmp custom=fifo
  printf 'fifo\npicture.bmp\n' >list
  stops_at_once "a FIFO in the list" "$cli" --inputs-from list --output-dir out -j 1 smooth
  stops_at_once "a FIFO as the list" "$cli" --inputs-from fifo --output-dir out smooth
  # A reader that never reads: the FIFO held open for reading and writing by the shell, and a
  # pipe whose reading end a sleeping process holds.
  exec 3<>fifo
  stops_at_once "a FIFO output nobody reads" "$cli" picture.bmp -o fifo smooth
  exec 3>&-
  local sleeper
  exec {wait_stdout}> >(exec sleep 60)
  sleeper=$!
  stops_at_once "standard output into a pipe nobody reads" "$cli" picture.bmp -o - smooth
  exec {wait_stdout}>&-
  kill "$sleeper"
  set +m
}

"case_$case_name"
echo "ok: $case_name"
