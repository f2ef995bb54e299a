# Bash completion for imageproc-cli: its options, the values of --format, the commands (custom=
# followed by a filter file), picture files for the inputs and folders for --output-dir and
# --base. Plain compgen only, so that it needs nothing from the bash-completion package.

_imageproc_cli_commands="smooth sharpen emboss diffuse pixelize solarize"
_imageproc_cli_options="-h --help --version --input --inputs-from --null --max-pixels
  --desktop-limit -o --output --output-dir --parents --base --format --quality --skip-existing -j --jobs --shard
  -q --quiet -v --verbose --save-filter"
# Whether OPTION takes a value, in the next word or after '='.
_imageproc_cli_takes_value() {
  case $1 in
    --input | --inputs-from | --max-pixels | -o | --output | --output-dir | --base | --format | \
      --quality | -j | --jobs | --shard | --save-filter) return 0 ;;
  esac
  return 1
}

# Adds to COMPREPLY, each after PREFIX, the folders starting with WORD and the files whose
# extension, in any case, is one of EXTENSION (every file when none is given).
_imageproc_cli_files() {
  local prefix=$1 word=$2 name extension
  shift 2
  while IFS= read -r name; do
    if [[ -d $name || $# -eq 0 ]]; then
      COMPREPLY+=("$prefix$name")
      continue
    fi
    for extension; do
      if [[ ${name,,} == *."$extension" ]]; then
        COMPREPLY+=("$prefix$name")
        break
      fi
    done
  done < <(compgen -f -- "$word")
}

# Adds to COMPREPLY the values OPTION takes that start with WORD, each after PREFIX.
_imageproc_cli_value() {
  local option=$1 word=$2 prefix=$3 value
  case $option in
    --input) _imageproc_cli_files "$prefix" "$word" bmp gif jpg jpeg png ;;
    -o | --output | --inputs-from | --save-filter) _imageproc_cli_files "$prefix" "$word" ;;
    --output-dir | --base)
      while IFS= read -r value; do COMPREPLY+=("$prefix$value"); done < <(compgen -d -- "$word")
      ;;
    --format)
      for value in $(compgen -W "bmp png jpeg" -- "$word"); do COMPREPLY+=("$prefix$value"); done
      ;;
    custom) _imageproc_cli_files "$prefix" "$word" flr ;;
  esac
}

_imageproc_cli() {
  COMPREPLY=()
  # Quoting, and a slash after a folder, as for file names; quietly, when not run by complete.
  compopt -o filenames 2>/dev/null
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

  # "--format=p" and "custom=e" are three words when '=' breaks words (bash's default), one
  # when it does not; then what is completed keeps the part up to '='.
  if [[ $cur == = ]]; then
    _imageproc_cli_value "$prev" "" ""
    return 0
  fi
  if [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
    _imageproc_cli_value "${COMP_WORDS[COMP_CWORD - 2]}" "$cur" ""
    return 0
  fi
  if [[ $cur == -*=* || $cur == custom=* ]]; then
    _imageproc_cli_value "${cur%%=*}" "${cur#*=}" "${cur%%=*}="
    return 0
  fi
  if _imageproc_cli_takes_value "$prev"; then
    _imageproc_cli_value "$prev" "$cur" ""
    return 0
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$_imageproc_cli_options" -- "$cur")
    return 0
  fi

  # Inputs come before the commands: once a command is given, only commands follow.
  local i=1 word commanded=
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    if _imageproc_cli_takes_value "$word"; then
      [[ ${COMP_WORDS[i + 1]} == = ]] && ((i += 1))
      ((i += 1))
    elif [[ " $_imageproc_cli_commands " == *" $word "* || $word == custom=* ]]; then
      commanded=1
    elif [[ $word == custom && ${COMP_WORDS[i + 1]} == = ]]; then
      commanded=1
    fi
    ((i += 1))
  done
  mapfile -t COMPREPLY < <(compgen -W "$_imageproc_cli_commands custom=" -- "$cur")
  [[ -z $commanded ]] && _imageproc_cli_files "" "$cur" bmp gif jpg jpeg png
  # custom= alone goes on with its file, without a space.
  [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == custom= ]] && compopt -o nospace 2>/dev/null
  return 0
}

complete -F _imageproc_cli imageproc-cli
