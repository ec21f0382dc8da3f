# Qt's Russian catalogue, qtbase_ru.qm, from Debian's qt6-translations-l10n,
# in KORVEL_QTBASE_RU_QM: a Windows build ships it beside the program, in
# translations\, where the program looks for it.  A .qm file is the same on
# every platform, and the Windows Qt is built from the same Qt release as
# Debian's.
find_file(KORVEL_QTBASE_RU_QM qtbase_ru.qm
    PATHS ${QT_HOST_PATH}/share/qt6/translations /usr/share/qt6/translations
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KORVEL_QTBASE_RU_QM)
    message(FATAL_ERROR "No qtbase_ru.qm in /usr/share/qt6/translations: "
                        "scripts/install-deps installs it (qt6-translations-l10n)")
endif()
