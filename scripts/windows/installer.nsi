; Sarumo's Windows installer (x86-64).
;
; Built by scripts/windows/package.sh, which stages the files and runs
;   makensis -DVERSION=1.02 -DVERSION4=1.2.0.0 -DSTAGE=<staged folder> -DOUTFILE=<setup.exe> installer.nsi
; STAGE holds exactly the files listed in SARUMO_FILES below. The
; uninstaller deletes those files by name, its Start-menu entries, its
; registry key and its Explorer entries (OPEN_VERBS), and removes the install
; folder only when that leaves it empty: drawings, sarumo.ini and anything
; else a user keeps there stay. Of the entries that every install shares
; (the Apps entry, the Start-menu folder, the Explorer entries) it removes
; only those that name its own folder: a later install into another folder
; keeps them.
;
; The script is compiled as Unicode (Unicode true), so its Japanese texts,
; read as UTF-8, reach the registry and the shortcuts' names whole.

!ifndef VERSION | VERSION4 | STAGE | OUTFILE
  !error "Pass -DVERSION=<x.y> -DVERSION4=<a.b.c.d> -DSTAGE=<folder> -DOUTFILE=<file>"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!define PRODUCT "Sarumo"
!define PUBLISHER "Sarumo"
!define UNINSTALLER "Uninstall.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sarumo"
!define MENU_FOLDER "$SMPROGRAMS\Sarumo"
; The uninstaller's shortcut is named in the installer's language; the
; uninstaller removes either name.
!define UNINSTALL_LINK_EN "Uninstall Sarumo"
!define UNINSTALL_LINK_JA "Sarumo のアンインストール"
; The Japanese guide, and its Start-menu shortcut under one name for all.
!define GUIDE "はじめにお読みください.txt"
!define GUIDE_LINK "はじめにお読みください"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Sarumo"
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) The Sarumo developers (MIT License)"

!include "MUI2.nsh"
!define MUI_ICON "${__FILEDIR__}/../../app/sarumo.ico"
!define MUI_UNICON "${__FILEDIR__}/../../app/sarumo.ico"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used when the user's is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString UninstallLink ${LANG_ENGLISH} "${UNINSTALL_LINK_EN}"
LangString UninstallLink ${LANG_JAPANESE} "${UNINSTALL_LINK_JA}"
LangString NeedAdmin ${LANG_ENGLISH} "Installing ${PRODUCT} needs administrator rights."
LangString NeedAdmin ${LANG_JAPANESE} "${PRODUCT} のインストールには管理者の権限が必要です。"

; Every file the installer puts into $INSTDIR apart from the uninstaller.
; The same list makes the install and the uninstall steps.
!macro SARUMO_FILES DO
  !insertmacro ${DO} "sarumo.exe"
  !insertmacro ${DO} "sarumo-cli.exe"
  !insertmacro ${DO} "${GUIDE}"
  !insertmacro ${DO} "README.txt"
  !insertmacro ${DO} "README-WINDOWS.txt"
  !insertmacro ${DO} "LICENSE.txt"
  !insertmacro ${DO} "QT-NOTICE.txt"
  !insertmacro ${DO} "QT-COPYRIGHT.txt"
  !insertmacro ${DO} "XXHASH-COPYRIGHT.txt"
  !insertmacro ${DO} "JSON-COPYRIGHT.txt"
  !insertmacro ${DO} "LGPL-3.txt"
  !insertmacro ${DO} "GPL-3.txt"
!macroend
!macro INSTALL_FILE NAME
  File "${STAGE}/${NAME}"
!macroend
!macro REMOVE_FILE NAME
  Delete "$INSTDIR\${NAME}"
!macroend

; The Explorer entry 「Sarumoで開く」 on JWW drawings, JWS part files and
; folders (and the background of an open folder), which starts the window
; with the item (sarumo.exe PATH). For the user who installs: HKCU, whose
; classes need no administrator rights. It goes beside what the types have,
; under SystemFileAssociations and Directory, never under the extensions'
; ProgIDs, so that the CAD program stays what a double click opens them
; with. Offered for one item at a time: for several, Explorer would start a
; program for each.
!define OPEN_VERB "Sarumo.Open"
!define OPEN_VERB_TEXT "Sarumoで開く"
!define CLASSES "Software\Classes"
; Each class with the argument its command gets. A class's parent comes
; after it, so that the uninstaller finds the parent empty when it was made
; for the entry alone. The background of a folder is given as "%V\.", the
; folder itself: for a drive's root %V ends in a backslash ("D:\"), which
; the usual splitting of a command line takes as escaping the closing quote.
!macro OPEN_VERBS DO
  !insertmacro ${DO} "${CLASSES}\SystemFileAssociations\.jww" "%1"
  !insertmacro ${DO} "${CLASSES}\SystemFileAssociations\.jws" "%1"
  !insertmacro ${DO} "${CLASSES}\Directory\Background" "%V\."
  !insertmacro ${DO} "${CLASSES}\Directory" "%1"
!macroend
!macro ADD_OPEN_VERB CLASS ARGUMENT
  WriteRegStr HKCU "${CLASS}\shell\${OPEN_VERB}" "" "${OPEN_VERB_TEXT}"
  WriteRegStr HKCU "${CLASS}\shell\${OPEN_VERB}" "Icon" "$INSTDIR\sarumo.exe"
  WriteRegStr HKCU "${CLASS}\shell\${OPEN_VERB}" "MultiSelectModel" "Single"
  WriteRegStr HKCU "${CLASS}\shell\${OPEN_VERB}\command" "" '"$INSTDIR\sarumo.exe" "${ARGUMENT}"'
!macroend
; Only the entry that runs this install's sarumo.exe: another install in
; another folder, made after this one, has put its own there, which stays.
!macro REMOVE_OPEN_VERB CLASS ARGUMENT
  ReadRegStr $0 HKCU "${CLASS}\shell\${OPEN_VERB}\command" ""
  ${If} $0 == '"$INSTDIR\sarumo.exe" "${ARGUMENT}"'
    DeleteRegKey HKCU "${CLASS}\shell\${OPEN_VERB}"
    ; Only when nothing else is there (no values, no keys): left by the entry.
    DeleteRegKey /ifempty HKCU "${CLASS}\shell"
    DeleteRegKey /ifempty HKCU "${CLASS}"
  ${EndIf}
!macroend
; Explorer reads the entries anew.
!macro SHELL_ASSOCIATIONS_CHANGED
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)' ; SHCNE_ASSOCCHANGED
!macroend

!macro REQUIRE_ADMIN
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_ICONSTOP "$(NeedAdmin)" /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro REQUIRE_ADMIN
FunctionEnd

Section "Sarumo" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro SARUMO_FILES INSTALL_FILE
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\Sarumo.lnk" "$INSTDIR\sarumo.exe"
  CreateShortcut "${MENU_FOLDER}\${GUIDE_LINK}.lnk" "$INSTDIR\${GUIDE}"
  CreateShortcut "${MENU_FOLDER}\$(UninstallLink).lnk" "$INSTDIR\${UNINSTALLER}"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\sarumo.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" "$0"

  !insertmacro OPEN_VERBS ADD_OPEN_VERB
  !insertmacro SHELL_ASSOCIATIONS_CHANGED
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro REQUIRE_ADMIN
FunctionEnd

; Whether the Apps entry (and with it the Start-menu entries, which each
; install writes together with it) is this install's: its InstallLocation,
; or without one its UninstallString, names this folder. Also when there is
; none: then no other install claims them. Sets $1 to 1 or 0.
!macro APPS_ENTRY_IS_OURS
  StrCpy $1 0
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == ""
    ReadRegStr $0 HKLM "${UNINST_KEY}" "UninstallString"
    ${If} $0 == ""
    ${OrIf} $0 == '"$INSTDIR\${UNINSTALLER}"'
      StrCpy $1 1
    ${EndIf}
  ${ElseIf} $0 == "$INSTDIR"
    StrCpy $1 1
  ${EndIf}
!macroend

Section "Uninstall"
  !insertmacro SARUMO_FILES REMOVE_FILE
  ; Fails, leaving the file, when run in place with _?=; the caller then
  ; deletes it.
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  !insertmacro APPS_ENTRY_IS_OURS
  ${If} $1 == 1
    Delete "${MENU_FOLDER}\Sarumo.lnk"
    Delete "${MENU_FOLDER}\${GUIDE_LINK}.lnk"
    Delete "${MENU_FOLDER}\${UNINSTALL_LINK_EN}.lnk"
    Delete "${MENU_FOLDER}\${UNINSTALL_LINK_JA}.lnk"
    RMDir "${MENU_FOLDER}"
    DeleteRegKey HKLM "${UNINST_KEY}"
  ${EndIf}
  !insertmacro OPEN_VERBS REMOVE_OPEN_VERB
  !insertmacro SHELL_ASSOCIATIONS_CHANGED
SectionEnd
