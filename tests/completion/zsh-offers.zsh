#!/usr/bin/zsh -f
# Prints what zsh's completion offers for each line read from standard input, as an interactive
# zsh computes it when Tab is pressed after that line: the completion functions of FUNCTION_DIR
# first in fpath, compinit, and compadd wrapped to print each match it adds. The offers of a
# line are printed on one line, sorted and separated by spaces.
# Usage: zsh-offers.zsh FUNCTION_DIR <LINES
zmodload zsh/zpty || exit 1
setup=$(mktemp)
trap 'rm -f $setup' EXIT
cat >$setup <<SETUP
setopt no_beep
bindkey -e
fpath=(${(q)1} \$fpath)
autoload -Uz compinit && compinit -u -D
compadd() {
  local word
  # Calls that only ask which words match add nothing: passed through.
  for word in "\${@[1,(i)(-|--)]}"; do
    if [[ \$word == -[[:alpha:]]#[OAD]* ]]; then
      builtin compadd "\$@"
      return
    fi
  done
  local -a __hits
  builtin compadd -O __hits "\$@"
  (( \$#__hits )) && print -rl -- "<HIT>"\${^__hits}
  builtin compadd "\$@"
}
_offers_end() { print -r -- '<END>' }
_offers() { comppostfuncs=(_offers_end); _main_complete }
zle -C offers complete-word _offers
bindkey '^I' offers
print -r -- '<READY>'
SETUP
zpty z zsh -f -i
zpty -w z "source ${(q)setup}"
zpty -r z output '*<READY>*' || exit 1
while IFS= read -r line; do
  zpty -w -n z "$line"$'\t'
  zpty -r z output '*<END>*' || exit 1
  hits=()
  for row in "${(@f)output}"; do
    [[ $row == *'<HIT>'* ]] && hits+=("${(Q)${row#*<HIT>}%%$'\r'*}")
  done
  print -r -- "${(j: :)${(@ou)hits}}"
  # Ctrl-U: the line is emptied for the next one.
  zpty -w -n z $'\C-u'
done
zpty -d z
