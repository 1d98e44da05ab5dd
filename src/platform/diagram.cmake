list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/diagram/Diagram.BarIcons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagram/Diagram.Items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagram/Diagram.Shapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagram/Diagram.Scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagram/Diagram.Io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagram/Diagram.View.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagram/Diagram.Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagram/Diagram.Library.cpp
)
