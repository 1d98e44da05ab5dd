list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Home.Page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Projects.Page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Projects.List.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Projects.Sections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Projects.Commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Section.Editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Section.Insert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Section.ClickEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UMain.Diagram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UMain.DiagramBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Diagram.Export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UMain.Code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Document.Job.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Page.Exports.cpp
)
