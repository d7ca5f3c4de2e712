; The Windows installer of zelor, made by makensis from the cross build
; (target installateur-windows, tools/installation/windows/CMakeLists.txt).
; The build defines:
;   VERSION            the program's version
;   SORTIE             the setup program to write
;   FICHIERS_INSTALLES the File lines of what is installed (generated)
;   FICHIERS_RETIRES   the matching Delete and RMDir lines (generated), so the
;                      uninstaller removes exactly what was installed
;   ICONE              optional: the program's icon (.ico), installed beside it
; What the user keeps is never touched: the configuration in %APPDATA%\zelor,
; the trace and log in %LOCALAPPDATA%\zelor, and a zelor.INI the program wrote
; beside itself where that folder was writable.

Unicode true
; A 64-bit installer: under a 64-bit-only Wine a 32-bit one does nothing.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUIT "Zelor"
!define RACCOURCI "Spectrophotomètre ZELOR 1000"
!define DOSSIER_MENU "Zelor"
!define EDITEUR "Projet zelor"
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\zelor"

Name "${PRODUIT} ${VERSION}"
OutFile "${SORTIE}"
InstallDir "$PROGRAMFILES64\${PRODUIT}"
; An installation over an older one goes to the same folder.
InstallDirRegKey HKLM "${CLE_DESINSTALLATION}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

!ifdef ICONE
  !define MUI_ICON "${ICONE}"
  !define MUI_UNICON "${ICONE}"
!endif
!define MUI_ABORTWARNING
; No "run the program" on the last page: started by the installer it would
; run as administrator and find its own folder writable.

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Zelor" SectionProgramme
  SectionIn RO
  ; An older installation is removed first by its own uninstaller, which
  ; knows its files: what this version no longer ships does not stay behind.
  ; "_?=" runs it in place and waits for it; it keeps uninstall.exe itself,
  ; which is replaced below.
  IfFileExists "$INSTDIR\uninstall.exe" 0 +2
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'

  !include "${FICHIERS_INSTALLES}"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${DOSSIER_MENU}"
!ifdef ICONE
  CreateShortCut "$SMPROGRAMS\${DOSSIER_MENU}\${RACCOURCI}.lnk" "$INSTDIR\zelor.exe" "" "$INSTDIR\zelor.ico"
!else
  CreateShortCut "$SMPROGRAMS\${DOSSIER_MENU}\${RACCOURCI}.lnk" "$INSTDIR\zelor.exe"
!endif

  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayName" "${PRODUIT} - ${RACCOURCI}"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "Publisher" "${EDITEUR}"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
!ifdef ICONE
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\zelor.ico"
!else
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\zelor.exe"
!endif
  WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${DOSSIER_MENU}\${RACCOURCI}.lnk"
  RMDir "$SMPROGRAMS\${DOSSIER_MENU}"

  !include "${FICHIERS_RETIRES}"

  DeleteRegKey HKLM "${CLE_DESINSTALLATION}"
  Delete "$INSTDIR\uninstall.exe"
  ; Not /r: a folder that still holds the user's files stays.
  RMDir "$INSTDIR"
SectionEnd
