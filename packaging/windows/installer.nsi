; The Fornixa installer for Windows, made by tools/windows-build:
;   makensis -DVERSION=1.0061 -DSTAGE=<folder of the program's files> -DOUTFILE=<setup.exe> installer.nsi
; It installs for the signed-in user alone, without administrator rights, into a folder that user
; may write: the program folder holds the data set (Data\), the scratch folders (Temp\, TMP0, ...)
; and Local.set beside the program file. The uninstaller removes the program's own files and
; never the data set, the files it replaced (DataBAK\) or any save (*.G21).

; a 64-bit installer: the program is 64-bit, and a 64-bit Windows (or Wine) runs it without 32-bit support
Target amd64-unicode
!include "MUI2.nsh"

Name "Fornixa"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Fornixa"
InstallDirRegKey HKCU "Software\Fornixa" "InstallDir"
SetCompressor /SOLID lzma
BrandingText "Fornixa ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Fornixa"
!define MUI_ICON "${STAGE}/ico1.ico"
!define MUI_UNICON "${STAGE}/ico1.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\fornixa.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Porneste Fornixa"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Romanian"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ROMANIAN} "ProductName" "Fornixa"
VIAddVersionKey /LANG=${LANG_ROMANIAN} "FileDescription" "Instalarea programului Fornixa"
VIAddVersionKey /LANG=${LANG_ROMANIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ROMANIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ROMANIAN} "LegalCopyright" "Fornixa"

Section "Fornixa"
  SetOutPath "$INSTDIR"
  ; the program's files; the data set and the settings already there are never touched
  File /r "${STAGE}/*.*"
  WriteUninstaller "$INSTDIR\Dezinstalare.exe"

  CreateDirectory "$SMPROGRAMS\Fornixa"
  CreateShortCut "$SMPROGRAMS\Fornixa\Fornixa.lnk" "$INSTDIR\fornixa.exe" "" "$INSTDIR\fornixa.exe" 0
  CreateShortCut "$SMPROGRAMS\Fornixa\Manualul programului.lnk" "$INSTDIR\Manual\index.html"
  CreateShortCut "$SMPROGRAMS\Fornixa\Dezinstalare Fornixa.lnk" "$INSTDIR\Dezinstalare.exe"
  CreateShortCut "$DESKTOP\Fornixa.lnk" "$INSTDIR\fornixa.exe" "" "$INSTDIR\fornixa.exe" 0

  ; the saves open with the program, with their own icon (the program writes the same keys at
  ; every start it is given no file)
  WriteRegStr HKCU "Software\Classes\.G21" "" "G21file"
  WriteRegStr HKCU "Software\Classes\G21file" "" "Salvare Fornixa"
  WriteRegStr HKCU "Software\Classes\G21file\DefaultIcon" "" "$INSTDIR\ico1.ico,0"
  WriteRegStr HKCU "Software\Classes\G21file\shell\open\command" "" '"$INSTDIR\fornixa.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr HKCU "Software\Fornixa" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Fornixa"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Fornixa"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\fornixa.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Dezinstalare.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Dezinstalare.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; the program's files by name: whatever the clerk's work made in the folder stays
  !include "${STAGE}/../uninstall-files.nsh"
  Delete "$INSTDIR\DeVevuv.exe"
  Delete "$INSTDIR\UpFornixa.exe"
  Delete "$INSTDIR\s.bat"
  Delete "$INSTDIR\info.txt"
  Delete "$INSTDIR\Dezinstalare.exe"
  ; the scratch folders of the runs (Temp\, TMP0 ... TMP99) hold nothing of the data set
  RMDir /r "$INSTDIR\Temp"
  StrCpy $0 0
  scratch:
    RMDir /r "$INSTDIR\TMP$0"
    IntOp $0 $0 + 1
    IntCmp $0 100 0 scratch 0
  RMDir "$INSTDIR" ; only when nothing else is left in it

  Delete "$SMPROGRAMS\Fornixa\Fornixa.lnk"
  Delete "$SMPROGRAMS\Fornixa\Manualul programului.lnk"
  Delete "$SMPROGRAMS\Fornixa\Dezinstalare Fornixa.lnk"
  RMDir "$SMPROGRAMS\Fornixa"
  Delete "$DESKTOP\Fornixa.lnk"

  ; the file type goes only while it is still this installation's
  ReadRegStr $1 HKCU "Software\Classes\G21file\shell\open\command" ""
  StrCmp $1 '"$INSTDIR\fornixa.exe" "%1"' 0 keep_type
    DeleteRegKey HKCU "Software\Classes\G21file"
    DeleteRegKey HKCU "Software\Classes\.G21"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  keep_type:
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Fornixa"
SectionEnd
