# shellcheck shell=bash
# Shared by the completion tests of bash, zsh and fish: the folder of fixtures they complete in,
# and the options and commands imageproc-cli --help lists, the ones each completion must offer.

# Makes a scratch folder (removed at exit) of pictures in every case of their extensions, filter
# files, folders and other files, and enters it.
enter_completion_fixtures() {
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cd "$scratch" || exit 1
  mkdir sub shots
  touch photo.JPG pic.png sample.gif old.Bmp scan.jpeg notes.txt edge.flr mean.FLR \
    'my photo.bmp' sharp.txt
}

# The options imageproc-cli --help lists, sorted, one a line.
help_options() {  # help_options IMAGEPROC_CLI
  "$1" --help | sed -nE 's/^  (IN, )?(-[^ ].*)$/\2/p' | sed -E 's/  .*//' |
    grep -oE -- '-{1,2}[a-z][a-z-]*' | LC_ALL=C sort
}

# The commands it lists, custom= without its file, sorted, one a line.
help_commands() {  # help_commands IMAGEPROC_CLI
  "$1" --help | sed -nE 's/^Commands: (.*)$/\1/p' | tr ' ' '\n' | sed 's/FILE\.FLR$//' |
    LC_ALL=C sort
}
