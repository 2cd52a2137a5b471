#!/usr/bin/env bash
# A PE32+ GUI program that imports only the system's own DLLs.
set -eu
exe=$1
dump=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'file format pei-x86-64' <<<"$dump" || { echo "not a PE32+ x86-64 image"; exit 1; }
grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$dump" || { echo "not a GUI-subsystem program"; exit 1; }
dlls=$(grep -i 'DLL Name:' <<<"$dump" | awk '{print tolower($3)}' | sort -u)
echo "imports: $(echo $dlls)"
for d in $dlls; do
  case "$d" in
    kernel32.dll|user32.dll|gdi32.dll|msvcrt.dll|advapi32.dll|shell32.dll|ole32.dll|api-ms-win-*) ;;
    *) echo "needs a DLL beyond the system's own: $d"; exit 1 ;;
  esac
done
echo "standalone"
