# bash completion for wavelook-cli. The commands and their options are read from the program's own
# usage text, so commands added later complete without a change here.

_wavelook_cli_usage() {
    [ -n "${_wavelook_cli_usage_text-}" ] ||
        _wavelook_cli_usage_text=$(LC_ALL=C.UTF-8 "$1" 2>&1 >/dev/null)
    printf '%s\n' "$_wavelook_cli_usage_text"
}

_wavelook_cli() {
    local cur prev words cword
    _init_completion || return
    local usage
    usage=$(_wavelook_cli_usage "${words[0]}")
    if [ "$cword" -eq 1 ]; then
        local commands
        commands=$(sed -n 's/^  wavelook-cli \([a-z][a-z0-9-]*\).*/\1/p' <<<"$usage")
        COMPREPLY=($(compgen -W "$commands --version" -- "$cur"))
        return
    fi
    local command=${words[1]} line
    line=$(grep -m1 "^  wavelook-cli $command " <<<"$usage")
    case $prev in
    --encoding)
        local encodings="windows cp866 utf8 gbk latin1"
        [[ $line == *auto* ]] && encodings="auto $encodings"
        COMPREPLY=($(compgen -W "$encodings" -- "$cur"))
        return
        ;;
    --format)
        COMPREPLY=($(compgen -W "$(grep -o -- '--format [a-z|]*' <<<"$line" | cut -d' ' -f2 | tr '|' ' ')" -- "$cur"))
        return
        ;;
    --out)
        _filedir
        return
        ;;
    --*)
        # An option that takes a value: nothing sensible to offer.
        if grep -q -- "$prev [^-[]" <<<"$line"; then
            return
        fi
        ;;
    esac
    if [[ $cur == -* ]]; then
        local options
        options=$(grep -o -- '--[a-z0-9-]*' <<<"$line")
        [[ $line == *ФАЙЛ* || $line == *ПАПКА* ]] && options+=$'\n--encoding\n--extended'
        COMPREPLY=($(compgen -W "$(sort -u <<<"$options")" -- "$cur"))
        return
    fi
    if [[ $line == *ПАПКА* ]]; then
        _filedir '@(cfg|CFG|cff|CFF|Cfg|Cff)'
    else
        _filedir '@(cfg|CFG|cff|CFF|Cfg|Cff|dat|DAT|Dat)'
    fi
}
complete -F _wavelook_cli wavelook-cli
