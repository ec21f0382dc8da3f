# The program's version resource: the one place its values are written.
# EmbedVersionInfo.cmake turns them into the Windows .rc file or, elsewhere,
# into the same binary VS_VERSIONINFO block placed in the executable.

set(KORVEL_VI_FILE_VERSION 1 1 0 4)
set(KORVEL_VI_PRODUCT_VERSION 1 1 0 4)
# VOS__WINDOWS32 and VFT_APP
set(KORVEL_VI_FILE_OS 0x00000004)
set(KORVEL_VI_FILE_TYPE 0x00000001)

# Russian, Windows-1251: the string table below is filed under "041904E3".
set(KORVEL_VI_LANGUAGE 0x0419)
set(KORVEL_VI_CODE_PAGE 0x04E3)

# Name/value pairs of the string table, in the order they are written.
set(KORVEL_VI_STRINGS
    "CompanyName" "Korvel"
    "FileDescription" "Korvel USB Updater"
    "FileVersion" "1.1.0.4"
    "InternalName" "korvel-usb-updater"
    "LegalCopyright" "Copyright (C) 2026 Korvel"
    "LegalTrademarks" "Korvel"
    "OriginalFilename" "korvel-usb-updater.exe"
    "ProductName" "Korvel USB Device Updater"
    "ProductVersion" "1.0.0.0"
    "Comments" "For fix Problem with FTDI Drivers"
)

# Shown in the About window beside the resource's values.
set(KORVEL_VI_SUPPORT_EMAIL "support@korvel.example")
