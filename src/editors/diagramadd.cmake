list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Diagram.Shadow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Diagram.LibItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.CtrlDiagram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UTestInfo.cpp
)
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DiagramPreviewM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.Draw.cpp
)
