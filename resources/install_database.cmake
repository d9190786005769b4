# Puts the program's database file beside the executable when there is none yet. An existing file
# holds the user's data and is never touched.
#   cmake -DTEMPLATE=... -DOUT=... -P install_database.cmake
if(NOT EXISTS "${OUT}")
    file(COPY_FILE "${TEMPLATE}" "${OUT}")
    message(STATUS "Made ${OUT}")
endif()
