# Shared by deploy and check-imports: reading a Windows executable's imports.
# Needs $triple (x86_64-w64-mingw32) and $here (this folder).

# The DLL names a .exe or .dll imports, one a line, as written in its table.
pe_imports() {
    "$triple-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

# True when the (lower-case) name is a DLL that Windows itself provides.
is_system_dll() {
    case "$1" in
    api-ms-win-*.dll | ext-ms-*.dll) return 0 ;;
    esac
    grep -v '^#' "$here/system-dlls.txt" | grep -qxF "$1"
}

# True when the folder holds a file of that (lower-case) name.
has_file() {
    ls "$1" | tr '[:upper:]' '[:lower:]' | grep -qxF "$2"
}

lower() {
    printf '%s' "$1" | tr '[:upper:]' '[:lower:]'
}
