# bash completion for vantel2lumaro: made by `vantel2lumaro completion bash`.
_vantel2lumaro() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local command= i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} != -* ]]; then command=${COMP_WORDS[i]}; break; fi
    done
    case $command in
        '')
            mapfile -t COMPREPLY < <(compgen -W 'what show export preview convert check import help completion -h --help --version' -- "$cur")
            ;;
        what)
            case $prev in
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '-h --help --json' -- "$cur")
            else
                compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            ;;
        show)
            case $prev in
                --as) mapfile -t COMPREPLY < <(compgen -W 'dir20 dir11 book-a book-b prefix' -- "$cur"); return ;;
                --encoding) mapfile -t COMPREPLY < <(compgen -W 'cp437 cp850 raw' -- "$cur"); return ;;
                --view) mapfile -t COMPREPLY < <(compgen -W 'table records' -- "$cur"); return ;;
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '-h --help --all --glyphs --as --encoding --view' -- "$cur")
            else
                compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            ;;
        export)
            case $prev in
                --format) mapfile -t COMPREPLY < <(compgen -W 'csv json jsonl xlsx' -- "$cur"); return ;;
                -o|--output) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
                --as) mapfile -t COMPREPLY < <(compgen -W 'dir20 dir11 book-a book-b prefix' -- "$cur"); return ;;
                --encoding) mapfile -t COMPREPLY < <(compgen -W 'cp437 cp850 raw' -- "$cur"); return ;;
                --delimiter) mapfile -t COMPREPLY < <(compgen -W ', ; tab' -- "$cur"); return ;;
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '-h --help --format -o --output --all --as --encoding --delimiter --bom --no-header --spreadsheet --raw' -- "$cur")
            else
                compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            ;;
        preview)
            case $prev in
                --layout) mapfile -t COMPREPLY < <(compgen -W 'a b' -- "$cur"); return ;;
                --as) mapfile -t COMPREPLY < <(compgen -W 'dir20 dir11' -- "$cur"); return ;;
                --encoding) mapfile -t COMPREPLY < <(compgen -W 'cp437 cp850 raw' -- "$cur"); return ;;
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '-h --help --layout --glyphs --as --encoding --json' -- "$cur")
            else
                compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            ;;
        convert)
            case $prev in
                --layout) mapfile -t COMPREPLY < <(compgen -W 'a b' -- "$cur"); return ;;
                --protocol) mapfile -t COMPREPLY < <(compgen -W 'a x c r o k y g z' -- "$cur"); return ;;
                -o|--output) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
                --as) mapfile -t COMPREPLY < <(compgen -W 'dir20 dir11' -- "$cur"); return ;;
                -j|--jobs) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '-h --help --layout --protocol -o --output --as -n --dry-run --json -q --quiet -j --jobs' -- "$cur")
            else
                compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            ;;
        check)
            case $prev in
                --protocol) mapfile -t COMPREPLY < <(compgen -W 'a x c r o k y g z' -- "$cur"); return ;;
                --encoding) mapfile -t COMPREPLY < <(compgen -W 'cp437 cp850 raw' -- "$cur"); return ;;
                --as) mapfile -t COMPREPLY < <(compgen -W 'dir20 dir11' -- "$cur"); return ;;
                --layout) mapfile -t COMPREPLY < <(compgen -W 'a b' -- "$cur"); return ;;
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '-h --help --protocol --encoding --as --layout --json -q --quiet' -- "$cur")
            else
                compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            ;;
        import)
            case $prev in
                -o|--output) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
                --layout) mapfile -t COMPREPLY < <(compgen -W 'a b' -- "$cur"); return ;;
                --protocol) mapfile -t COMPREPLY < <(compgen -W 'a x c r o k y g z' -- "$cur"); return ;;
                --format) mapfile -t COMPREPLY < <(compgen -W 'csv json jsonl xlsx' -- "$cur"); return ;;
                --as) mapfile -t COMPREPLY < <(compgen -W 'dir20 dir11 book-a book-b' -- "$cur"); return ;;
                --encoding) mapfile -t COMPREPLY < <(compgen -W 'cp437 cp850 raw' -- "$cur"); return ;;
                --input-encoding) mapfile -t COMPREPLY < <(compgen -W 'utf-8 windows-1252' -- "$cur"); return ;;
                --delimiter) mapfile -t COMPREPLY < <(compgen -W ', ; tab' -- "$cur"); return ;;
                --prefix) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
                --against) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '-h --help -o --output --layout --protocol --format --as --encoding --input-encoding --delimiter --no-header --spreadsheet --raw --prefix --against --strict -n --dry-run --json' -- "$cur")
            else
                compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            ;;
        help)
            case $prev in
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '-h --help' -- "$cur")
            else
                mapfile -t COMPREPLY < <(compgen -W 'what show export preview convert check import help completion' -- "$cur")
            fi
            ;;
        completion)
            case $prev in
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '-h --help' -- "$cur")
            else
                mapfile -t COMPREPLY < <(compgen -W 'bash zsh fish' -- "$cur")
            fi
            ;;
    esac
}
complete -F _vantel2lumaro vantel2lumaro
