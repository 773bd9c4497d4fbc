; VaultrixSetup.exe: installs Vaultrix on 32-bit and 64-bit Windows, and its uninstaller removes it.
;
; A 32-bit installer. It puts the 32-bit Vaultrix.exe and what it needs into the (32-bit) Program
; Files, and the Explorer extension that fits Windows: the 64-bit Sidecar.dll on 64-bit Windows,
; registered by the 64-bit regsvr32 into the 64-bit registry view, the 32-bit one on 32-bit
; Windows. The extension finds the program through "ExePath" in the view it reads.
;
; Built by installer/CMakeLists.txt, which defines VERSION, WIN32_BIN, WIN64_BIN, ART and OUTFILE.
; Silent mode: VaultrixSetup.exe /S [/D=C:\Folder]; every run writes %TEMP%\VaultrixSetup.log.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh

!define PUBLISHER "Ostrand"
!define CLSID "{024B4F1A-7A3C-491D-95B8-85FA10EB4E3A}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vaultrix"
!define PROGRAM_KEY "Software\Ostrand\Vaultrix"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved"
!define CLASSES "Software\Classes"
!define PROGID "Vaultrix.Container"

Name "Vaultrix"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Vaultrix"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Vaultrix ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "Vaultrix"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey FileDescription "Vaultrix Setup"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey LegalCopyright "${PUBLISHER}"

!define MUI_ICON "${ART}\vaultrix.ico"
!define MUI_UNICON "${ART}\vaultrix.ico"
!define MUI_ABORTWARNING
Var FinishText     ; what the finish page says: set by the install
!define MUI_FINISHPAGE_TEXT "$FinishText"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var Log            ; the log file's handle, empty while none is open
Var SevenZip       ; 7-Zip's folder, empty when 7-Zip is not installed

; --- Shared by the installer and the uninstaller (the latter's functions carry "un.") ----------

; The log: each line goes to the details list and to the log file, UTF-16 with a byte-order mark.
!macro LOG_FUNCTIONS UN
Function ${UN}OpenLog
    Exch $0
    ClearErrors
    FileOpen $Log "$TEMP\$0" w
    ${If} ${Errors}
        StrCpy $Log ""
    ${Else}
        FileWriteUTF16LE /BOM $Log ""
    ${EndIf}
    Pop $0
FunctionEnd

Function ${UN}LogLine
    Exch $0
    DetailPrint "$0"
    ${If} $Log != ""
        FileWriteUTF16LE $Log "$0$\r$\n"
    ${EndIf}
    Pop $0
FunctionEnd

Function ${UN}CloseLog
    ${If} $Log != ""
        FileClose $Log
        StrCpy $Log ""
    ${EndIf}
FunctionEnd
!macroend
!insertmacro LOG_FUNCTIONS ""
!insertmacro LOG_FUNCTIONS "un."

!macro Log TEXT
    Push "${TEXT}"
    Call LogLine
!macroend
!macro UnLog TEXT
    Push "${TEXT}"
    Call un.LogLine
!macroend

; The registry view the extension lives in: the 64-bit one on 64-bit Windows.
!macro ExtensionView
    ${If} ${RunningX64}
        SetRegView 64
    ${EndIf}
!macroend

; Runs the regsvr32 of the extension's bitness with the arguments on the stack; leaves its exit
; code on the stack, or "none" when it could not be started. On 64-bit Windows the 64-bit one is
; reached with file-system redirection off: a 32-bit process sees the 32-bit one in System32.
!macro REGSVR32_FUNCTION UN
Function ${UN}Regsvr32
    Exch $0
    Push $1
    ${If} ${RunningX64}
        ${DisableX64FSRedirection}
    ${EndIf}
    ClearErrors
    ExecWait '"$WINDIR\System32\regsvr32.exe" $0' $1
    ${If} ${Errors}
        StrCpy $1 "none"
    ${EndIf}
    ${If} ${RunningX64}
        ${EnableX64FSRedirection}
    ${EndIf}
    StrCpy $0 $1
    Pop $1
    Exch $0
FunctionEnd
!macroend
!insertmacro REGSVR32_FUNCTION ""
!insertmacro REGSVR32_FUNCTION "un."

; Deletes a file the product put into $INSTDIR; one still in use goes when Windows restarts.
!macro REMOVE_FILE_FUNCTION UN
Function ${UN}RemoveFile
    Exch $0
    ${If} ${FileExists} "$INSTDIR\$0"
        ClearErrors
        Delete "$INSTDIR\$0"
        ${If} ${Errors}
            Delete /REBOOTOK "$INSTDIR\$0"
            Push "$INSTDIR\$0 is in use: it is removed when Windows restarts."
            Call ${UN}LogLine
        ${EndIf}
    ${EndIf}
    Pop $0
FunctionEnd
!macroend
!insertmacro REMOVE_FILE_FUNCTION ""
!insertmacro REMOVE_FILE_FUNCTION "un."

; The five kinds of shell object whose menus get the extension's handler: the name of the one
; whose number (0 to 4) is on the stack replaces it.
!macro SHELL_ROOT_FUNCTION UN
Function ${UN}ShellRoot
    Exch $0
    ${Select} $0
    ${Case} 0
        StrCpy $0 "*"
    ${Case} 1
        StrCpy $0 "AllFilesystemObjects"
    ${Case} 2
        StrCpy $0 "Directory"
    ${Case} 3
        StrCpy $0 "Folder"
    ${CaseElse}
        StrCpy $0 "Drive"
    ${EndSelect}
    Exch $0
FunctionEnd
!macroend
!insertmacro SHELL_ROOT_FUNCTION ""
!insertmacro SHELL_ROOT_FUNCTION "un."

; Everything the product put on the machine, from the folder $INSTDIR: the extension's
; registration (through the extension itself, then key by key in case it could not be loaded),
; "ExePath", the file type, the shortcut, the files and the uninstaller's entry. What others put
; there (a .vx type of another program, other files in the folder) stays.
!macro REMOVE_PRODUCT_FUNCTION UN
Function ${UN}RemoveProduct
    Push $0
    Push $1
    Push $2
    Push $3
    ${If} ${FileExists} "$INSTDIR\Sidecar.dll"
        Push '/u /s "$INSTDIR\Sidecar.dll"'
        Call ${UN}Regsvr32
        Pop $0
        ${If} $0 != 0
            Push "regsvr32 /u ended with code $0; the extension's keys are removed one by one."
            Call ${UN}LogLine
        ${EndIf}
    ${EndIf}

    ReadRegStr $3 HKLM "${UNINSTALL_KEY}" "ShellKeysFound"
    !insertmacro ExtensionView
    DeleteRegValue HKLM "${APPROVED_KEY}" "${CLSID}"
    DeleteRegKey HKCR "CLSID\${CLSID}"
    ${ForEach} $1 0 4 + 1
        Push $1
        Call ${UN}ShellRoot
        Pop $0
        ReadRegStr $2 HKCR "$0\shellex\ContextMenuHandlers\Vaultrix" ""
        ${If} $2 == "${CLSID}"
            DeleteRegKey HKCR "$0\shellex\ContextMenuHandlers\Vaultrix"
        ${EndIf}
        ; The keys on the way that registration made, once nothing else is in them.
        StrCpy $2 $3 1 $1
        ${If} $2 == ""
            StrCpy $2 3
        ${EndIf}
        ${If} $2 < 3
            DeleteRegKey /ifempty HKCR "$0\shellex\ContextMenuHandlers"
        ${EndIf}
        ${If} $2 < 2
            DeleteRegKey /ifempty HKCR "$0\shellex"
        ${EndIf}
        ${If} $2 < 1
            DeleteRegKey /ifempty HKCR "$0"
        ${EndIf}
    ${Next}

    DeleteRegValue HKLM "${PROGRAM_KEY}" "ExePath"
    DeleteRegKey /ifempty HKLM "${PROGRAM_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Ostrand"

    ReadRegStr $0 HKLM "${CLASSES}\.vx" ""
    ${If} $0 == "${PROGID}"
        DeleteRegValue HKLM "${CLASSES}\.vx" ""
        DeleteRegKey /ifempty HKLM "${CLASSES}\.vx"
    ${EndIf}
    DeleteRegKey HKLM "${CLASSES}\${PROGID}"
    SetRegView 32
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    SetShellVarContext all
    Delete "$SMPROGRAMS\Vaultrix.lnk"

    ; 7-Zip's files only when setup copied them (a copy the user made stays).
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "CopiedArchiver"
    ${If} $0 == 1
        Push "7z.exe"
        Call ${UN}RemoveFile
        Push "7z.dll"
        Call ${UN}RemoveFile
    ${EndIf}
    ${ForEach} $1 0 8 + 1
        ${Select} $1
        ${Case} 0
            StrCpy $0 "Sidecar.dll"
        ${Case} 1
            StrCpy $0 "Vaultrix.exe"
        ${Case} 2
            StrCpy $0 "valid.dll"
        ${Case} 3
            StrCpy $0 "libgcrypt-20.dll"
        ${Case} 4
            StrCpy $0 "libgpg-error-0.dll"
        ${Case} 5
            StrCpy $0 "ast.ico"
        ${Case} 6
            StrCpy $0 "eye.ico"
        ${Case} 7
            StrCpy $0 "Hand.cur"
        ${Case} 8
            StrCpy $0 "Uninstall.exe"
        ${EndSelect}
        Push $0
        Call ${UN}RemoveFile
    ${Next}
    ; The folder goes once it is empty: at the restart when a file of it waits for that. Files
    ; that others put there keep it.
    ${If} ${RebootFlag}
        RMDir /REBOOTOK "$INSTDIR"
    ${Else}
        RMDir "$INSTDIR"
    ${EndIf}

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro REMOVE_PRODUCT_FUNCTION ""
!insertmacro REMOVE_PRODUCT_FUNCTION "un."

; --- The installer ------------------------------------------------------------------------------

; Puts one file of the build into $INSTDIR. When the old copy is in use (a running Vaultrix.exe,
; Explorer holding the extension), the new one waits beside it and takes its place when Windows
; restarts.
!macro PutFile SOURCE NAME
    SetOverwrite try
    ClearErrors
    File "/oname=$INSTDIR\${NAME}" "${SOURCE}"
    ${If} ${Errors}
        GetTempFileName $0 "$INSTDIR"
        ClearErrors
        File "/oname=$0" "${SOURCE}"
        ${If} ${Errors}
            Delete "$0"
            Push "Setup could not write $INSTDIR\${NAME}."
            Call Fail
        ${EndIf}
        Rename /REBOOTOK "$0" "$INSTDIR\${NAME}"
        !insertmacro Log "$INSTDIR\${NAME} is in use: the new version replaces it when Windows restarts."
    ${EndIf}
    SetOverwrite on
!macroend

; Ends a failed install: says why (a message box, or only the log in silent mode), takes away
; whatever this run put on the machine, and ends with exit code 2.
Function Fail
    Exch $0
    !insertmacro Log "$0"
    !insertmacro Log "Setup has been undone: nothing of Vaultrix is installed."
    MessageBox MB_OK|MB_ICONSTOP "$0$\r$\n$\r$\nSetup has been undone: nothing of Vaultrix is installed." /SD IDOK
    SetOutPath "$TEMP"  ; the folder cannot go while it is this process's current one
    Call RemoveProduct
    Call CloseLog
    SetErrorLevel 2
    Quit
FunctionEnd

; 7-Zip's folder from its "Path" under HKLM\Software\7-Zip, the 64-bit view first, when it holds
; 7z.exe and 7z.dll; empty otherwise.
Function FindSevenZip
    StrCpy $SevenZip ""
    ${ForEach} $1 0 1 + 1
        ${If} $1 == 0
            ${IfNot} ${RunningX64}
                ${Continue}
            ${EndIf}
            SetRegView 64
        ${Else}
            SetRegView 32
        ${EndIf}
        ReadRegStr $0 HKLM "Software\7-Zip" "Path"
        SetRegView 32
        StrCpy $2 $0 1 -1
        ${If} $2 == "\"
            StrCpy $0 $0 -1
        ${EndIf}
        ${If} $0 != ""
        ${AndIf} ${FileExists} "$0\7z.exe"
        ${AndIf} ${FileExists} "$0\7z.dll"
            StrCpy $SevenZip $0
            ${Break}
        ${EndIf}
    ${Next}
FunctionEnd

; Notes, before the first registration, how many of the keys X, X\shellex and
; X\shellex\ContextMenuHandlers each of the five kinds X had: one digit each, in the extension's
; view. Registration makes the missing ones; the uninstaller takes away those alone. A note from an
; earlier install stands.
Function NoteShellKeys
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "ShellKeysFound"
    ${If} $0 != ""
        Return
    ${EndIf}
    !insertmacro ExtensionView
    StrCpy $3 ""
    ${ForEach} $1 0 4 + 1
        Push $1
        Call ShellRoot
        Pop $0
        StrCpy $2 0
        ${ForEach} $4 0 2 + 1
            ${If} $4 == 1
                StrCpy $0 "$0\shellex"
            ${ElseIf} $4 == 2
                StrCpy $0 "$0\ContextMenuHandlers"
            ${EndIf}
            ClearErrors
            EnumRegKey $5 HKCR "$0" 0
            ${If} ${Errors}
                ${Break}
            ${EndIf}
            IntOp $2 $2 + 1
        ${Next}
        StrCpy $3 "$3$2"
    ${Next}
    SetRegView 32
    WriteRegStr HKLM "${UNINSTALL_KEY}" "ShellKeysFound" "$3"
FunctionEnd

; An earlier version in another folder goes first, through its own uninstaller.
Function RemoveEarlierFolder
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} $0 != $INSTDIR
    ${AndIf} ${FileExists} "$0\Uninstall.exe"
        !insertmacro Log "Removing the earlier installation in $0."
        ExecWait '"$0\Uninstall.exe" /S _?=$0'
        Delete "$0\Uninstall.exe"
        RMDir "$0"
    ${EndIf}
FunctionEnd

Function .onInit
    SetShellVarContext all
    SetRegView 32
FunctionEnd

Section "Vaultrix"
    SectionIn RO
    Push "VaultrixSetup.log"
    Call OpenLog
    !insertmacro Log "Vaultrix ${VERSION} setup into $INSTDIR."
    Call RemoveEarlierFolder

    ; The files.
    SetOutPath "$INSTDIR"
    !insertmacro PutFile "${WIN32_BIN}\Vaultrix.exe" "Vaultrix.exe"
    !insertmacro PutFile "${WIN32_BIN}\valid.dll" "valid.dll"
    !insertmacro PutFile "${WIN32_BIN}\libgcrypt-20.dll" "libgcrypt-20.dll"
    !insertmacro PutFile "${WIN32_BIN}\libgpg-error-0.dll" "libgpg-error-0.dll"
    !insertmacro PutFile "${WIN32_BIN}\ast.ico" "ast.ico"
    !insertmacro PutFile "${WIN32_BIN}\eye.ico" "eye.ico"
    !insertmacro PutFile "${WIN32_BIN}\Hand.cur" "Hand.cur"
    ${If} ${RunningX64}
        !insertmacro PutFile "${WIN64_BIN}\Sidecar.dll" "Sidecar.dll"
    ${Else}
        !insertmacro PutFile "${WIN32_BIN}\Sidecar.dll" "Sidecar.dll"
    ${EndIf}
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"

    ; 7-Zip: the program runs 7z.exe from its own folder.
    Call FindSevenZip
    ${If} $SevenZip != ""
        ClearErrors
        CopyFiles /SILENT "$SevenZip\7z.exe" "$INSTDIR\7z.exe"
        CopyFiles /SILENT "$SevenZip\7z.dll" "$INSTDIR\7z.dll"
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "CopiedArchiver" 1
        ${If} ${Errors}
            Push "Setup could not copy 7-Zip's 7z.exe and 7z.dll from $SevenZip."
            Call Fail
        ${EndIf}
        !insertmacro Log "7-Zip's 7z.exe and 7z.dll copied from $SevenZip."
    ${EndIf}

    ; The extension. regsvr32 exits with 0 when the extension registered itself.
    Call NoteShellKeys
    Push '/s "$INSTDIR\Sidecar.dll"'
    Call Regsvr32
    Pop $0
    ${If} $0 != 0
        ${If} $0 == "none"
            Push "Setup could not start regsvr32 to register the Explorer extension $INSTDIR\Sidecar.dll."
        ${Else}
            Push "The Explorer extension $INSTDIR\Sidecar.dll could not be registered (regsvr32 ended with code $0)."
        ${EndIf}
        Call Fail
    ${EndIf}
    !insertmacro Log "Explorer extension registered."

    ; Where the extension finds the program, in the view it reads.
    !insertmacro ExtensionView
    WriteRegStr HKLM "${PROGRAM_KEY}" "ExePath" "$INSTDIR\Vaultrix.exe"

    ; The container file type: a double-click opens the program in decrypt mode on the file.
    ; Both registry views share this part of Software\Classes (Windows 7 on, and Wine), so
    ; 32-bit programs see it too.
    WriteRegStr HKLM "${CLASSES}\.vx" "" "${PROGID}"
    WriteRegStr HKLM "${CLASSES}\${PROGID}" "" "Vaultrix container"
    WriteRegStr HKLM "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\Vaultrix.exe,0"
    WriteRegStr HKLM "${CLASSES}\${PROGID}\shell" "" "open"
    WriteRegStr HKLM "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\Vaultrix.exe" "%1"'
    SetRegView 32
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    CreateShortCut "$SMPROGRAMS\Vaultrix.lnk" "$INSTDIR\Vaultrix.exe" "" "$INSTDIR\Vaultrix.exe" 0

    ; The entry under Programs and Features.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vaultrix"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Vaultrix.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

    StrCpy $FinishText "Vaultrix has been installed on your computer."
    ${If} $SevenZip == ""
    ${AndIfNot} ${FileExists} "$INSTDIR\7z.exe"
        StrCpy $0 "Zipping needs 7-Zip, which is not installed: install 7-Zip from 7-zip.org and run this setup again. Everything else works without it."
        !insertmacro Log "$0"
        StrCpy $FinishText "$FinishText$\r$\n$\r$\n$0"
    ${EndIf}
    ${If} ${RebootFlag}
        !insertmacro Log "Restart Windows to finish: files in use are replaced then."
    ${EndIf}
    StrCpy $FinishText "$FinishText$\r$\n$\r$\nClick Finish to close Setup."
    !insertmacro Log "Vaultrix ${VERSION} installed."
    Call CloseLog
SectionEnd

; --- The uninstaller ----------------------------------------------------------------------------

Function un.onInit
    SetShellVarContext all
    SetRegView 32
FunctionEnd

Section "Uninstall"
    SetOutPath "$TEMP"  ; not the folder that is to go
    Push "VaultrixUninstall.log"
    Call un.OpenLog
    !insertmacro UnLog "Removing Vaultrix from $INSTDIR."
    Call un.RemoveProduct
    ${If} ${RebootFlag}
        !insertmacro UnLog "Restart Windows to finish: files in use are removed then."
    ${EndIf}
    !insertmacro UnLog "Vaultrix removed."
    Call un.CloseLog
SectionEnd
