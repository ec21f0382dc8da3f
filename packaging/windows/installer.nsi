; The Windows installer of Korvel USB Device Updater, built by
; packaging/windows/make-installer with Debian's makensis, which defines:
;   VERSION   the program's version (1.1.0.4)
;   FILES     an include that installs the program's folder (File lines)
;   UNFILES   an include that deletes exactly those files again
;   OUTFILE   the installer to write
; A 64-bit installer for a 64-bit program, under Program Files.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "LogicLib.nsh"
!include "x64.nsh"

!define PRODUCT "Korvel USB Device Updater"
!define PRODUCT_RU "Обновление устройств Korvel USB"
!define PUBLISHER "Korvel"
!define EXE "korvel-usb-updater.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvelUsbDeviceUpdater"

Name "${PRODUCT_RU}"
Caption "${PRODUCT_RU} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

Page directory "" "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

LoadLanguageFile "${NSISDIR}\Contrib\Language files\Russian.nlf"

; Whether $INSTDIR may take the program: a folder that does not exist yet,
; an empty one, or one the program was installed into before (its own
; uninstaller and program there).  Anything else belongs to someone else:
; installing would overwrite its files (another program's Qt DLLs, say),
; and uninstalling later would delete them.  Leaves 1 or 0 on the stack.
Function FolderIsFree
    Push $0
    Push $1
    Push $2
    StrCpy $0 1
    ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
    ${OrIfNot} ${FileExists} "$INSTDIR\${EXE}"
        ; Not ours: free only while it holds nothing (or is not there).
        FindFirst $1 $2 "$INSTDIR\*.*"
        ${DoWhile} $2 != ""
            ${If} $2 != "."
            ${AndIf} $2 != ".."
                StrCpy $0 0
                ${Break}
            ${EndIf}
            FindNext $1 $2
        ${Loop}
        FindClose $1
    ${EndIf}
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

!define FOLDER_TAKEN "Папка «$INSTDIR» не пуста, и программа в неё не устанавливалась: установка заменила бы чужие файлы. Выберите пустую папку или папку, в которую программа уже установлена."

Function DirectoryLeave
    Call FolderIsFree
    Pop $0
    ${If} $0 != 1
        MessageBox MB_OK|MB_ICONEXCLAMATION "${FOLDER_TAKEN}"
        Abort
    ${EndIf}
FunctionEnd

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "Программа работает только в 64-разрядной Windows."
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
    ; A silent install has no folder page: a folder given with /D= is
    ; checked here, and refused with exit code 2.
    ${If} ${Silent}
        Call FolderIsFree
        Pop $0
        ${If} $0 != 1
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Install"
    !include "${FILES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The shortcut starts the program in its own folder.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\${PRODUCT_RU}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_RU}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Only what the installer put there is removed: the folder itself goes only
; when nothing else is left in it, so files a user kept there survive.
Section "Uninstall"
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT_RU}.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
