# The ranking file: the numeric value of its number lines (plain C++) and the file itself (Qt).
# tests/ranking.cmake includes this file again in core-only builds for the plain part.
if(NOT TARGET mirelo_ranking_number)
  add_library(mirelo_ranking_number STATIC ${CMAKE_CURRENT_LIST_DIR}/ranking_number.cpp)
  target_include_directories(mirelo_ranking_number PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(mirelo_ranking_number PRIVATE mirelo_warnings)
endif()

if(NOT MIRELO_CORE_ONLY AND NOT TARGET mirelo_ranking)
  add_library(mirelo_ranking STATIC ${CMAKE_CURRENT_LIST_DIR}/ranking_file.cpp)
  target_include_directories(mirelo_ranking PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(mirelo_ranking
    PUBLIC mirelo_core mirelo_common mirelo_ranking_number Qt6::Core
    PRIVATE mirelo_paths mirelo_warnings)
endif()
