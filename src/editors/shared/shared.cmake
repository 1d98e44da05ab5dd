# Widgets and dialogs the editors share: cards, item properties, pickers, the code editor, the print preview, the diagram format bar.
# Core (no widgets):
list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Props.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Lng.Core.cpp
)
# Windows and dialogs:
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.DateField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Unsaved.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Props.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Lng.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HtPrintPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UTestInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code.Editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Lexer.Lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Color.Button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Diagram.FormatBar.cpp
)
