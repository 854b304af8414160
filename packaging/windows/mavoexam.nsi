; The installer of the Windows programs (makensis, from the target "installer" of the preset
; "windows"). For the user who runs it, without administrator rights: the programs in
; %LOCALAPPDATA%\Programs\Mavoexam with the demo bank beside them, a Start-menu entry that
; starts the trainer on it, the uninstaller in "Apps & features". /S installs and removes
; silently; /D=FOLDER (last on the command line) installs elsewhere. Running a newer one over
; an installed copy updates it in its folder. The learner's history (C:\MavoData\) is the
; learner's: neither the installer nor the uninstaller touches it.
; Defined on makensis's command line: VERSION, STAGE (the installed folder's files), OUTFILE,
; ICON, LICENSE; SCHOOL_TOOL where the school's tool (mavoexam-school.exe) is built.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define NAME "Автошкола Маво — Экзамен ПДД"
!define PUBLISHER "Автошкола Маво"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mavoexam"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Mavoexam"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1049 "ProductName" "Автошкола Маво: Экзамен ПДД"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка тренажёра «${NAME}»"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© 2026 The mavoexam developers, GNU GPL 3"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\mavoexam.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить тренажёр"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; Everything the installer puts into its folder, and the uninstaller takes away: these files and
; folders by name, nothing else that may stand there.
!macro Files
  File "${STAGE}\mavoexam.exe"
  File "${STAGE}\mavoexam-bank.exe"
!ifdef SCHOOL_TOOL
  File "${STAGE}\mavoexam-school.exe"
!endif
  File "${STAGE}\*.dll"
  File "${STAGE}\examdata.xml"
  File "${STAGE}\LICENSE.txt"
  File /r "${STAGE}\pictures"
  File /r "${STAGE}\images"
  File /r "${STAGE}\platforms"
  File /r "${STAGE}\styles"
  File /r "${STAGE}\sqldrivers"
  File /r "${STAGE}\imageformats"
!macroend

Section "Тренажёр" SecMain
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; An update: the folders of pictures are taken as the new version has them.
  RMDir /r "$INSTDIR\pictures"
  RMDir /r "$INSTDIR\images"
  !insertmacro Files
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start-menu entry starts the trainer in its folder, on the demo bank there.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\mavoexam.exe" "" "$INSTDIR\mavoexam.exe" 0 \
      SW_SHOWNORMAL "" "Тренажёр теоретического экзамена ПДД"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mavoexam.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecMain} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\mavoexam.exe"
  Delete "$INSTDIR\mavoexam-bank.exe"
  Delete "$INSTDIR\mavoexam-school.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\examdata.xml"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir /r "$INSTDIR\pictures"
  RMDir /r "$INSTDIR\images"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\sqldrivers"
  RMDir /r "$INSTDIR\imageformats"
  Delete "$INSTDIR\uninstall.exe"
  ; The folder goes only when nothing else is left in it.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
