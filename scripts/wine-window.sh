# Shared by the scripts that drive the Windows window under Wine on an X display (sourced, not
# run): Wine's programs, a throwaway prefix inside the build folder, and reading the window back.

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

# A new prefix in a new folder under $1, in $work; no menu entries, icons or file types of the
# prefix's programs in the home folder. The caller removes $work.
wine_prefix() {
    work=$(mktemp -d "$1/$2.XXXXXX")
    export WINEPREFIX=$work/prefix WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    "$wine" wineboot -i 2>/dev/null
}

# The id of the first visible window whose title matches $1, once it is there (120 s at most).
wait_window() {
    timeout 120 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Whatever Wine's clipboard holds, as the X clipboard selection gives it, without CRs.
clipboard() {
    timeout 10 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true
}

# A checksum line the window copied, with sha256sum's escape of a name with backslashes undone.
unescaped_line() {
    if [ "${1:0:1}" = '\' ]; then
        sed 's/^\\//; s/\\\\/\\/g' <<<"$1"
    else
        printf '%s\n' "$1"
    fi
}
