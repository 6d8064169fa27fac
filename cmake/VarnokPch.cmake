# Precompiled headers. Qt's and GoogleTest's headers are most of what each of our files compiles
# (a window test file is some 300,000 lines once Qt Widgets is in); parsing them once per target
# instead of once per file takes a large share off every build, the sanitized ones too.
option(VARNOK_PCH "Precompile the Qt and GoogleTest headers" ON)

set(VARNOK_PCH_CORE
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QString>
  <QStringList> <functional> <memory> <optional> <string> <vector>)
set(VARNOK_PCH_TESTS ${VARNOK_PCH_CORE} <QTemporaryDir> <gtest/gtest.h>)
# The widgets the window's files use most, rather than all of <QtWidgets>: the whole module made a
# precompiled header of some 370 MB, which every file of the window loads (and ccache hashes) once.
set(VARNOK_PCH_WINDOW ${VARNOK_PCH_CORE}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QGroupBox> <QHeaderView> <QLabel> <QLineEdit>
  <QMainWindow> <QMenu> <QMessageBox> <QPainter> <QProgressBar> <QPushButton> <QScrollBar>
  <QSplitter> <QStatusBar> <QStyledItemDelegate> <QTimer> <QToolBar> <QToolButton> <QTreeWidget>
  <QVBoxLayout>)

# varnok_moc_file_without_pch(TARGET): for a TARGET whose sources include their own moc output
# (every window test), the file that moc's output is otherwise gathered in stays empty; compiled
# against the precompiled headers it still loads them, a few seconds each for nothing.
function(varnok_moc_file_without_pch target)
  get_target_property(automoc ${target} AUTOMOC)
  if(NOT automoc)
    return()
  endif()
  get_target_property(autogen ${target} AUTOGEN_BUILD_DIR)
  if(NOT autogen)
    set(autogen "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen")
  endif()
  set_source_files_properties("${autogen}/mocs_compilation.cpp" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# varnok_precompile(TARGET HEADER...): TARGET's files are compiled with HEADER... precompiled.
function(varnok_precompile target)
  if(VARNOK_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# varnok_precompile_like(TARGET OTHER): TARGET uses OTHER's precompiled headers, built once for
# both. Where a flag of TARGET makes them unusable, the compiler reads the headers as text, so
# this is only ever a question of speed.
function(varnok_precompile_like target other)
  if(VARNOK_PCH)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()
