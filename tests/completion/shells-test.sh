#!/usr/bin/env bash
# The zsh and fish completions of imageproc-cli, each loaded as its shell loads it (zsh from a
# folder of its fpath through compinit, in an interactive zsh; fish with `complete -C`), over a
# folder of fixtures: what each offers for partial lines, and that the options and commands are
# those --help lists.
#
# Usage: shells-test.sh ZSH_FUNCTION_DIR FISH_COMPLETION IMAGEPROC_CLI
# ZSH_FUNCTION_DIR holds _imageproc-cli.
set -euo pipefail
zsh_dir=$(realpath "$1")
fish_file=$(realpath "$2")
cli=$(realpath "$3")
here=$(realpath "$(dirname "$0")")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
for shell in zsh fish; do
  command -v "$shell" >/dev/null || "$here/../../scripts/install-deps.sh" --only zsh fish >&2
done

# shellcheck source-path=SCRIPTDIR source=completion-lib.sh
source "$here/completion-lib.sh"
enter_completion_fixtures

# Each case: what is typed after "imageproc-cli ", the offers expected (sorted, by spaces, a folder
# without its slash, a word with '=' whole), then SHELL:OFFERS for a shell whose offers differ:
# zsh offers every file when none has a picture's extension, as its _files does for every
# command; fish offers the words that hold the letters typed when none starts with them.
cases=$(
  cat <<'CASES'
--fo;--format
--output;--output --output-dir
--format ;bmp jpeg png
--format j;jpeg
--format=p;--format=png
--format=;--format=bmp --format=jpeg --format=png
--quality ;
-j ;
p;photo.JPG pic.png pixelize
s;sample.gif scan.jpeg sharpen shots smooth solarize sub
n;;zsh:notes.txt;fish:sharpen
o;old.Bmp
my;my photo.bmp
x.bmp s;sample.gif scan.jpeg sharpen shots smooth solarize sub
x.bmp smooth s;sharpen smooth solarize
x.bmp custom=e.flr p;pixelize
x.bmp -o y.bmp emboss ;custom= diffuse emboss pixelize sharpen smooth solarize
x.bmp custom=;custom=edge.flr custom=mean.FLR custom=shots custom=sub
x.bmp custom=m;custom=mean.FLR
c;custom=
--input s;sample.gif scan.jpeg shots sub
--input=p;--input=photo.JPG --input=pic.png
--output-dir ;shots sub
--output-dir=s;--output-dir=shots --output-dir=sub
--base ;shots sub
--output-dir out --base s;shots sub
-o n;notes.txt
--inputs-from sh;sharp.txt shots
-q x.bmp --output-dir out p;photo.JPG pic.png pixelize
-;OPTIONS
x.bmp smooth ;COMMANDS
CASES
)
# The options and the commands --help lists, as the last two cases expect them.
options=$(help_options "$cli" | paste -sd ' ')
commands=$(help_commands "$cli" | paste -sd ' ')
[[ -n $options && -n $commands ]] || fail "--help lists no options or no commands"

# Offers of the shells, one line for each case, in the cases' order.
mapfile -t typed < <(cut -d';' -f1 <<<"$cases")
fish_offers() {
  local text
  for text in "${typed[@]}"; do
    # shellcheck disable=SC2016  # fish expands its own arguments
    fish -N -c 'source $argv[1]; complete -C "imageproc-cli $argv[2]"' -- "$fish_file" "$text" |
      cut -f1 | sed 's|/$||' | LC_ALL=C sort | paste -sd ' '
  done
}
# zsh completes the part after '=' only: the part before is put back.
zsh_offers() {
  local text word prefix offers
  printf 'imageproc-cli %s\n' "${typed[@]}" | timeout 120 "$here/zsh-offers.zsh" "$zsh_dir" |
    while IFS= read -r offers; do
      text=${typed[0]}
      typed=("${typed[@]:1}")
      word=${text##* }
      prefix=""
      [[ $word == *=* ]] && prefix=${word%%=*}=
      read -ra words <<<"$offers"
      ((${#words[@]} == 0)) || printf -- "$prefix%s\n" "${words[@]}" | LC_ALL=C sort | paste -sd ' '
      ((${#words[@]} > 0)) || echo
    done
}

for shell in fish zsh; do
  mapfile -t got < <("${shell}_offers")
  [[ ${#got[@]} == "${#typed[@]}" ]] || fail "$shell gave ${#got[@]} answers for ${#typed[@]} lines"
  i=0
  while IFS=';' read -r text expected others; do
    IFS=';' read -ra others <<<"$others"
    for other in "${others[@]}"; do
      [[ $other == "$shell:"* ]] && expected=${other#*:}
    done
    [[ $expected == OPTIONS ]] && expected=$options
    [[ $expected == COMMANDS ]] && expected=$commands
    [[ ${got[i]:-} == "$expected" ]] ||
      fail "$shell: imageproc-cli $text<Tab> offers '${got[i]:-}', not '$expected'"
    i=$((i + 1))
  done <<<"$cases"
done
((failures == 0)) || exit 1
echo "zsh and fish offer what they should for $i lines; their options and commands are --help's"
