# The AI commands of the main window over the database (core).
list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AI.Fill.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AI.Answer.cpp
)
