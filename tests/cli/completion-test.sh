#!/usr/bin/env bash
# The bash completion of imageproc-cli, sourced into a plain bash and run as bash runs it, with
# COMP_WORDS and COMP_CWORD set: what it offers for partial words over a folder of fixtures, and
# that its options and commands are those --help lists.
#
# Usage: completion-test.sh COMPLETION_FILE IMAGEPROC_CLI
set -euo pipefail
completion=$1
cli=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# shellcheck source-path=SCRIPTDIR source=../completion/completion-lib.sh
source "$(dirname "$0")/../completion/completion-lib.sh"
enter_completion_fixtures

# shellcheck source=/dev/null
source "$completion"
[[ "$(complete -p imageproc-cli)" == "complete -F _imageproc_cli imageproc-cli" ]] ||
  fail "complete -p imageproc-cli: $(complete -p imageproc-cli 2>&1)"

# The offers for the line's words, the last one being completed, sorted, one a line.
offers() {
  COMP_WORDS=(imageproc-cli "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _imageproc_cli
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# Each case: the words after imageproc-cli, separated by '|', then the offers expected, by spaces.
# '=' is a word of its own, as bash splits "--format=p".
while IFS=';' read -r line expected; do
  # The '.' keeps a last empty word, the one completed after a space.
  IFS='|' read -r -a words <<<"$line|."
  unset 'words[-1]'
  got=$(offers "${words[@]}" | paste -sd ' ')
  [[ $got == "$expected" ]] || fail "imageproc-cli ${words[*]}: offers '$got', not '$expected'"
done <<'CASES'
--fo;--format
--output;--output --output-dir
-;--base --desktop-limit --format --help --input --inputs-from --jobs --max-pixels --null --output --output-dir --parents --quality --quiet --save-filter --shard --skip-existing --verbose --version -h -j -o -q -v
--pa;--parents
--base|s;shots sub
--base|=|s;shots sub
--format|;bmp jpeg png
--format|j;jpeg
--format|=|p;png
--format|=;bmp jpeg png
--format=p;--format=png
--quality|;
-j|;
p;photo.JPG pic.png pixelize
s;sample.gif scan.jpeg sharpen shots smooth solarize sub
n;
o;old.Bmp
my;my photo.bmp
x.bmp|s;sample.gif scan.jpeg sharpen shots smooth solarize sub
x.bmp|smooth|s;sharpen smooth solarize
x.bmp|custom|=|e.flr|p;pixelize
x.bmp|-o|y.bmp|emboss|;custom= diffuse emboss pixelize sharpen smooth solarize
x.bmp|custom|=;edge.flr mean.FLR shots sub
x.bmp|custom|=|m;mean.FLR
x.bmp|custom=e;custom=edge.flr
c;custom=
--input|s;sample.gif scan.jpeg shots sub
--input|=|p;photo.JPG pic.png
--output-dir|;shots sub
--output-dir|=|s;shots sub
-o|n;notes.txt
--inputs-from|sh;sharp.txt shots
-q|x.bmp|--output-dir|out|p;photo.JPG pic.png pixelize
CASES

# The options and commands --help lists are the ones offered, and no others.
listed=$(help_options "$cli")
[[ -n $listed ]] || fail "--help lists no options"
[[ "$(offers -)" == "$listed" ]] || fail "options differ from --help's: $(diff <(echo "$listed") <(offers -))"
commands=$(help_commands "$cli")
[[ -n $commands ]] || fail "--help lists no commands"
[[ "$(offers x.bmp smooth '')" == "$commands" ]] ||
  fail "commands differ from --help's: $(diff <(echo "$commands") <(offers x.bmp smooth ''))"

((failures == 0)) || exit 1
echo "bash completes imageproc-cli's options, values, commands and files"
