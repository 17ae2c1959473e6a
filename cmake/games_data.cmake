# The per-game data (src/harmonica/games.json) is compiled in, so korrin-cli and the program need
# no data file: korrin_games_data() writes generated/harmonica/games_data.h into the build tree.
function(korrin_games_data)
  set(dir ${PROJECT_SOURCE_DIR}/src/harmonica)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/games.json)
  file(READ ${dir}/games.json KORRIN_GAMES_JSON)
  configure_file(${dir}/games_data.h.in ${PROJECT_BINARY_DIR}/generated/harmonica/games_data.h @ONLY)
endfunction()
