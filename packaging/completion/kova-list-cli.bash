# bash completion for kova-list-cli                                  -*- shell-script -*-
#
# A new command is one line in _kova_list_cli_commands; a new option that takes a value is one
# line in _kova_list_cli_values (options without a value need no line there).

# One line per command: "command|its own options|what its other words are".
# The words: "host" one device, "hosts" any number of devices, "file" one file, "" nothing
# offered (find's TEXT is free).
_kova_list_cli_commands=(
    "devices||"
    "devices add|--user --password-stdin|"
    "devices remove||host"
    "devices trust|--fingerprint --yes --ca-file|host"
    "check|--parallel --max-time --ca-file|hosts"
    "send|--parallel --max-time --dry-run --entries --backup --no-backup --no-check --ca-file|hosts"
    "audit|--parallel --max-time --repair --backup --no-backup --no-check --ca-file|hosts"
    "restore|--from --max-time --backup --no-backup --no-check --ca-file|host"
    "prune|--dry-run --max-size --max-age|"
    "receive|--max-time --ca-file|host"
    "import|--list --first-line --separator --quote|file"
    "export|--list|file"
    "log||"
    "find||"
    "lint||"
)

# One line per option that takes a value: "option|values offered" ("@dirs" folders, "@files"
# files, "" none),
# each value as it is typed on the command line.
_kova_list_cli_values=(
    "--state-dir|@dirs"
    "--user|"
    "--list|wiegand white black ignore"
    "--first-line|"
    "--separator|\\; , tab space"
    "--quote|\\\" \\'"
    "--parallel|"
    "--max-time|"
    "--from|"
    "--max-size|"
    "--max-age|"
    "--fingerprint|"
    "--ca-file|@files"
)

# Options every command takes.
_kova_list_cli_common="--state-dir --json --help"

_kova_list_cli_value_of()
{
    local line
    for line in "${_kova_list_cli_values[@]}"; do
        if [[ ${line%%|*} == "$1" ]]; then
            _kova_list_cli_found=${line#*|}
            return 0
        fi
    done
    return 1
}

# The host names of the device list, as the program itself lists them.
_kova_list_cli_hosts()
{
    local program=$1 state_dir=$2
    local -a args=()
    if [[ -n $state_dir ]]; then
        [[ $state_dir == "~/"* ]] && state_dir=$HOME/${state_dir#"~/"}
        args=(--state-dir "$state_dir")
    fi
    # A state that cannot be read, or one that takes long to read, offers nothing.
    timeout 3 "$program" "${args[@]}" devices 2>/dev/null | cut -f1
}

_kova_list_cli()
{
    local cur prev words cword split
    _init_completion -s -n : || return

    # Read the words before the cursor: the command, its other words and --state-dir.
    local i word command="" state_dir="" ended=""
    local -a rest=()
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -z $ended && $word == -* && $word != - ]]; then
            if [[ $word == -- ]]; then
                ended=1
            elif [[ $word == --state-dir=* ]]; then
                state_dir=${word#--state-dir=}
            elif [[ $word != *=* ]] && _kova_list_cli_value_of "$word"; then
                [[ $word == --state-dir ]] && state_dir=${words[i + 1]}
                ((i++))
            fi
            continue
        fi
        if [[ -z $command ]]; then
            command=$word
        elif [[ $command == devices && ${#rest[@]} -eq 0 && ($word == add || $word == remove || $word == trust) ]]; then
            command+=" $word"
        elif [[ $command == devices && ${#rest[@]} -eq 0 && $word == list ]]; then
            :
        else
            rest+=("$word")
        fi
    done

    local options="" kind="" line known=""
    for line in "${_kova_list_cli_commands[@]}"; do
        if [[ ${line%%|*} == "$command" ]]; then
            line=${line#*|}
            options=${line%%|*}
            kind=${line#*|}
            known=1
        fi
    done

    # The value of an option: --list <Tab>, --list=<Tab>.
    if [[ -z $ended && $prev == --* ]] && _kova_list_cli_value_of "$prev"; then
        if [[ $_kova_list_cli_found == @dirs ]]; then
            _filedir -d
        elif [[ $_kova_list_cli_found == @files ]]; then
            _filedir
        else
            # Not through compgen, which would drop the backslashes that quote ; " and '.
            local value
            local -a values
            read -ra values <<<"$_kova_list_cli_found"
            for value in "${values[@]}"; do
                [[ $value == "$cur"* ]] && COMPREPLY+=("$value")
            done
        fi
        return
    fi
    [[ $split == true ]] && return

    if [[ -z $ended && $cur == -* ]]; then
        if [[ -z $command ]]; then
            COMPREPLY=($(compgen -W "$_kova_list_cli_common --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$_kova_list_cli_common $options" -- "$cur"))
        fi
        return
    fi

    if [[ -z $command ]]; then
        local -a names=()
        for line in "${_kova_list_cli_commands[@]}"; do
            line=${line%%|*}
            [[ " ${names[*]} " == *" ${line%% *} "* ]] || names+=("${line%% *}")
        done
        COMPREPLY=($(compgen -W "${names[*]}" -- "$cur"))
        return
    fi
    if [[ $command == devices && ${#rest[@]} -eq 0 ]]; then
        local -a subs=()
        for line in "${_kova_list_cli_commands[@]}"; do
            line=${line%%|*}
            [[ $line == "devices "* ]] && subs+=("${line#devices }")
        done
        COMPREPLY=($(compgen -W "${subs[*]}" -- "$cur"))
        return
    fi
    [[ -n $known ]] || return

    case $kind in
        host | hosts)
            [[ $kind == host && ${#rest[@]} -gt 0 ]] && return
            COMPREPLY=($(compgen -W "$(_kova_list_cli_hosts "$1" "$state_dir")" -- "$cur"))
            __ltrim_colon_completions "$cur"
            ;;
        file)
            [[ ${#rest[@]} -gt 0 ]] && return
            _filedir
            ;;
    esac
} &&
    complete -F _kova_list_cli kova-list-cli

# ex: filetype=sh
