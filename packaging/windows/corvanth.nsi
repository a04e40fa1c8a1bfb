; The 64-bit installer of the window and corvanth-sum, per machine. Built by the build's
; corvanth_installer target, which defines:
;   VERSION    the program's version, 1.0.1.11
;   OUTFILE    the installer to write
;   ICON       the program's icon
;   GENERATED  the folder of files.nsh (every installed file) and extensions.nsh (the checksum
;              files' extensions of the table of algorithms)
; Checksum files are offered to the window through OpenWithProgids, never by taking over an
; extension's default program, and "Open with Corvanth" is added to files and folders; the
; window verifies a checksum file it is given and hashes anything else.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "${GENERATED}\files.nsh"
!include "${GENERATED}\extensions.nsh"

!define PROGID "Corvanth.ChecksumList"
!define CLASSES "Software\Classes"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvanth"
!define APP_PATHS "Software\Microsoft\Windows\CurrentVersion\App Paths"
!define CAPABILITIES "Software\Corvanth\Capabilities"

Name "Corvanth"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Corvanth"
; An update goes where the user put the program before.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "Corvanth"
VIAddVersionKey /LANG=0 "FileDescription" "Corvanth Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Corvanth developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is the default; otherwise the installer speaks the user's language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString OpenWith ${LANG_ENGLISH} "Open with Corvanth"
LangString OpenWith ${LANG_GERMAN} "Mit Corvanth öffnen"
LangString ChecksumList ${LANG_ENGLISH} "Checksum list"
LangString ChecksumList ${LANG_GERMAN} "Prüfsummenliste"
LangString Description ${LANG_ENGLISH} "Digests and checksums of files and text"
LangString Description ${LANG_GERMAN} "Hashwerte und Prüfsummen von Dateien und Text"

!macro Associate EXTENSION
    WriteRegNone HKLM "${CLASSES}\.${EXTENSION}\OpenWithProgids" "${PROGID}"
    WriteRegStr HKLM "${CLASSES}\Applications\corvanth.exe\SupportedTypes" ".${EXTENSION}" ""
    WriteRegStr HKLM "${CAPABILITIES}\FileAssociations" ".${EXTENSION}" "${PROGID}"
!macroend

; Takes back only our value: the extension's key stays while another program uses it.
!macro Dissociate EXTENSION
    DeleteRegValue HKLM "${CLASSES}\.${EXTENSION}\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty HKLM "${CLASSES}\.${EXTENSION}\OpenWithProgids"
    DeleteRegKey /ifempty HKLM "${CLASSES}\.${EXTENSION}"
!macroend

; A verb that starts the window with the item Explorer gives it.
!macro Verb KEY TEXT
    WriteRegStr HKLM "${KEY}" "" "${TEXT}"
    WriteRegStr HKLM "${KEY}" "Icon" "$INSTDIR\corvanth.exe,0"
    WriteRegStr HKLM "${KEY}\command" "" '"$INSTDIR\corvanth.exe" "%1"'
!macroend

Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section "Corvanth"
    !insertmacro CorvanthInstallFiles
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Corvanth.lnk" "$INSTDIR\corvanth.exe" "" \
        "$INSTDIR\corvanth.exe" 0 SW_SHOWNORMAL "" "$(Description)"

    ; Checksum files: Corvanth is offered for them; their default program stays.
    WriteRegStr HKLM "${CLASSES}\${PROGID}" "" "$(ChecksumList)"
    WriteRegStr HKLM "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\corvanth.exe,0"
    WriteRegStr HKLM "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\corvanth.exe" "%1"'
    WriteRegStr HKLM "${CLASSES}\Applications\corvanth.exe" "FriendlyAppName" "Corvanth"
    WriteRegStr HKLM "${CLASSES}\Applications\corvanth.exe\shell\open\command" "" \
        '"$INSTDIR\corvanth.exe" "%1"'
    ; The program can be chosen as the default in the system's settings.
    WriteRegStr HKLM "${CAPABILITIES}" "ApplicationName" "Corvanth"
    WriteRegStr HKLM "${CAPABILITIES}" "ApplicationDescription" "$(Description)"
    WriteRegStr HKLM "Software\RegisteredApplications" "Corvanth" "${CAPABILITIES}"
    !insertmacro CorvanthForEachExtension Associate

    !insertmacro Verb "${CLASSES}\*\shell\Corvanth" "$(OpenWith)"
    !insertmacro Verb "${CLASSES}\Directory\shell\Corvanth" "$(OpenWith)"

    WriteRegStr HKLM "${APP_PATHS}\corvanth.exe" "" "$INSTDIR\corvanth.exe"
    WriteRegStr HKLM "${APP_PATHS}\corvanth-sum.exe" "" "$INSTDIR\corvanth-sum.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Corvanth"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Corvanth developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvanth.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; Add/Remove Programs shows the size in KiB.
    SectionGetSize 0 $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; Explorer reads the new associations now rather than at the next sign-in.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    !insertmacro CorvanthForEachExtension Dissociate
    DeleteRegKey HKLM "${CLASSES}\${PROGID}"
    DeleteRegKey HKLM "${CLASSES}\Applications\corvanth.exe"
    DeleteRegKey HKLM "${CLASSES}\*\shell\Corvanth"
    DeleteRegKey HKLM "${CLASSES}\Directory\shell\Corvanth"
    DeleteRegValue HKLM "Software\RegisteredApplications" "Corvanth"
    DeleteRegKey HKLM "${CAPABILITIES}"
    DeleteRegKey /ifempty HKLM "Software\Corvanth"
    DeleteRegKey HKLM "${APP_PATHS}\corvanth.exe"
    DeleteRegKey HKLM "${APP_PATHS}\corvanth-sum.exe"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"

    Delete "$SMPROGRAMS\Corvanth.lnk"
    !insertmacro CorvanthRemoveFiles
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"

    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
