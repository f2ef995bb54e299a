# Fish completion for imageproc-cli: its options, the values of --format, the commands (custom=
# followed by a filter file), picture files for the inputs and folders for --output-dir and
# --base.

# Whether a command is on the line before the word being completed: inputs come before the
# commands, and only commands follow them. An option's value is no command.
function __imageproc_cli_commanded
    set -l value 0
    for word in (commandline -opc)[2..-1]
        if test $value = 1
            set value 0
            continue
        end
        switch $word
            case --input --inputs-from --max-pixels -o --output --output-dir --base --format --quality \
                -j --jobs --shard --save-filter
                set value 1
            case smooth sharpen emboss diffuse pixelize solarize 'custom=*'
                return 0
        end
    end
    return 1
end

# The folders, and the files whose extension, in any case, is one of the arguments, that start
# with the word being completed; in "--option=" or "custom=", with the part after '=', each
# offer keeping the part before.
function __imageproc_cli_files
    set -l word (commandline -ct)
    set -l prefix (string match -r -- '^(--[a-z-]+=|custom=)' $word)[1]
    set word (string sub -s (math (string length -- "$prefix") + 1) -- $word)
    set -l pattern '/$'
    if set -q argv[1]
        set pattern '(/|\.('(string join '|' -- $argv)'))$'
    end
    for name in (__fish_complete_path "$word" | string replace -r '\t.*' '')
        string match -qir -- $pattern $name; and echo "$prefix$name"
    end
end

complete -c imageproc-cli -f
function __imageproc_cli_custom
    string match -q 'custom=*' -- (commandline -ct)
end
complete -c imageproc-cli -n 'not __imageproc_cli_commanded; and not __imageproc_cli_custom' \
    -a '(__imageproc_cli_files bmp gif jpg jpeg png)'
complete -c imageproc-cli -a 'smooth sharpen emboss diffuse pixelize solarize' -d Command
complete -c imageproc-cli -n 'not __imageproc_cli_custom' -a custom= \
    -d 'Custom Filter with a filter file'
complete -c imageproc-cli -n __imageproc_cli_custom -a '(__imageproc_cli_files flr)'

complete -c imageproc-cli -s h -l help -d 'Show the help'
complete -c imageproc-cli -l version -d 'Show the version'
complete -c imageproc-cli -l input -x -a '(__imageproc_cli_files bmp gif jpg jpeg png)' \
    -d 'A picture to process'
complete -c imageproc-cli -l inputs-from -r -F -d 'Process the pictures a file names'
complete -c imageproc-cli -l null -d 'The names in the list end with a NUL byte'
complete -c imageproc-cli -l max-pixels -x -d 'Refuse pictures of more pixels'
complete -c imageproc-cli -l desktop-limit -d 'Refuse pictures wider or higher than 800'
complete -c imageproc-cli -s o -l output -r -F -d 'Where to save the result'
complete -c imageproc-cli -l output-dir -x -a '(__imageproc_cli_files)' \
    -d 'Where to save the results'
complete -c imageproc-cli -l parents -d "Keep each input's folders below the output folder"
complete -c imageproc-cli -l base -x -a '(__imageproc_cli_files)' \
    -d "Keep the inputs' folders below this one"
complete -c imageproc-cli -l format -x -a 'bmp png jpeg' -d 'Format of the outputs'
complete -c imageproc-cli -l quality -x -d 'JPEG quality from 1 to 100'
complete -c imageproc-cli -l skip-existing -d 'Leave every output that exists as it is'
complete -c imageproc-cli -s j -l jobs -x -d 'Sessions at once'
complete -c imageproc-cli -l shard -x -d 'Process only shard K/N of the inputs'
complete -c imageproc-cli -s q -l quiet -d 'Print errors only'
complete -c imageproc-cli -s v -l verbose -d 'Also print completion messages and the summary'
complete -c imageproc-cli -l save-filter -r -F -d 'Write the first filter file'
