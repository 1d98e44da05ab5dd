list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/special/Special.DataTemplate.cpp
)
